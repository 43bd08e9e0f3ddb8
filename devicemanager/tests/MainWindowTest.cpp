// The device manager's window offscreen: its start against a device, the
// wizard, the toolbar commands and the transfer page.
#include "kestraniui/FrmMsg.h"
#include "kestraniui/FrmAssist0.h"
#include "kestraniui/FrmConnect.h"
#include "kestraniui/FrmGen.h"
#include "kestraniui/FrmEvents.h"
#include "kestraniui/frmmain.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/AlarmAppFiles.h"
#include "kestrani/RtfText.h"

#include "desktoptest/DesktopTest.h"
#include "mrvwindows/StartKit.h"

#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using namespace mrv::kestrani;
using mrv::desktoptest::TestHome;

// A Digest device holding `app` (device file) and `conf`, stored as device 1
// of the home's database.
struct Device {
    explicit Device(TestHome& home, const std::string& app = {}, const std::string& conf = {})
    {
        const QString state = home.path("zemb");
        QDir().mkpath(state);
        if (!app.empty())
            std::ofstream((state + "/alarm_app").toStdString(), std::ios::binary) << app;
        if (!conf.empty())
            std::ofstream((state + "/bufferd.conf").toStdString(), std::ios::binary) << conf;
        std::ofstream(home.path("zemb.pw").toStdString()) << "s:e@c/r\n";
        port = peer.start({"/usr/bin/python3", std::string(mrv::test::source("devicemanager/tests/zemb_peer.py")),
                           "--state", state.toStdString(), "--user", "admin", "--password-file",
                           home.path("zemb.pw").toStdString()});
        const auto r = home.tool({"cam", "dev-add", "--db", home.dbPath(), "--name", "Door", "--ip", "127.0.0.1",
                                  "--port", QString::number(port), "--user", "admin", "--password", "-",
                                  "--model", "Morvane Net-ZEMB 4730K"},
                                 "s:e@c/r\n");
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        code = r.out.section("code=", 1).trimmed().toInt();
        log = state + "/requests.log";
    }
    mrv::test::PeerProcess peer;
    int port = 0;
    int code = 0;
    QString log;
};

class Kestrani : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::windows::StartKit::ResetForTests();
        mrv::windows::StartKit::setProgramFolder(QString::fromLatin1(mrv::test::program("")));
        mdl_main::setFileChooser([this](bool forOpen, const QString&) {
            chosen << forOpen;
            return nextFile;
        });
    }
    void TearDown() override
    {
        mdl_main::setFileChooser({});
        mdl_main::ResetForTests();
    }
    // The start with `items`, `input` on its standard input.
    int start(const QString& items, const QByteArray& input = {})
    {
        std::FILE* in = std::tmpfile();
        std::fwrite(input.constData(), 1, static_cast<std::size_t>(input.size()), in);
        std::rewind(in);
        const int rc = mdl_main::Main({QStringLiteral("kestrani"), items}, in);
        std::fclose(in);
        return rc;
    }
    QList<bool> chosen;
    QString nextFile;
};

const std::string kApp = "#USR=admin;PWD=x;PORT=80\n#SSTART3\n#ACTION=Script;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=;\n"
                         "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;"
                         "CRAIP=;CRAPORT=;\n";

// The key of the page list's item that shows as chosen ("" when none).
QString markedPage(const frmmain* w)
{
    const QList<QListWidgetItem*> chosen = w->LstTools()->selectedItems();
    return chosen.size() == 1 ? chosen.first()->data(Qt::UserRole).toString() : QString();
}

// The lines of the caption of the page list's item `row`: bands of dark rows
// in its picture under its icon.
int captionLines(QListWidget* list, int row)
{
    const QRect cell = list->visualItemRect(list->item(row));
    const QImage shot = list->viewport()->grab(cell).toImage();
    int lines = 0;
    bool inLine = false;
    for (int y = list->item(row)->icon().actualSize(list->iconSize()).height() + 2; y < shot.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < shot.width() && !ink; ++x)
            ink = qGray(shot.pixel(x, y)) < 128;
        lines += ink && !inLine ? 1 : 0;
        inLine = ink;
    }
    return lines;
}

} // namespace

