// Copying recordings from the list: the rights that let a recording into a
// run, the options dialog, import of each copy with the list reloaded, the
// user log's entries with the texts of the list or of the chosen interval, a
// failed copy stopping the run, a cancelled one skipped, and the upper bar.
#include "BrowserFixture.h"
#include "desktoptest/PublishingPeer.h"

#include "browser/frmrecording.h"
#include "downloads/CRecDownload.h"
#include "downloads/frmDownloadProps.h"
#include "mrvplayer/TimePicker.h"
#include "mrvplayer/frmProgresBar2.h"
#include "mrvuserlog/UserLogWriter.h"

#include "recording/TimeHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace mrv::player::test {
namespace {

constexpr std::int32_t kCopy = 1 << 19;

class DownloadHome : public BrowserHome {
public:
    DownloadHome()
    {
        QDir().mkpath(out());
        EXPECT_TRUE(openUserLog());
    }
    ~DownloadHome() { mrv::userlog::gbl_funcs::CloseUserLog(); }

    // Recording `id` of camera 1: `frames` JPEG frames a second apart, in a
    // folder of its own (every set has the same base name).
    QString addRecording(std::int32_t id, int frames)
    {
        const QString base = writeRecording(path(QStringLiteral("rec/%1").arg(id)), 0, frames, 10000000);
        exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,\"file\",whenexpired,\"lock\") "
                               "values (?,1,0,?,?,?,-1,0)")
             << id << 46000.0 + id << 46000.0 + id + 0.01 << base + ".dsc");
        return base;
    }
    QString out() const { return path(QStringLiteral("out")); }
    QStringList copies() const { return QDir(out()).entryList({QStringLiteral("*.dsc")}, QDir::Files, QDir::Name); }
    // The texts of the user log's entries `id`, as the writer was given them.
    QStringList logged(int id) const
    {
        QStringList texts;
        for (const QString& line : tool({"userlog", "dump"}).out.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() >= 4 && f[0] == QStringLiteral("entry=%1").arg(id))
                texts << f.mid(4).join(QLatin1Char('\t'));
        }
        return texts;
    }
};

void select(frmrecording& list, const QList<std::int32_t>& ids)
{
    list.lvw->clearSelection();
    for (int i = 0; i < list.lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list.lvw->topLevelItem(i);
        item->setSelected(ids.contains(frmrecording::itemId(item)));
    }
}

QTreeWidgetItem* itemOf(frmrecording& list, std::int32_t id)
{
    for (int i = 0; i < list.lvw->topLevelItemCount(); ++i)
        if (frmrecording::itemId(list.lvw->topLevelItem(i)) == id)
            return list.lvw->topLevelItem(i);
    return nullptr;
}

// Answers the download options each time they open: OK with `folder` and
// what `choose` sets, or Cancel when `folder` is empty. Counts the openings.
struct Options {
    explicit Options(QString folder, std::function<void(frmDownloadProps&)> choose = {})
        : folder(std::move(folder)), choose(std::move(choose))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<frmDownloadProps*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == answered)
                return;
            answered = dialog;
            ++opened;
            if (this->folder.isEmpty()) {
                dialog->cmdCancel->click();
                return;
            }
            dialog->Txt_Dir->setText(this->folder);
            if (this->choose)
                this->choose(*dialog);
            dialog->cmdOK->click();
            start = dialog->StartDate();
            end = dialog->EndDate();
        });
        timer.start();
    }
    QString folder;
    std::function<void(frmDownloadProps&)> choose;
    QTimer timer;
    QPointer<frmDownloadProps> answered;
    int opened = 0;
    std::int64_t start = 0, end = 0;
};

QString logText(const QTreeWidgetItem* item, const QString& start, const QString& end, const QString& folder)
{
    return QStringList{item->text(frmrecording::ColCam), item->text(frmrecording::ColType), start, end, folder}.join(
        QLatin1Char('\t'));
}

