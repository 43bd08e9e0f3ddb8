// The notice window and its twin of the log: what each notice's details
// show, and where a detail that does not read stops.
#include "ConsoleFixture.h"

#include "ombrisk/frmAdvise.h"
#include "ombrisk/frmAdviseRep.h"

#include "SupClientCtrl.h"

#include "mrvlang/mdl_ml.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

using namespace mrv::ombrisk;
using test::ConsoleHome;
using mrv::lang::mdl_ml::GetText;

namespace {

// A notice window for a main-list row built from the notice's fields.
frmAdvise* openNotice(std::uint8_t procid, std::uint8_t type, const QString& info)
{
    frmMain* main = mdl_main::MainWindow();
    main->NewMessage(0, procid, type, QStringLiteral("the description"), QStringLiteral("20230315120000"), info);
    main->OpenAdvise(main->Lvw->topLevelItem(main->Lvw->topLevelItemCount() - 1));
    return main->m_FrmAdvises.last();
}

using test::rows;

class OmbriskAdvise : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<ConsoleHome>();
        home->exec(mrv::brennix::Sql("insert into ref (cod,nm,ip,imageproc) values (7,'Gate','10.0.0.5','')"));
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
    }
    std::unique_ptr<ConsoleHome> home;
};

TEST_F(OmbriskAdvise, DetailsOfEachMonitor)
{
    const struct {
        std::uint8_t procid, type;
        const char* info;
        int frame; // the one frame of 0..9 shown
        std::vector<std::pair<const char*, const char*>> labels;
    } cases[] = {
        {0, 2, "C:\\$100$60$40$20", 0,
         {{"lblunidad", "C:\\"}, {"lblesptot", "100 bytes"}, {"lblesptot2", "0.0 GB"}, {"lblespused", "60 bytes"},
          {"lblespused3", "60 %"}, {"lblespfree", "40 bytes"}, {"lblespfree3", "40 %"}, {"lblespres", "20 bytes"},
          {"lblespres2", "0.0 GB"}, {"lblespres3", "20 %"}}},
        // Shares are cut, not rounded: 33.9 % shows 33 %.
        {0, 1, "D:\\$1000$339$661$10", 0, {{"lblespused3", "33 %"}, {"lblespfree3", "66 %"}}},
        {0, 2, "E:\\$3221225472$1073741824$2147483648$50", 0,
         {{"lblesptot2", "3.0 GB"}, {"lblespres2", "1.5 GB"}, {"lblespres", "1610612736 bytes"}}},
        // A total of 0 stops at the first share: the rest stays empty.
        {0, 2, "F:\\$0$0$0$10", 0,
         {{"lblesptot", "0 bytes"}, {"lblespused", "0 bytes"}, {"lblespused2", "0.0 GB"}, {"lblespused3", ""},
          {"lblespfree", ""}, {"lblespres3", ""}}},
        {1, 2, "7$Gate", 1, {{"lblcamnm", "Gate"}, {"lblcamip", "10.0.0.5"}}},
        {2, 2, "7$Gate", 2, {{"lblcamnmip", "Gate"}, {"lblcamip2", "10.0.0.5"}}},
        // A camera the database does not know shows neither name nor address.
        {3, 2, "99$Gone", 3, {{"lblcamnmvideo", ""}, {"lblcamipvideo", ""}}},
        {3, 2, "x$Gone", 3, {{"lblcamnmvideo", ""}}},
        {4, 2, "D:\\rec\\$cam1.rec", 4, {{"lblpath", "D:\\rec\\"}, {"lblfile", "cam1.rec"}}},
        {5, 1, "", 5, {{"lblnm", "u_vssvcpro"}, {"lbldesc2", "Caldrix Pro Recordings and Alarms Service"}}},
        {5, 2, "D:\\rec\\cam1.2024.dat", 5, {{"lblnm", "D:\\rec\\"}, {"lbldesc2", "cam1"}}},
        {5, 2, "nofolder.dat", 5, {{"lblnm", ""}, {"lbldesc2", ""}}},
        // Information shows the general frame, with content for services only.
        {5, 0, "", 5, {{"lblnm", ""}}},
        {0, 0, "C:\\$100$60$40$20", 5, {{"lblunidad", "C:\\"}}},
        {6, 2, "3$Branch", 6, {{"lblServernm", "Branch"}, {"lblserverip", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.procid) + "/" + std::to_string(c.type) + " " + c.info);
        frmAdvise* w = openNotice(c.procid, c.type, QString::fromLatin1(c.info));
        EXPECT_EQ(w->label("lblproc")->text(), mdl_main::MonitorName(c.procid));
        EXPECT_EQ(w->label("lbltype")->text(), mdl_main::ItemTypeName(c.type));
        EXPECT_EQ(w->label("lbldesc")->text(), QStringLiteral("the description"));
        EXPECT_EQ(w->label("lblFecha")->text(),
                  QLocale().toString(QDateTime(QDate(2023, 3, 15), QTime(12, 0)), frmMain::DateFormat()));
        for (int f = 0; f < 10; ++f)
            EXPECT_EQ(w->Frame1[f]->isVisibleTo(w), f == c.frame) << "frame " << f;
        // Every camera's frame is headed with the catalogue's word for it.
        if (c.frame >= 1 && c.frame <= 3) {
            EXPECT_EQ(w->Frame1[c.frame]->title(), GetText(144));
        }
        for (const auto& [name, text] : c.labels)
            EXPECT_EQ(w->label(name)->text(), QString::fromLatin1(text)) << name;
        w->close();
    }
}

TEST_F(OmbriskAdvise, ResultLists)
{
    frmAdvise* units = openNotice(0, 3, QStringLiteral("1$C:\\@10@5.7@ERROR$D:\\@10@45@OK"));
    EXPECT_TRUE(units->Frame1[9]->isVisibleTo(units));
    EXPECT_FALSE(units->Frame1[0]->isVisibleTo(units));
    EXPECT_EQ(units->label("lblUnitNum")->text(), QStringLiteral("1"));
    EXPECT_EQ(rows(units->lvwUnit), (QStringList{"C:\\|10 %|5 %|ERROR", "D:\\|10 %|45 %|OK"}));

    frmAdvise* files = openNotice(4, 3, QStringLiteral("2$a.rec$b.rec"));
    EXPECT_TRUE(files->Frame1[8]->isVisibleTo(files));
    EXPECT_EQ(files->label("lblRdoRec")->text(), QStringLiteral("2"));
    EXPECT_EQ(rows(files->lvwRec), (QStringList{"a.rec", "b.rec"}));

    frmAdvise* servers = openNotice(6, 3, QStringLiteral("1$1@Branch@ERROR$2@Head@OK"));
    EXPECT_TRUE(servers->Frame1[7]->isVisibleTo(servers));
    EXPECT_EQ(servers->Lvw->headerItem()->text(0), GetText(1000));
    EXPECT_EQ(rows(servers->Lvw), (QStringList{"Branch|ERROR", "Head|OK"}));
    // One header click after another: ascending, descending, ascending.
    servers->ColumnClick(servers->Lvw, 1);
    EXPECT_EQ(servers->Lvw->topLevelItem(0)->text(0), QStringLiteral("Branch"));
    servers->ColumnClick(servers->Lvw, 1);
    EXPECT_EQ(servers->Lvw->topLevelItem(0)->text(0), QStringLiteral("Head"));
    servers->ColumnClick(servers->Lvw, 1);
    EXPECT_EQ(servers->Lvw->topLevelItem(0)->text(0), QStringLiteral("Branch"));
}

TEST_F(OmbriskAdvise, ConnectionNotices)
{
    frmMain* main = mdl_main::MainWindow();
    for (const auto& [state, text] : {std::pair{0, 690}, std::pair{1, 691}}) {
        main->ServerConnectionChanged(0, static_cast<std::uint8_t>(state));
        QTreeWidgetItem* row = main->Lvw->topLevelItem(main->Lvw->topLevelItemCount() - 1);
        main->OpenAdvise(row);
        frmAdvise* w = main->m_FrmAdvises.last();
        EXPECT_EQ(w->label("lbldesc")->text(), GetText(text));
        EXPECT_EQ(w->label("lbltype")->text(), row->text(0));
        EXPECT_EQ(w->label("lblFecha")->text(), row->text(2));
        EXPECT_TRUE(w->Frame1[5]->isVisibleTo(w));
    }
}

TEST_F(OmbriskAdvise, TheLogsReportWindowShowsSharesWithOneDecimal)
{
    const struct {
        const char* tag;
        const char* used;
        const char* free;
    } cases[] = {
        {"0#12#C:\\$300$100$200$10#2", "33.3 %", "66.7 %"},
        {"0#12#C:\\$100$60$40$20#2", "60.0 %", "40.0 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        QTreeWidgetItem row({mdl_main::ItemTypeName(2), mdl_main::MonitorName(0), QStringLiteral(" low space "),
                             QStringLiteral("15/03/2023 12:00:00")});
        frmAdviseRep w;
        w.setListItm(&row, QString::fromLatin1(c.tag));
        w.Load();
        EXPECT_EQ(w.windowTitle(), mrv::lang::mdl_ml::GetText(586));
        EXPECT_EQ(w.label("lbldesc")->text(), QStringLiteral("low space"));
        EXPECT_EQ(w.label("lblespused3")->text(), QString::fromLatin1(c.used));
        EXPECT_EQ(w.label("lblespfree3")->text(), QString::fromLatin1(c.free));
    }
    // A result row shows the list frame as the notice window does.
    QTreeWidgetItem row({mdl_main::ItemTypeName(3), mdl_main::MonitorName(2), QString(), QString()});
    frmAdviseRep w;
    w.setListItm(&row, QStringLiteral("2#0#1$1@Gate@ERROR#3"));
    w.Load();
    EXPECT_TRUE(w.Frame1[7]->isVisibleTo(&w));
    EXPECT_EQ(rows(w.Lvw), (QStringList{"Gate|ERROR"}));
}