TEST_F(Kestrani, StartReadsTheDeviceAndShowsItsEvents)
{
    TestHome home;
    Device dev(home, kApp, "PORT=80\nUSR=admin\nPWD=x\nPIN=4321\n");
    ASSERT_EQ(start(QStringLiteral("DEVID#%1").arg(dev.code)), mdl_main::kRunning);
    frmmain* w = mdl_main::MainWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_Page, 2);
    EXPECT_EQ(w->ActiveForm()->objectName(), "frmEventos");
    EXPECT_EQ(markedPage(w), "sensors");
    // A caption wider than its place goes on in a second line, not cut.
    EXPECT_EQ(w->LstTools()->item(3)->text(), Text(173));
    EXPECT_EQ(captionLines(w->LstTools(), 3), 2);
    EXPECT_EQ(captionLines(w->LstTools(), 1), 1);
    EXPECT_TRUE(home.boxes.messages.contains(Text(190))) << home.boxes.messages.join(" | ").toStdString();
    EXPECT_TRUE(w->CmdBack()->isHidden()) << "a full load ends the wizard";
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(mdl_main::Model().sensor(3).ActionCount, 1);
    EXPECT_EQ(w->Toolbar1()->actions().at(2)->text(), Text(100)) << "captions translated";
    QFile log(dev.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray requests = log.readAll();
    EXPECT_TRUE(requests.contains("GET /cgi-bin/config/getaapp.cgi"));
    EXPECT_FALSE(requests.contains("s:e@c")) << requests.toStdString();
    EXPECT_TRUE(mrv::desktoptest::grabContent(w->grab().toImage()).drawn);
}

TEST_F(Kestrani, WithoutTheUsersRowTheStartIsRefusedAndNothingIsSent)
{
    TestHome home(nullptr);
    Device dev(home, kApp);
    EXPECT_EQ(start(QStringLiteral("DEVID#%1").arg(dev.code)), mdl_main::kExitFailed);
    EXPECT_EQ(mdl_main::MainWindow(), nullptr);
    ASSERT_FALSE(home.boxes.messages.isEmpty());
    EXPECT_TRUE(home.boxes.messages.first().contains("mrvtool user")) << home.boxes.messages.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dev.log)) << "no request reached the device";
    EXPECT_TRUE(home.rows("select val from prms where nm='USRS'").isEmpty()) << "nothing was inserted";
}

// With logins on, a user gets in only with the right to change the device
// named: from the user's role, unless the device's own row for the user
// says otherwise. The others are told so, and the device is not asked.
TEST_F(Kestrani, OnlyAUserWithTheRightToChangeTheDeviceGetsIn)
{
    constexpr std::int32_t kSee = 1 << 22;
    const struct {
        const char* user;
        std::int32_t role;
        std::int32_t onDevice; // -1: no row of the device's own
        bool in;
    } cases[] = {
        {"ana", ~mdl_main::kChangeDeviceRight, -1, false},
        {"eva", kSee | mdl_main::kChangeDeviceRight, -1, true},
        {"ida", kSee | mdl_main::kChangeDeviceRight, kSee, false},
        {"ole", kSee, kSee | mdl_main::kChangeDeviceRight, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TestHome home("1");
        Device dev(home, kApp);
        const QString user = QString::fromLatin1(c.user);
        home.addUser(user, user + QStringLiteral("-Password-1"), c.role);
        if (c.onDevice != -1)
            home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,2,?,?)")
                      << dev.code << user << c.onDevice);
        const int rc = start(QStringLiteral("DEVID#%1$LOGIN#%2#-").arg(dev.code).arg(user),
                             (user + QStringLiteral("-Password-1\n")).toUtf8());
        if (c.in) {
            EXPECT_EQ(rc, mdl_main::kRunning);
            ASSERT_TRUE(mdl_main::MainWindow());
            EXPECT_TRUE(mdl_main::MainWindow()->isVisible());
            EXPECT_FALSE(home.boxes.shown.contains(Text(841)));
        } else {
            EXPECT_EQ(rc, mdl_main::kExitDone);
            EXPECT_EQ(mdl_main::MainWindow(), nullptr);
            ASSERT_EQ(home.boxes.shown.size(), 1) << home.boxes.shown.join(" | ").toStdString();
            EXPECT_EQ(home.boxes.shown[0], QStringLiteral("You have no right to change this device."));
            EXPECT_EQ(home.boxes.titles[0], QStringLiteral("Net-ZEMB Manager"));
            EXPECT_FALSE(QFileInfo::exists(dev.log)) << "no request reached the device";
        }
        mdl_main::ResetForTests();
        mrv::windows::StartKit::ResetForTests();
        mrv::windows::StartKit::setProgramFolder(QString::fromLatin1(mrv::test::program("")));
    }
}

