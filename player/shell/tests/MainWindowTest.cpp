// The main window: its toolbar by mode and rights, the search pane, the
// jog dial, and the second player for a remote server (a real publishing
// service on a loopback port).
#include "TessaroFixture.h"

#include "LoopbackPort.h"
#include "browser/frmRecInfo.h"
#include "browser/frmSearch.h"
#include "browser/frmrecording.h"
#include "playback/frmPlayerWindow.h"
#include "remote/frmAlarms.h"
#include "remote/frmEdgeStorage.h"
#include "remote/frmRmtServer.h"

#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <SDL.h>

#include <signal.h>
#include <mrv/test/TestPaths.h>

#include "desktoptest/PublishingPeer.h"

using namespace mrv::player;
using mrv::desktoptest::grabContent;
using test::PlayerHome;

namespace {

// The real publishing service over the home's database.
class Server : public mrv::desktoptest::PublishingPeer {
public:
    explicit Server(const PlayerHome& home) : PublishingPeer(withPassword(home, "Chan-Secret1")) {}
    QString item(const char* name = "Depot") const { return remoteItem(QString::fromLatin1(name)); }
};

// Grabs the main window (kept as NAME.png in the build's
// player-shell-grabs folder) and
// checks that it shows content: every visible toolbar key draws its caption,
// every row of each list draws its text and nothing is drawn below the last
// row. This holds whatever font the machine draws with.
void expectGrabShowsContent(frmmain* main, const QList<QTreeWidget*>& lists, const QString& name)
{
    const QImage grab = main->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    const QString out = QString(mrv::test::built("player-shell-grabs"));
    QDir().mkpath(out);
    grab.save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    const auto inMain = [main](QWidget* w, const QRect& r) { return QRect(w->mapTo(main, r.topLeft()), r.size()); };
    int keys = 0;
    for (QAction* a : main->tlbTessaro->actions()) {
        QWidget* key = main->tlbTessaro->widgetForAction(a);
        if (!a->isVisible() || a->isSeparator() || !key)
            continue;
        ++keys;
        EXPECT_TRUE(grabContent(grab, inMain(key, key->rect())).drawn)
            << "blank toolbar key " << a->objectName().toStdString();
    }
    EXPECT_GT(keys, 0);
    for (QTreeWidget* list : lists) {
        SCOPED_TRACE(list->parentWidget()->objectName().toStdString());
        ASSERT_GT(list->topLevelItemCount(), 0);
        const QRect view = list->viewport()->rect();
        QRect row;
        int i = 0;
        // Every row, a tree's children too.
        for (QTreeWidgetItemIterator it(list); *it; ++it, ++i) {
            row = list->visualItemRect(*it).intersected(view);
            ASSERT_FALSE(row.isEmpty()) << "row " << i << " is out of sight";
            EXPECT_TRUE(grabContent(grab, inMain(list->viewport(), row)).drawn) << "blank row " << i;
        }
        const QRect below = row.translated(0, row.height()).intersected(view);
        ASSERT_FALSE(below.isEmpty());
        EXPECT_FALSE(grabContent(grab, inMain(list->viewport(), below)).drawn) << "something is drawn below the last row";
    }
}

QStringList visibleKeys(frmmain* main)
{
    QStringList keys;
    for (QAction* a : main->tlbTessaro->actions())
        if (a->isVisible())
            keys << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    return keys;
}

TEST(TessaroMainWindow, RemoteModeToolbarAndCaption)
{
    PlayerHome home("0");
    home.exec("insert into recs (id,camid,rectype,inittime) values (7,1,0,45000)");
    Server server(home);
    ASSERT_EQ(test::start({server.item()}, "Chan-Secret1\n"), mdl_main::kRunning);
    frmmain* main = mdl_main::MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(visibleKeys(main), (QStringList{"find", "refresh", "|", "download", "timeline", "edgestorage", "|",
                                              "info", "log"}));
    EXPECT_EQ(main->windowTitle(), mrv::lang::mdl_ml::GetText(203) + QStringLiteral(" - Depot"));
    // The list comes from the server.
    EXPECT_EQ(main->m_frmrecording->ids(), QList<std::int32_t>{7});
    main->resize(900, 500);
    expectGrabShowsContent(main, {main->m_frmrecording->lvRecs}, QStringLiteral("tessaro-remote"));
    main->close();
}

TEST(TessaroMainWindow, RemoteVersionAndReach)
{
    PlayerHome home("0");
    Server server(home);
    // The probe's first question is a column of older schemas; ref row -1
    // without an expiry action is no sign of an old server.
    home.exec("alter table progcam add column stream smallint");
    home.exec("update ref set whenexpired=NULL where cod=-1");
    const struct {
        const char* appVersion; // nullptr: none
        int version;
        bool newServer;
    } cases[] = {{"6.0.12", 60, true}, {"6.0.10", 60, false}, {"6.0", 50, false}, {nullptr, 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appVersion ? c.appVersion : "none");
        mdl_main::ResetForTests();
        home.exec("delete from prms where nm='APPVERSION'");
        if (c.appVersion)
            home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('APPVERSION',?)")
                      << QString::fromLatin1(c.appVersion));
        ASSERT_EQ(test::start({server.item(), QStringLiteral("-NP")}, "Chan-Secret1\n"), mdl_main::kRunning);
        EXPECT_EQ(mrv::brennix::CGlobal::version(), c.version);
        EXPECT_EQ(mdl_main::State().NewServer, c.newServer);
        mdl_main::MainWindow()->close();
    }
    // Nobody listening: text 1098, and the start ends.
    mdl_main::ResetForTests();
    home.boxes.shown.clear();
    const int closed = mrv::brennix::test::freeLoopbackPort();
    EXPECT_EQ(test::start({QStringLiteral("REMOTE#x#127.0.0.1#%1#-").arg(closed)}, "pw\n"), mdl_main::kExitFailed);
    EXPECT_EQ(home.boxes.shown, QStringList{QStringLiteral("The remote server cannot be reached.")});
}

