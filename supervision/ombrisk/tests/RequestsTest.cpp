// What the console hands the supervision service: an on-demand run request
// (tmp/sup_pipe.bin and "Global\launchproc") and the settings rows with
// "Global\NewConf".
#include "ConsoleFixture.h"

#include "ombrisk/frmCfg.h"
#include "ombrisk/frmOnLine.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

using namespace mrv::ombrisk;
using mrv::platform::NamedEvent;
using test::ConsoleHome;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OmbriskRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("MORVANE_SERVICE_BACKEND", "pidfiles");
        home = std::make_unique<ConsoleHome>();
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
    }
    void TearDown() override
    {
        mrv::platform::ServiceHost::removePidFile(kService);
        home.reset();
        qunsetenv("MORVANE_SERVICE_BACKEND");
        for (const char* name : {mdl_main::kLaunchEvent, mdl_main::kNewConfEvent})
            NamedEvent::unlink(name);
    }
    // The supervision service runs: this process stands in for it, in the
    // service's pid file.
    static void serviceRuns()
    {
        std::string error;
        ASSERT_TRUE(mrv::platform::ServiceHost::writePidFile(kService, &error)) << error;
    }
    static constexpr const char* kService = "tebbrin";
    frmOnLine* onDemand()
    {
        mdl_main::MainWindow()->MenuCommand(QStringLiteral("OnDemand"));
        return qobject_cast<frmOnLine*>(mdl_main::MainWindow()->m_FrmOnLine.data());
    }
    std::unique_ptr<ConsoleHome> home;
};

TEST_F(OmbriskRequests, OnDemandRecords)
{
    ASSERT_NO_FATAL_FAILURE(serviceRuns());
    auto service = NamedEvent::create(mdl_main::kLaunchEvent, NamedEvent::Reset::Manual);
    ASSERT_TRUE(service);
    const struct {
        std::vector<const char*> ticked;
        QByteArray text;
    } cases[] = {
        {{"chkCamIP", "ChkDisk", "chkCamDate", "chkCamVideo", "chkSVC", "chkLostfile"}, "2#0#1#3#5#4"},
        // A shorter record overwrites every byte of the longer one before.
        {{"ChkDisk"}, "0"},
        {{"chkLostfile", "chkCamIP"}, "2#4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        service->reset();
        frmOnLine* w = onDemand();
        ASSERT_NE(w, nullptr);
        for (const char* name : c.ticked)
            w->findChild<QCheckBox*>(name)->setChecked(true);
        QPointer<frmOnLine> alive(w);
        w->Send();
        EXPECT_EQ(readFile(frmOnLine::RequestFile()), c.text + QByteArray(50 - c.text.size(), '\0'));
        EXPECT_TRUE(service->isSet());
        // Sent: the window closes.
        EXPECT_TRUE(mrv::testpeers::spinUntil([&] { return alive.isNull(); }));
    }
    EXPECT_EQ(QFile(frmOnLine::RequestFile()).permissions() & (QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

// The service reads the request as the suite's user, the console writes it
// as an operator: the file is the suite's group's, also one that a console
// made its own before.
TEST_F(OmbriskRequests, TheOnDemandRecordIsTheSuitesGroups)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the suite's group takes root or a member";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(serviceRuns());
    auto service = NamedEvent::create(mdl_main::kLaunchEvent, NamedEvent::Reset::Manual);
    ASSERT_TRUE(service);
    const QString path = frmOnLine::RequestFile();
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "a file the console made its own" : "no file yet");
        if (before) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(::fchown(old.handle(), ::getuid(), ::getgid()), 0);
            ASSERT_EQ(::fchmod(old.handle(), 0640), 0);
        } else {
            QFile::remove(path);
        }
        frmOnLine* w = onDemand();
        ASSERT_NE(w, nullptr);
        w->chkCamIP->setChecked(true);
        w->Send();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, *mrv::platform::suiteGroup());
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        service->reset();
    }
}