TEST(RecordingDownloads, SelectedRecordingsAreCopiedImportedAndLogged)
{
    DownloadHome home;
    for (std::int32_t id = 1; id <= 3; ++id)
        home.addRecording(id, 4 + id);
    frmrecording list;
    list.RefreshRecordings();
    ASSERT_EQ(list.ids().size(), 3);
    const QString whole1 = logText(itemOf(list, 1), itemOf(list, 1)->text(frmrecording::ColInit),
                                   itemOf(list, 1)->text(frmrecording::ColEnd), home.out());
    const QString whole3 = logText(itemOf(list, 3), itemOf(list, 3)->text(frmrecording::ColInit),
                                   itemOf(list, 3)->text(frmrecording::ColEnd), home.out());
    select(list, {3, 1});

    // Whole recordings, imported: one row per copy, the list reloaded after
    // each, the log naming the recordings as the list showed them.
    {
        Options options(home.out());
        home.boxes.answer = QMessageBox::Yes;
        list.DownloadRecordings();
        EXPECT_EQ(options.opened, 1);
    }
    EXPECT_EQ(home.boxes.questions, QStringList{text(1115)});
    EXPECT_EQ(home.copies(), (QStringList{"1312854240302140509-1.dsc", "1312854240302140509.dsc"}));
    const QStringList imported = home.rows("select id||'|'||frames from recs where id>3 order by id");
    EXPECT_EQ(imported, (QStringList{"4|5", "5|7"})) << "in list order: 1, then 3";
    EXPECT_EQ(list.ids().size(), 5);
    EXPECT_EQ(home.logged(5036), (QStringList{whole1, whole3}));
    for (const QString& t : home.logged(5036))
        EXPECT_TRUE(mrv::desktoptest::userLogEntryShows(QStringLiteral("5036 ") + t));
    EXPECT_TRUE(list.m_frmProgress2.isNull());
    ASSERT_NE(list.m_RecDownload, nullptr) << "the last copier stays";
    EXPECT_EQ(list.m_RecDownload->FramesWritten(), 7);

    // An interval, not imported: the log shows the interval's ends, the
    // list stays as it was.
    select(list, {2});
    const QString folder2 = home.path(QStringLiteral("out2"));
    QDir().mkpath(folder2);
    std::int64_t from = 0, to = 0;
    {
        Options options(folder2, [&](frmDownloadProps& d) {
            d.optScope[1]->setChecked(true);
            d.optInterval[0]->setChecked(true);
            d.cboDate1->setText(QLocale::system().toString(QDate(2000, 1, 1), QLocale::ShortFormat));
            d.tpInitTime->setTime(QStringLiteral("00:00"));
            d.cboDate2->setText(QLocale::system().toString(QDate(2049, 12, 31), QLocale::ShortFormat));
            d.tpEndTime->setTime(QStringLiteral("23:59"));
        });
        home.boxes.answer = QMessageBox::No;
        list.DownloadRecordings();
        from = options.start;
        to = options.end;
    }
    ASSERT_NE(from, 0);
    EXPECT_EQ(QDir(folder2).entryList({QStringLiteral("*.dsc")}, QDir::Files),
              QStringList{"1312854240302140509-1-6.dsc"});
    EXPECT_EQ(home.rows("select count(*) from recs"), QStringList{"5"});
    EXPECT_EQ(home.logged(5036).value(2),
              logText(itemOf(list, 2), frmrecording::DateText(mrv::brennix::modTimeFuncs::FileTimeToDate(from).date),
                      frmrecording::DateText(mrv::brennix::modTimeFuncs::FileTimeToDate(to).date), folder2));
    EXPECT_TRUE(home.logged(5036).value(2).contains(QStringLiteral("23:59:00")));
}