TEST(TessaroMainWindow, RightsFindPaneAndLocalGrab)
{
    PlayerHome home("1");
    home.addUser(QStringLiteral("eva"), QStringLiteral("Eva-Password-1"), 0x40 | 0x80 | 0x400000);
    // Bits 6 and 22 list recordings for her, bit 7 those of type 0 only.
    home.exec("insert into recs (id,camid,rectype,inittime) values (3,1,0,45000),(4,2,1,45001),(5,2,0,45002)");
    home.exec("insert into objpriv (idObj,ObjType,usr,priv) values (5,6,'eva',4718656),(3,6,'adam',4718656)");
    ASSERT_EQ(test::start({QStringLiteral("LOGIN#eva#-")}, "Eva-Password-1\n"), mdl_main::kRunning);
    frmmain* main = mdl_main::MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_frmrecording->ids(), (QList<std::int32_t>{3, 5}));
    // Her right to export frames of a listed recording: its objpriv row for
    // her, else her own bits; a recording the list does not show has none.
    const auto exportRight = [](std::int32_t id) {
        const std::optional<std::int32_t> priv = session::RecordingPrivileges(id);
        return priv ? QString::number((*priv & 0x80000) != 0 ? 1 : 0) : QStringLiteral("unknown");
    };
    EXPECT_EQ(exportRight(3), QStringLiteral("0"));
    EXPECT_EQ(exportRight(5), QStringLiteral("1"));
    EXPECT_EQ(exportRight(4), QStringLiteral("unknown"));
    for (const char* key : {"add", "delete", "alarms"})
        EXPECT_FALSE(main->button(key)->isEnabled()) << key;
    for (const char* key : {"find", "refresh", "download", "server", "info"})
        EXPECT_TRUE(main->button(key)->isEnabled()) << key;
    // Reached anyway: a warning and its user-log entry, nothing else.
    main->ButtonClick("add");
    main->ButtonClick("alarms");
    EXPECT_EQ(home.boxes.shown.size(), 2);

    main->showNormal();
    main->resize(900, 500);
    QAction* find = main->button("find");
    find->trigger();
    ASSERT_NE(main->m_frmsearch, nullptr);
    EXPECT_GT(main->m_frmrecording->x(), 0);
    ASSERT_EQ(main->m_frmsearch->tvwCameras->topLevelItemCount(), 1);
    EXPECT_GT(main->m_frmsearch->tvwCameras->topLevelItem(0)->childCount(), 0);
    expectGrabShowsContent(main, {main->m_frmrecording->lvRecs, main->m_frmsearch->tvwCameras},
                           QStringLiteral("tessaro-local"));
    find->trigger();
    EXPECT_EQ(main->m_frmsearch, nullptr);
    EXPECT_EQ(main->m_frmrecording->x(), 0);
    EXPECT_EQ(main->m_frmrecording->width(), main->width());
    main->close();
    const QList<int> ids = home.userLogIds();
    EXPECT_TRUE(ids.contains(1037));
    EXPECT_TRUE(ids.contains(1038));

    // Root holds every right whatever its mask.
    mdl_main::ResetForTests();
    ASSERT_EQ(test::start({QStringLiteral("LOGIN#root#-")}, QByteArray(test::kRootPassword) + "\n"),
              mdl_main::kRunning);
    for (const char* key : {"add", "delete", "alarms"})
        EXPECT_TRUE(mdl_main::MainWindow()->button(key)->isEnabled()) << key;
    mdl_main::MainWindow()->close();
}