// A device that holds no alarm application yet (the virtual module of a new
// site) opens on the event list, and the box, titled with the device's name,
// speaks of the device: the manager configures I/O devices, not cameras.
TEST_F(Kestrani, ADeviceWithoutAlarmApplicationIsToldOfAsADevice)
{
    TestHome home;
    Device dev(home);
    ASSERT_EQ(start(QStringLiteral("DEVID#%1").arg(dev.code)), mdl_main::kRunning);
    frmmain* w = mdl_main::MainWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_Page, 2);
    ASSERT_EQ(home.boxes.messages, QStringList{Text(182)});
    EXPECT_EQ(home.boxes.titles.value(0), QStringLiteral("Door"));
    EXPECT_FALSE(home.boxes.messages.value(0).contains(QLatin1String("camera"), Qt::CaseInsensitive))
        << home.boxes.messages.value(0).toStdString();
}

TEST_F(Kestrani, UnreadableDeviceLeavesTheWizardOnTheAssistant)
{
    TestHome home;
    Device dev(home);
    dev.peer.stop();
    ASSERT_EQ(start(QStringLiteral("devid#%1").arg(dev.code)), mdl_main::kRunning);
    frmmain* w = mdl_main::MainWindow();
    EXPECT_EQ(w->m_Page, 0);
    EXPECT_TRUE(home.boxes.messages.contains(Text(184)));
    EXPECT_FALSE(Text(184).contains(QLatin1String("camera"), Qt::CaseInsensitive)) << "the device is no camera";
    EXPECT_FALSE(w->CmdBack()->isHidden());
    // Steps 0..7 show pages 0 1 0 2 0 3 0 4, the assistant with texts 0 1 2 3.
    const int pages[] = {1, 0, 2, 0, 3, 0, 4};
    const int assist[] = {-1, 1, -1, 2, -1, 3, -1};
    const QString marked[] = {"main", "", "sensors", "", "transfer", "", "sensors"};
    for (int step = 1; step <= 7; ++step) {
        w->CmdNext_Click();
        EXPECT_EQ(w->m_Step, step);
        EXPECT_EQ(w->m_Page, pages[step - 1]) << step;
        EXPECT_EQ(markedPage(w), marked[step - 1]) << step;
        if (auto* a = qobject_cast<FrmAssist0*>(w->ActiveForm())) {
            EXPECT_EQ(a->index(), assist[step - 1]) << step;
        }
    }
    EXPECT_FALSE(w->CmdNext()->isEnabled());
    w->ShowPage(0);
    EXPECT_EQ(qobject_cast<FrmAssist0*>(w->ActiveForm())->index(), 4) << "page 0 at step 7";
    EXPECT_FALSE(qobject_cast<FrmAssist0*>(w->ActiveForm())->Txt()->toPlainText().isEmpty()) << "as4en.rtf";
    w->LstTools_Click(-1);
    EXPECT_EQ(w->m_Page, 0) << "no item, no page change";
    EXPECT_TRUE(w->CmdNext()->isHidden());
}