TEST_F(OmbriskRequests, OnDemandWithoutAChoiceAPendingRequestOrAService)
{
    frmOnLine* w = onDemand();
    ASSERT_NE(w, nullptr);
    // Nothing ticked: a message, no file, no event.
    w->Send();
    EXPECT_EQ(home->boxes.messages, QStringList{mrv::lang::mdl_ml::GetText(598)});
    EXPECT_FALSE(QFile::exists(frmOnLine::RequestFile()));

    // No service, and no event it left: nothing will take the request, and
    // the window says it was not sent.
    w->ChkDisk->setChecked(true);
    w->Send();
    EXPECT_EQ(readFile(frmOnLine::RequestFile()).left(2), QByteArray("0\0", 2));
    EXPECT_EQ(w->lblState->text(), mrv::lang::mdl_ml::GetText(29885));
    EXPECT_FALSE(NamedEvent::open(mdl_main::kLaunchEvent));
    EXPECT_EQ(home->boxes.messages.size(), 2);
    // The window grows to show the whole text.
    EXPECT_TRUE(mrv::testpeers::spinUntil([&] {
        return w->lblState->height() >= w->lblState->heightForWidth(w->lblState->width()) &&
               w->rect().contains(w->lblState->geometry());
    })) << w->lblState->height() << " of " << w->lblState->heightForWidth(w->lblState->width());

    // The previous request not yet taken: it is replaced, the event stays
    // set and the window open.
    ASSERT_NO_FATAL_FAILURE(serviceRuns());
    auto service = NamedEvent::create(mdl_main::kLaunchEvent, NamedEvent::Reset::Manual, true);
    ASSERT_TRUE(service);
    w->chkSVC->setChecked(true);
    w->Send();
    EXPECT_EQ(readFile(frmOnLine::RequestFile()).left(4), QByteArray("0#5\0", 4));
    EXPECT_TRUE(service->isSet());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblState->text(), mrv::lang::mdl_ml::GetText(29832));
}

// A service state this user cannot read (its files closed to the operator)
// is no running service: the request is not handed on, whatever event lies
// about, and the window says so.
TEST_F(OmbriskRequests, OnDemandWhenTheServiceStateCannotBeRead)
{
    auto leftover = NamedEvent::create(mdl_main::kLaunchEvent, NamedEvent::Reset::Manual);
    ASSERT_TRUE(leftover);
    const auto saved = frmOnLine::stateQuery();
    frmOnLine::stateQuery() = [] { return mrv::platform::ServiceControl::State::Unknown; };
    frmOnLine* w = onDemand();
    ASSERT_NE(w, nullptr);
    QPointer<frmOnLine> alive(w);
    w->chkCamIP->setChecked(true);
    w->Send();
    frmOnLine::stateQuery() = saved;
    EXPECT_FALSE(leftover->isSet());
    ASSERT_FALSE(alive.isNull()) << "the window closed as if the request was taken";
    EXPECT_EQ(home->boxes.messages, QStringList{mrv::lang::mdl_ml::GetText(29831)});
    EXPECT_EQ(w->lblState->text(), mrv::lang::mdl_ml::GetText(29831));
    delete w;
}

// A service killed outright leaves its event behind, and its pid file when
// it ran from pid files: the window asks the service control, says that no
// service runs now and sets the event, which the next start takes up.
TEST_F(OmbriskRequests, OnDemandAfterTheServiceWasKilled)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(30000));
    const QString pidFile =
        QString::fromStdString(mrv::platform::InstallationFolder::runDir().string()) + QStringLiteral("/tebbrin.pid");
    for (const bool leftPidFile : {false, true}) {
        SCOPED_TRACE(leftPidFile ? "its pid file left" : "no pid file");
        QFile::remove(pidFile);
        if (leftPidFile) {
            QDir().mkpath(QFileInfo(pidFile).path());
            QFile f(pidFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(gone.processId()) + " 0\n");
        }
        auto leftover = NamedEvent::create(mdl_main::kLaunchEvent, NamedEvent::Reset::Manual);
        ASSERT_TRUE(leftover);
        home->boxes.messages.clear();
        frmOnLine* w = onDemand();
        ASSERT_NE(w, nullptr);
        w->chkCamIP->setChecked(true);
        w->Send();
        EXPECT_EQ(home->boxes.messages, QStringList{mrv::lang::mdl_ml::GetText(6201)});
        EXPECT_EQ(w->lblState->text(), mrv::lang::mdl_ml::GetText(6201));
        EXPECT_TRUE(leftover->isSet());
        leftover->reset();
        EXPECT_TRUE(w->isVisible());
        delete w;
    }
}