// "Information" on a recording that does not open says what failed, naming
// the recording and, for a remote one, the server; one that opens shows its
// window and no box.
TEST(TessaroMainWindow, InformationSaysWhyARecordingDoesNotOpen)
{
    PlayerHome home("0");
    const QString dsc = home.makeRecording(QStringLiteral("info"));
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // 4 is a sound recording, but in rec/, outside what a server gives; the
    // files of 5 are gone; 6 leaves the table once the list shows it.
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file,nmx) values "
                                "(4,1,0,45000,?,'Gate'),(5,1,0,45001,?,'Yard'),(6,1,0,45002,?,'Dock')")
              << dsc << home.path(QStringLiteral("rec/gone.dsc")) << dsc);
    Server server(home);
    const struct {
        bool remote;
        int id;
        bool opens;
        QStringList said; // what the box names
    } cases[] = {
        {false, 4, true, {}},
        {false, 5, false, {"Yard", "gone.dsc"}},
        {false, 6, false, {"6"}},
        {true, 4, false, {"Gate", "Depot", "info.dsc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.remote ? "remote " : "local ") << c.id);
        mdl_main::ResetForTests();
        home.boxes.shown.clear();
        home.boxes.titles.clear();
        const QStringList items = c.remote ? QStringList{server.item()} : QStringList{};
        ASSERT_EQ(test::start(items, c.remote ? "Chan-Secret1\n" : ""), mdl_main::kRunning);
        frmmain* main = mdl_main::MainWindow();
        QTreeWidget* list = main->m_frmrecording->lvRecs;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (frmrecording::itemId(list->topLevelItem(i)) == c.id)
                row = list->topLevelItem(i);
        ASSERT_NE(row, nullptr);
        list->setCurrentItem(row);
        if (c.id == 6)
            home.exec("delete from recs where id=6");
        main->ButtonClick("info");
        frmRecInfo* info = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmRecInfo*>(w); p && p->isVisible())
                info = p;
        EXPECT_EQ(info != nullptr, c.opens);
        if (c.opens) {
            EXPECT_TRUE(home.boxes.shown.isEmpty()) << home.boxes.shown.join('|').toStdString();
        } else {
            ASSERT_EQ(home.boxes.shown.size(), 1) << "nothing said what failed";
            for (const QString& word : c.said)
                EXPECT_TRUE(home.boxes.shown[0].contains(word)) << home.boxes.shown[0].toStdString();
            EXPECT_EQ(home.boxes.titles.value(0), main->windowTitle());
        }
        main->close();
    }
}

// Answers the remote server dialog the "server" key opens.
void answerServerDialog(const QString& host, int port, const QString& password)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<frmRmtServer*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->txtUrl->setText(host);
        dialog->txtPortSvc->setText(QString::number(port));
        dialog->TxtPwd->setText(password);
        // Used without being saved (the boxes answer No to saving it).
        dialog->cmdAccept->click();
    });
}