// Who may start a run and which recordings enter it; a cancelled dialog
// copies nothing and asks nothing more.
TEST(RecordingDownloads, RightsAndACancelledDialog)
{
    struct Case {
        const char* name;
        bool root;
        std::int32_t userRights; // besides seeing everything
        std::int32_t recRights;  // on recording 1; recording 2 has no copy bit
        bool cancelDialog;
        int dialogs;
        QStringList messages;
        QList<int> logIds;
        int copies;
    };
    const Case cases[] = {
        {"no copy right", false, 0, kCopy, false, 0, {text(1113)}, {1113}, 0},
        {"no copy right on the recordings", false, kCopy, 0, false, 0, {}, {}, 0},
        {"copy right on one", false, kCopy, kCopy, false, 1, {}, {5036}, 1},
        {"root, dialog cancelled", true, 0, 0, true, 1, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadHome home;
        home.addRecording(1, 3);
        home.addRecording(2, 3);
        home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (1,6,'eva',?),(2,6,'eva',?)")
                  << (kSeesAll | c.recRights) << kSeesAll);
        if (c.root)
            home.asRoot();
        else
            home.asOperator(kSeesAll | c.userRights);
        frmrecording list;
        list.RefreshRecordings();
        ASSERT_EQ(list.ids().size(), 2);
        select(list, {1, 2});
        home.boxes.answer = QMessageBox::No;
        {
            Options options(c.cancelDialog ? QString() : home.out());
            list.DownloadRecordings();
            EXPECT_EQ(options.opened, c.dialogs);
        }
        EXPECT_EQ(home.boxes.messages, c.messages);
        EXPECT_EQ(home.boxes.questions.size(), c.dialogs && !c.cancelDialog ? 1 : 0);
        EXPECT_EQ(home.copies().size(), c.copies);
        QList<int> ids;
        for (int id : home.userLogIds())
            if (id == 1113 || id == 5036)
                ids << id;
        EXPECT_EQ(ids, c.logIds);
    }
}

// A copy that fails stops the run; one cancelled from the progress window
// leaves nothing, is neither imported nor logged, and the run goes on.
TEST(RecordingDownloads, AFailureStopsTheRunACancelSkipsOneCopy)
{
    DownloadHome home;
    for (std::int32_t id = 1; id <= 3; ++id)
        home.addRecording(id, 4 + id);
    QFile::remove(home.path(QStringLiteral("rec/2/1312854240302140509.dat")));
    frmrecording list;
    list.RefreshRecordings();
    select(list, {1, 2, 3});
    home.boxes.answer = QMessageBox::Yes;
    {
        Options options(home.out());
        list.DownloadRecordings();
    }
    EXPECT_EQ(home.boxes.messages, QStringList{text(1165)});
    EXPECT_EQ(home.copies(), QStringList{"1312854240302140509.dsc"}) << "recording 3 is not copied";
    EXPECT_EQ(home.rows("select count(*) from recs"), QStringList{"4"});
    EXPECT_EQ(home.logged(5036).size(), 1);
    EXPECT_TRUE(list.m_frmProgress2.isNull()) << "the progress window closes";

    // Recording 1 again, cancelled at its second frame by the progress
    // window's button; then recording 3.
    QDir(home.out()).removeRecursively();
    QDir().mkpath(home.out());
    select(list, {1, 3});
    std::atomic<bool> reached{false}, clicked{false};
    int copier = 0;
    list.copierSpy = [&](CRecDownload& c) {
        if (++copier != 1)
            return;
        c.frameSpy = [&](std::int32_t frame) {
            if (frame != 2)
                return;
            reached = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!clicked && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    };
    QTimer press;
    press.setInterval(1);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (reached && !clicked && list.m_frmProgress2) {
            list.m_frmProgress2->cmdCancel->click();
            clicked = true;
        }
    });
    press.start();
    home.boxes.messages.clear();
    {
        Options options(home.out());
        list.DownloadRecordings();
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(copier, 2);
    EXPECT_TRUE(home.boxes.messages.isEmpty());
    // The cancelled set went, so the next copy took its name.
    for (const QString& f : QDir(home.out()).entryList(QDir::Files))
        EXPECT_TRUE(f.startsWith(QStringLiteral("1312854240302140509."))) << f.toStdString();
    EXPECT_EQ(home.copies(), QStringList{"1312854240302140509.dsc"});
    EXPECT_EQ(home.rows("select frames from recs where id>4"), QStringList{"7"}) << "only recording 3's copy";
    const QStringList copied = home.logged(5036);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[1].startsWith(itemOf(list, 3)->text(frmrecording::ColCam)));
    EXPECT_TRUE(copied[1].contains(itemOf(list, 3)->text(frmrecording::ColInit)));
}