TEST_F(OmbriskRequests, SettingsOnAnEmptyDatabase)
{
    for (int id = 1; id <= 7; ++id)
        home->exec(mrv::brennix::Sql("insert into supprof (id,nm,prof) values (?,?,'*#*#*#*')")
                   << id << QStringLiteral("P%1").arg(id));
    auto service = NamedEvent::create(mdl_main::kNewConfEvent, NamedEvent::Reset::Manual);
    ASSERT_TRUE(service);
    service->reset();
    mdl_main::MainWindow()->MenuCommand(QStringLiteral("ConfigGeneral"));
    auto* cfg = qobject_cast<frmCfg*>(mdl_main::MainWindow()->m_FrmCfg.data());
    ASSERT_NE(cfg, nullptr);
    // The defaults: camera clocks off, disk on profile 2, files on 5.
    EXPECT_FALSE(cfg->chkCamDate->isChecked());
    EXPECT_EQ(cfg->cmbPeriod[0]->currentText(), QStringLiteral("P2"));
    EXPECT_EQ(cfg->cmbPeriod[4]->currentText(), QStringLiteral("P5"));
    EXPECT_EQ(cfg->txtSupPort->text(), QStringLiteral("564"));
    EXPECT_EQ(cfg->UpLogDays->value(), 30);
    EXPECT_TRUE(cfg->optOmbrisk->isChecked());
    EXPECT_TRUE(cfg->chkDeleteOnClose->isChecked());
    ASSERT_TRUE(cfg->Save());
    EXPECT_TRUE(service->isSet());
    EXPECT_EQ(home->rows("select nm,val from prms where nm in ('SUPCAMDATE','SUPCAMIP','SUPCAMVIDEO','SUPCONF','SUPDISK',"
                         "'SUPRECFILE','SUPSOUND','TEBBRIN') order by nm"),
              (QStringList{"SUPCAMDATE|0#1", "SUPCAMIP|1#1", "SUPCAMVIDEO|1#1", "SUPCONF|1#1#1#30#0", "SUPDISK|1#2",
                           "SUPRECFILE|1#5", "SUPSOUND|1#0#0#0#1", "TEBBRIN|1"}));
    const QStringList client = home->rows("select val from prms where nm='supclnt'");
    ASSERT_EQ(client.size(), 1);
    EXPECT_TRUE(QRegularExpression("^1#-?\\d+,-?\\d+,-?\\d+,-?\\d+$").match(client[0]).hasMatch()) << client[0].toStdString();
    EXPECT_TRUE(home->rows("select val from prms where nm='SUPPORT'").isEmpty());
}

TEST_F(OmbriskRequests, SettingsKeepEachChooserOnItsProfile)
{
    for (int id : {1, 2, 5, 9})
        home->exec(mrv::brennix::Sql("insert into supprof (id,nm,prof) values (?,?,'*#*#*#*')")
                   << id << (id == 9 ? QStringLiteral("#577") : QStringLiteral("P%1").arg(id)));
    home->exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPDISK','1#9'),('SUPCAMIP','1#44'),"
                                 "('SUPCONF','1#0#1#200#1'),('supclnt','01#0,0,0,0'),('SUPPORT','700')"));
    mdl_main::MainWindow()->MenuCommand(QStringLiteral("ConfigGeneral"));
    auto* cfg = qobject_cast<frmCfg*>(mdl_main::MainWindow()->m_FrmCfg.data());
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->cmbPeriod[0]->currentText(), mrv::lang::mdl_ml::GetText(577));
    // An id no profile has: no choice, saved as -1.
    EXPECT_EQ(cfg->cmbPeriod[1]->currentIndex(), -1);
    EXPECT_FALSE(cfg->chkWarning->isChecked());
    // A stored 1 is a full tick, not the half-ticked state.
    for (QCheckBox* box : {cfg->ChkDisk, cfg->chkCamIP, cfg->chkInf, cfg->chkErr, cfg->chkSound})
        EXPECT_EQ(box->checkState(), Qt::Checked) << box->objectName().toStdString();
    // A count above the up-down's range shows as stored; the mode is
    // the server state.
    EXPECT_EQ(cfg->UpLogDays->value(), 200);
    EXPECT_TRUE(cfg->optServerState->isChecked());
    EXPECT_FALSE(cfg->chkInf->isEnabled());
    // Only "1" counts as on here.
    EXPECT_FALSE(cfg->chkDeleteOnClose->isChecked());

    // Profile 2 removed elsewhere: the disk chooser stays on its profile 9.
    home->exec(mrv::brennix::Sql("delete from supprof where id=2"));
    cfg->FillProfileCombos(0, -1);
    EXPECT_EQ(cfg->cmbPeriod[0]->currentData().toInt(), 9);

    cfg->txtSupPort->clear();
    ASSERT_TRUE(cfg->Save());
    EXPECT_EQ(home->rows("select val from prms where nm in ('SUPDISK','SUPCAMIP','SUPPORT') order by nm"),
              (QStringList{"1#-1", "1#9", "700"}));
}