QByteArray cmdline(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TessaroMainWindow, ServerTwiceLeavesOneRemotePlayer)
{
    PlayerHome home("1");
    Server server(home);
    ASSERT_EQ(test::start({QStringLiteral("LOGIN#root#-")}, QByteArray(test::kRootPassword) + "\n"),
              mdl_main::kRunning);
    frmmain* main = mdl_main::MainWindow();
    answerServerDialog(QStringLiteral("127.0.0.1"), server.port, QStringLiteral("Chan-Secret1"));
    main->ButtonClick("server");
    QProcess* first = main->RemotePlayer;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->waitForStarted(30000));
    const qint64 firstPid = first->processId();
    // The child's main window is up once it registered itself.
    QDeadlineTimer deadline(120000);
    while (!QFile::exists(home.path(QStringLiteral("run/apps/%1").arg(firstPid)))) {
        ASSERT_FALSE(deadline.hasExpired()) << "the remote player shows no main window";
        ASSERT_EQ(first->state(), QProcess::Running);
        first->waitForFinished(100);
    }
    const QByteArray line = cmdline(firstPid);
    EXPECT_TRUE(line.contains("-NP")) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("REMOTE#127.0.0.1#127.0.0.1#%1#-#1").arg(server.port).toUtf8()))
        << line.toStdString();
    EXPECT_TRUE(line.contains("LOGIN#root#-")) << line.toStdString();
    EXPECT_FALSE(line.contains("Chan-Secret1"));
    EXPECT_FALSE(line.contains(test::kRootPassword));

    answerServerDialog(QStringLiteral("localhost"), server.port, QStringLiteral("Chan-Secret1"));
    main->ButtonClick("server");
    // The first one was asked to quit (and, past its 5000 ms, ended) before
    // the second started.
    QDeadlineTimer gone(60000);
    while (::kill(static_cast<pid_t>(firstPid), 0) == 0 && !gone.hasExpired())
        QTest::qWait(50);
    EXPECT_EQ(::kill(static_cast<pid_t>(firstPid), 0), -1) << "the first remote player still runs";
    QProcess* second = main->RemotePlayer;
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->waitForStarted(30000));
    // Its items as started (a loaded machine may see it end before /proc is read).
    EXPECT_TRUE(second->arguments().join(QLatin1Char(' ')).contains(QStringLiteral("REMOTE#localhost#localhost#")))
        << second->arguments().join(QLatin1Char(' ')).toStdString();
    main->close();
    EXPECT_EQ(second->state(), QProcess::NotRunning);
    EXPECT_TRUE(home.userLogIds().contains(5004));
}

// A virtual jog dial with 8 buttons.
struct VirtualDial {
    VirtualDial()
    {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 1, 8, 0);
        if (index >= 0)
            handle = SDL_JoystickOpen(index);
    }
    ~VirtualDial()
    {
        if (handle)
            SDL_JoystickClose(handle);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }
    // Presses and releases a button; returns once the main window saw it.
    void press(int button)
    {
        SDL_JoystickSetVirtualButton(handle, button, 1);
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && QApplication::activeWindow() == before)
            QTest::qWait(20);
        SDL_JoystickSetVirtualButton(handle, button, 0);
        QTest::qWait(60);
    }
    int index = -1;
    SDL_Joystick* handle = nullptr;
    QWidget* before = nullptr;
};

TEST(TessaroMainWindow, JogButtonsSwitchThePlayerWindows)
{
    PlayerHome home("0");
    VirtualDial dial;
    ASSERT_EQ(dial.index, 0) << "another joystick is present: " << SDL_GetError();
    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    frmmain* main = mdl_main::MainWindow();
    QList<QWidget*> players;
    for (int i = 0; i < 3; ++i) {
        auto* w = new frmPlayerWindow(frmPlayerWindow::Kind::Mosaic);
        w->show();
        players << w;
    }
    ASSERT_EQ(main->m_frmmosaiccll.size(), 3);
    const struct {
        int front; // -1: none
        int button;
        int target;
    } cases[] = {{1, 6, 2}, {1, 1, 0}, {2, 6, 0}, {-1, 1, 2}};
    for (const auto& c : cases) {
        QWidget* front = c.front < 0 ? static_cast<QWidget*>(main) : players[c.front];
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));
        dial.before = front;
        dial.press(c.button);
        EXPECT_EQ(QApplication::activeWindow(), players[c.target]) << c.front << " " << c.button;
    }
    main->close();
}

} // namespace