TEST_F(OmbriskAdvise, ServerRowAndAddressFromTheFollowedServers)
{
    // The console follows its own service as server 0.
    mrv::supervision::c_Server* own = mdl_main::MainWindow()->SupClient->server(0);
    ASSERT_NE(own, nullptr);
    own->HostName = QStringLiteral("Watchtower");
    const QString ownIp = own->HostIP;
    ASSERT_FALSE(ownIp.isEmpty());
    const struct {
        bool remote;
        qint32 key;
        const char* info; // a server reachability notice's details: key $ name
        bool serverRow;
        QString server, address;
    } cases[] = {
        {false, -1, "0$Yard server", false, "", ownIp},
        {false, -1, "9$Far server", false, "", ""},
        {false, -1, "x$No key", false, "", ""},
        {true, -1, "0$Yard server", true, "LOCALHOST", ownIp},
        {true, 0, "9$Far server", true, "Watchtower", ""},
        {true, 5, "0$Yard server", true, "", ownIp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.info) + (c.remote ? " remote " : " local ") + std::to_string(c.key));
        QTreeWidgetItem row({mdl_main::ItemTypeName(2), mdl_main::MonitorName(6), QStringLiteral("unreachable"),
                             QStringLiteral("15/03/2023 12:00:00")});
        frmMain* main = mdl_main::MainWindow();
        main->NewMessage(0, 6, 2, QStringLiteral("unreachable"), QStringLiteral("20230315120000"),
                         QString::fromLatin1(c.info));
        auto* notice = new frmAdvise;
        notice->setListItm(main->Lvw->topLevelItem(main->Lvw->topLevelItemCount() - 1));
        auto* report = new frmAdviseRep;
        report->setListItm(&row, QStringLiteral("6#0#%1#2").arg(QString::fromLatin1(c.info)));
        for (AdviseView* w : std::initializer_list<AdviseView*>{notice, report}) {
            const int before = w->height();
            w->setRemote(c.remote);
            w->setServerKey(c.key);
            if (w == notice)
                notice->Load();
            else
                report->Load();
            EXPECT_EQ(w->label("Label1")->isVisibleTo(w), c.serverRow) << w->objectName().toStdString();
            EXPECT_EQ(w->label("lblServer")->isVisibleTo(w), c.serverRow);
            EXPECT_EQ(w->label("lblServer")->text(), c.server);
            EXPECT_EQ(w->height() == before, c.serverRow) << "the server row keeps its room";
            EXPECT_EQ(w->label("lblServernm")->text(), QString::fromLatin1(c.info).section('$', 1));
            EXPECT_EQ(w->label("lblserverip")->text(), c.address);
            delete w;
        }
    }
}

TEST(OmbriskAdviseHelpers, SplitFilePath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\rec\\cam1.2024.dat", "D:\\rec\\#cam1"},
        {"/var/rec/cam2.rec", "/var/rec/#cam2"},
        {"C:\\noext", "C:\\#noext"},
        {"nofolder.dat", ""},
    };
    for (const auto& [path, split] : cases)
        EXPECT_EQ(AdviseView::SplitFilePath(QString::fromLatin1(path)), QString::fromLatin1(split)) << path;
}

} // namespace