TEST_F(OmbriskRequests, AFailedSaveSaysWhichSettingAndTellsNobody)
{
    auto service = NamedEvent::create(mdl_main::kNewConfEvent, NamedEvent::Reset::Manual);
    ASSERT_TRUE(service);
    service->reset();
    mdl_main::MainWindow()->MenuCommand(QStringLiteral("ConfigGeneral"));
    auto* cfg = qobject_cast<frmCfg*>(mdl_main::MainWindow()->m_FrmCfg.data());
    ASSERT_NE(cfg, nullptr);
    // The database refuses the fourth row.
    home->exec(mrv::brennix::Sql("create trigger refuse before insert on prms when new.nm='SUPCAMVIDEO' "
                                 "begin select raise(abort,'refused'); end"));
    EXPECT_FALSE(cfg->Save());
    ASSERT_EQ(home->boxes.messages.size(), 1);
    EXPECT_TRUE(home->boxes.messages[0].contains("SUPCAMVIDEO")) << home->boxes.messages[0].toStdString();
    EXPECT_FALSE(service->isSet());
    EXPECT_TRUE(cfg->isVisible());
    EXPECT_EQ(home->rows("select nm from prms where nm in ('SUPDISK','SUPCONF')"), QStringList{"SUPDISK"});
}

TEST_F(OmbriskRequests, RecordingUnits)
{
    home->exec(mrv::brennix::Sql(
        "insert into progcam (ccam,cpr,pth) values (1,0,'/'),(2,1,'\\\\nas\\rec\\cam2\tuser%pw'),"
        "(3,2,'\\\\NAS\\REC\\cam3\tuser%pw'),(4,-1,'\\\\skipped\\share\ta'),(5,0,'\\\\noshare\tx')"));
    home->exec(mrv::brennix::Sql("insert into prms (nm,val) values ('F/','15'),('F\\\\1','25#\\\\nas\\rec\tuser%pw')"));
    const QList<frmCfg::Unit> units = frmCfg::UnitList();
    QStringList shown;
    for (const auto& u : units)
        shown << u.unit + '=' + u.threshold;
    EXPECT_TRUE(shown.contains("/=15")) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains("\\\\nas\\rec=25")) << shown.join(' ').toStdString();
    EXPECT_EQ(shown.filter("rec", Qt::CaseInsensitive).size(), 1) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.filter("skipped").isEmpty());
    EXPECT_TRUE(shown.filter("noshare").isEmpty());
    // The share's access text is kept, never shown.
    home->exec(mrv::brennix::Sql("insert into progcam (ccam,cpr,pth) values "
                                 "(6,3,'\\\\storage-server-east\\cameras-second-floor\\cam6\tuser%pw')"));
    mdl_main::MainWindow()->MenuCommand(QStringLiteral("ConfigGeneral"));
    auto* cfg = qobject_cast<frmCfg*>(mdl_main::MainWindow()->m_FrmCfg.data());
    ASSERT_NE(cfg, nullptr);
    for (int i = 0; i < cfg->Lvw->topLevelItemCount(); ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_FALSE(cfg->Lvw->topLevelItem(i)->text(c).contains("pw"));

    // The window keeps its size from tab to tab, and a unit's folder is
    // shown whole while the list has room for it.
    cfg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cfg));
    const QSize onMain = cfg->size();
    cfg->TabStrip1->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(cfg->size(), onMain);
    for (int i = 0; i < cfg->Lvw->topLevelItemCount(); ++i) {
        const QString unit = cfg->Lvw->topLevelItem(i)->text(0);
        EXPECT_GE(cfg->Lvw->columnWidth(0), cfg->Lvw->fontMetrics().horizontalAdvance(unit)) << unit.toStdString();
    }
    cfg->close();

    // A share's row of another shape: no list at all.
    home->exec(mrv::brennix::Sql("insert into prms (nm,val) values ('F\\\\2','30')"));
    EXPECT_TRUE(frmCfg::UnitList().isEmpty());
}

} // namespace