// An interval whose end lies before its start copies nothing, asks nothing
// more and logs nothing.
TEST(RecordingDownloads, AReversedIntervalCopiesNothing)
{
    DownloadHome home;
    home.addRecording(1, 5);
    frmrecording list;
    list.RefreshRecordings();
    select(list, {1});
    {
        Options options(home.out(), [](frmDownloadProps& d) {
            d.optScope[1]->setChecked(true);
            d.optInterval[0]->setChecked(true);
            d.cboDate1->setText(QLocale::system().toString(QDate(2049, 12, 31), QLocale::ShortFormat));
            d.cboDate2->setText(QLocale::system().toString(QDate(2000, 1, 1), QLocale::ShortFormat));
        });
        list.DownloadRecordings();
        EXPECT_EQ(options.opened, 1);
    }
    EXPECT_EQ(home.boxes.messages, QStringList{text(28132)});
    EXPECT_TRUE(home.boxes.questions.isEmpty()) << "no import question";
    EXPECT_TRUE(QDir(home.out()).isEmpty());
    EXPECT_TRUE(home.logged(5036).isEmpty());
    EXPECT_EQ(list.m_RecDownload, nullptr);
}

// A player on a remote server copies through the server and imports into
// its own database, whose connection is local meanwhile; its list, which
// the server fills, is not reloaded.
TEST(RecordingDownloads, ARemotePlayerImportsLocallyAndKeepsItsList)
{
    DownloadHome home;
    home.addRecording(1, 5);
    home.exec("insert into prms (nm,val) values ('PUB','Secret1')");
    {
        QFile config(home.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Publishing]\r\nFolder1=%1\r\n").arg(home.path(QStringLiteral("rec"))).toUtf8());
    }
    mrv::desktoptest::PublishingPeer server(home);
    ASSERT_TRUE(server.log().contains("Listening on port")) << server.log().toStdString();
    auto& db = session::Db();
    db.setRemoteHost(QStringLiteral("127.0.0.1"));
    db.setRemotePort(server.port);
    db.setRemotePassword(QStringLiteral("Secret1"));
    db.setRemote(true);
    struct Local {
        ~Local() { session::Db().setRemote(false); }
    } local;
    frmrecording list;
    list.RefreshRecordings();
    ASSERT_EQ(list.ids(), QList<std::int32_t>{1});
    select(list, {1});
    home.boxes.answer = QMessageBox::Yes;
    {
        Options options(home.out());
        list.DownloadRecordings();
    }
    EXPECT_TRUE(home.boxes.messages.isEmpty()) << home.boxes.messages.join(' ').toStdString();
    EXPECT_TRUE(db.Remote());
    EXPECT_EQ(home.copies(), QStringList{"1312854240302140509.dsc"});
    EXPECT_EQ(home.rows("select frames from recs where id=2"), QStringList{"5"});
    EXPECT_EQ(list.ids(), QList<std::int32_t>{1});
    EXPECT_EQ(home.logged(5036).size(), 1);
}

TEST(RecordingDownloads, UpperBarFollowsTheFramesCopied)
{
    BrowserHome home;
    frmrecording list;
    list.m_frmProgress2 = new frmProgresBar2(&list);
    // Halves go to the even whole number; a copy of no frames shows 0.
    const struct {
        std::int32_t frame, frames;
        int percent;
    } cases[] = {{1, 3, 33}, {2, 3, 67}, {1, 8, 12}, {3, 8, 38}, {8, 8, 100}, {0, 0, 0}, {5, 0, 0}};
    for (const auto& c : cases) {
        list.m_frmProgress2->SetValPartial(50);
        list.m_RecDownload_FrameDownloaded(c.frame, c.frames);
        EXPECT_EQ(list.m_frmProgress2->pbPartial->value(), c.percent) << c.frame << "/" << c.frames;
    }
}

} // namespace
} // namespace mrv::player::test