TEST_F(Kestrani, TransferPageSendsTheConfigurationAndRefusesDifferentPins)
{
    TestHome home;
    Device dev(home, kApp);
    ASSERT_EQ(start(QStringLiteral("DEVID#%1").arg(dev.code)), mdl_main::kRunning);
    frmmain* w = mdl_main::MainWindow();
    w->LstTools_Click(1);
    auto* gen = qobject_cast<FrmGen*>(w->ActiveForm());
    ASSERT_TRUE(gen);
    gen->box("txtPIN0")->setText("1111");
    gen->box("txtCRAIP")->setText("10.0.0.7");
    EXPECT_EQ(mdl_main::Model().general().CRAIP, "10.0.0.7");
    EXPECT_FALSE(mdl_main::Model().ConfigSaved());
    w->LstTools_Click(3);
    auto* page = qobject_cast<FrmConnect*>(w->ActiveForm());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->box("IPTxt1")->text(), "127.0.0.1");
    EXPECT_EQ(page->box("TxtPwd")->echoMode(), QLineEdit::Password);
    home.boxes.messages.clear();
    page->CmdAdd_Click();
    EXPECT_EQ(home.boxes.messages, QStringList{"The two PINs do not match."});
    EXPECT_TRUE(page->TxtMsg()->toPlainText().isEmpty());

    mdl_main::Model().editGeneral([](GeneralSettings& g) { g.PINConfirm = "1111"; });
    // While the transfer runs the wizard's keys change neither page nor step.
    w->m_Step = 5;
    int stepDuring = -1;
    QTimer::singleShot(0, w, [&] {
        w->CmdNext_Click();
        w->CmdBack_Click();
        w->CmdBack_Click();
        stepDuring = w->m_Step;
    });
    page->CmdAdd_Click();
    EXPECT_EQ(stepDuring, 5);
    EXPECT_EQ(w->m_Page, 3);
    EXPECT_EQ(w->ActiveForm(), page);
    const QStringList lines = page->TxtMsg()->toPlainText().split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), Text(801));
    EXPECT_EQ(lines.last(), Text(901));
    EXPECT_TRUE(w->Toolbar1()->isEnabled());
    QFile conf(home.path("zemb/bufferd.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("10.0.0.7"));
}

TEST_F(Kestrani, NewOpenAndLoadAskBeforeDroppingChangesAndACancelledSaveKeepsThem)
{
    TestHome home;
    Device dev(home, kApp);
    ASSERT_EQ(start(QStringLiteral("DEVID#%1").arg(dev.code)), mdl_main::kRunning);
    frmmain* w = mdl_main::MainWindow();
    mdl_main::Model().AddAction(9, 1, "Record", "", {});
    home.boxes.answer = QMessageBox::Yes;
    nextFile.clear(); // the save dialog is cancelled
    w->Toolbar1_ButtonClick(1);
    EXPECT_TRUE(home.boxes.questions.contains(Text(180)));
    EXPECT_EQ(chosen, QList<bool>{false});
    EXPECT_EQ(mdl_main::Model().sensor(9).ActionCount, 1) << "the New that asked for the save stops";

    nextFile = home.path("door.pma");
    w->Toolbar1_ButtonClick(4);
    EXPECT_TRUE(mdl_main::Model().ConfigSaved());
    EXPECT_EQ(mdl_main::Model().ConfigFileName(), nextFile.toStdString());
    EXPECT_EQ(QFileInfo(nextFile).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    w->Toolbar1_ButtonClick(1);
    EXPECT_EQ(mdl_main::Model().sensor(9).ActionCount, 0);
    EXPECT_TRUE(mdl_main::Model().ConfigFileName().empty());
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(mdl_main::Model().sensor(9).ActionCount, 1) << "the saved copy opens";
    EXPECT_TRUE(w->isEnabled());

    // Open asks as well: cancelled, the change stays and no file is chosen;
    // not kept, the saved copy opens.
    mdl_main::Model().AddAction(9, 1, "Record", "", {});
    home.boxes.questions.clear();
    chosen.clear();
    home.boxes.answer = QMessageBox::Cancel;
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(home.boxes.questions, QStringList{Text(180)});
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(mdl_main::Model().sensor(9).ActionCount, 2);
    home.boxes.answer = QMessageBox::No;
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(chosen, QList<bool>{true});
    EXPECT_EQ(mdl_main::Model().sensor(9).ActionCount, 1);

    // Closing: nothing to ask while saved; with a change, 180 again.
    home.boxes.questions.clear();
    EXPECT_TRUE(w->QueryUnload());
    EXPECT_TRUE(home.boxes.questions.isEmpty());
    mdl_main::Model().RemoveAction(9, 0);
    home.boxes.answer = QMessageBox::Cancel;
    EXPECT_FALSE(w->QueryUnload());
    EXPECT_EQ(home.boxes.questions, QStringList{Text(180)});
    home.boxes.answer = QMessageBox::Yes;
    nextFile.clear();
    EXPECT_FALSE(w->QueryUnload()) << "a cancelled save keeps the window";
    home.boxes.answer = QMessageBox::No;
    EXPECT_TRUE(w->QueryUnload());
}

TEST(KestraniParts, ProgressWindowWidensAndNeverNarrows)
{
    mrv::desktoptest::ensureApp();
    QWidget owner;
    FrmMsg msg(&owner);
    EXPECT_EQ(msg.size(), QSize(185, 65));
    msg.setText(QString(60, QLatin1Char('x')));
    const int wide = msg.width();
    EXPECT_EQ(wide, msg.label()->width() + 40);
    msg.setText(QStringLiteral("ok"));
    EXPECT_EQ(msg.width(), wide);
    EXPECT_EQ(msg.label()->x(), (wide - msg.label()->width()) / 2);
    EXPECT_EQ(ComCtlVersionOf(5, 4), 54);
    EXPECT_EQ(ComCtlVersionOf(4, 70), 110);
    EXPECT_EQ(ComCtlVersionOf(30, 0), 0);
}

TEST(KestraniParts, AssistantRichText)
{
    struct Case {
        const char* rtf;
        const char* html;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World}", "Hello<br>World"},
        {"{\\rtf1 {\\b bold} plain \\i it\\i0 .}", "<b>bold</b> plain <i>it</i>."},
        {"{\\rtf1 caf\\'e9 \\u8364?}", "caf\xc3\xa9 \xe2\x82\xac"},
        {"{\\rtf1 {\\*\\generator x;}a\\{b\\}}", "a{b}"},
        {"{\\rtf1 <tag> & \\tab x}", "&lt;tag&gt; &amp; \tx"},
        {"plain text", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtfToHtml(c.rtf).toStdString(), c.html) << c.rtf;
}
