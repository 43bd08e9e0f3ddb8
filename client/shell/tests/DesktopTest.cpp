// Desktops saved at the end and restored at the next start, the tiling of
// docked windows, the joystick's window actions, and the windows' captions.
#include "ShellFixture.h"

#include "shell/frmMain.h"

#include "maps/MapData.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/FrmAbout.h"
#include "usrlog/frmExportLog.h"
#include "usrlog/frmUsrLog.h"

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

using namespace mrv::client;
using namespace mrv::client::shell;
using test::ShellHome;
using test::startMainWindow;

namespace {

// Resizes the main window until its area is exactly `size`.
void setAreaSize(frmMain* main, QSize size)
{
    for (int i = 0; i < 3 && main->mdiClient->viewport()->size() != size; ++i) {
        const QSize vp = main->mdiClient->viewport()->size();
        main->resize(main->size() + (size - vp));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(main->mdiClient->viewport()->size(), size);
}

QRect subGeometry(ShellWindow* w) { return w->frameWindow()->geometry(); }

} // namespace

TEST(Desktop, WindowsAreSavedAtTheEndAndRestoredAtTheNextStart)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    ASSERT_EQ(home.rows("select val from prms where nm='APP'").size(), 1);

    ASSERT_EQ(gbl_main::ShowCamViewer(1, 255, 255, false, 0, 0, true, -1), 1);
    frmCamViewerb* docked = gbl_main::CamViewers().Last();
    docked->SetWindowPos(10, 20, 352, 288);
    ASSERT_EQ(gbl_main::ShowCamViewer(2, 3, 1, false, 0, 0, true, -1), 2);
    frmCamViewerb* floating = gbl_main::CamViewers().Last();
    floating->setChkTopSt(false);
    floating->SetWindowPos(1500, 40, 300, 200);
    ASSERT_EQ(gbl_main::ShowCamViewer(3, 255, 255, false, 0, 0, true, -1), 3);
    frmCamViewerb* full = gbl_main::CamViewers().Last();
    full->SetWindowPos(30, 40, 320, 240);
    full->SetFullScreen(true);
    full->CaptureJoystick();
    // A camera that is not there is never added.
    EXPECT_EQ(gbl_main::ShowCamViewer(99, 255, 255, false, 0, 0, true, -1), -1);
    EXPECT_EQ(gbl_main::CamViewers().Count(), 3);
    ASSERT_EQ(gbl_main::ShowDevViewer(1, 0, true), 1);
    gbl_main::DevViewers().Last()->SetWindowPos(400, 10, 324, 277);
    frmVr* view = gbl_main::NewViewWindow();
    view->Cod = 7;
    view->SetWindowPos(50, 60, 400, 300, true);
    frmGrpMain* salvo = gbl_main::NewSalvoWindow();
    salvo->CodGrp = 3;
    salvo->setChkTopSt(false);
    salvo->SetWindowPos(900, 100, 200, 150, true);
    main->m_FrmCamManager->SetWindowPos(600, 300, 260, 400);
    // Removing a handle that no collection holds changes nothing.
    EXPECT_EQ(gbl_main::RemoveCamViewer(12345), 0);
    EXPECT_EQ(gbl_main::CamViewers().Count(), 3);

    gbl_main::EndProgram();
    EXPECT_EQ(gbl_main::CamViewers().Count(), 0);
    EXPECT_TRUE(home.rows("select val from prms where nm='APP'").isEmpty());
    // The camera manager's first showing turns the caption flag of "00" on.
    EXPECT_EQ(home.rows("select val from prms where nm in ('vwmode','joy') order by nm"),
              (QStringList{"0", "10"}));
    // Viewers opened with 255 keep the stream and resolution they show.
    EXPECT_EQ(home.rows("select tpe,l,t,w,h,prm,chld,flags from desk where uid='root' order by rowid"),
              (QStringList{"0|10|20|352|288|1|1|0#0#0#0", "0|1500|40|300|200|2|0|1#3#0#0",
                           "0|30|40|320|240|3|1|0#0#1#1", "4|400|10|324|277|1|1|NULL",
                           "1|50|60|400|300|7|1|0", "2|900|100|200|150|3|0|0", "10|600|300|260|400|0|0|NULL"}));
    delete main;

    // The next start puts them back.
    gbl_main::ResetForTests();
    main = startMainWindow(home);
    ASSERT_EQ(gbl_main::CamViewers().Count(), 3);
    frmCamViewerb* v1 = gbl_main::CamViewers().Item(1);
    frmCamViewerb* v2 = gbl_main::CamViewers().Item(2);
    frmCamViewerb* v3 = gbl_main::CamViewers().Item(3);
    EXPECT_TRUE(v1->ChkTopSt());
    EXPECT_EQ(subGeometry(v1), QRect(10, 20, 352, 288));
    EXPECT_FALSE(v2->ChkTopSt());
    EXPECT_EQ(v2->outerRect(), QRect(1500, 40, 300, 200));
    EXPECT_EQ(v2->StreamType, 3);
    EXPECT_EQ(v2->Resolution, 1);
    EXPECT_TRUE(v3->FullScreen());
    EXPECT_TRUE(v3->ChkTopSt());
    EXPECT_TRUE(v3->picJoyVisible());
    EXPECT_EQ(gbl_main::DevViewers().Count(), 1);
    ASSERT_EQ(gbl_main::ViewWindows().Count(), 1);
    EXPECT_EQ(gbl_main::ViewWindows().Item(1)->Cod, 7);
    EXPECT_TRUE(gbl_main::ViewWindows().Item(1)->started);
    ASSERT_EQ(gbl_main::SalvoWindows().Count(), 1);
    EXPECT_EQ(gbl_main::SalvoWindows().Item(1)->outerRect(), QRect(900, 100, 200, 150));
    EXPECT_EQ(subGeometry(main->m_FrmCamManager), QRect(600, 300, 260, 400));
    gbl_main::EndProgram();
    delete main;
}

TEST(Desktop, ARowThatCannotBeAppliedEndsTheRestore)
{
    ShellHome home("0");
    home.exec("insert into desk (uid,tpe,l,t,w,h,prm,chld,flags) values "
              "('root',1,0,0,100,100,'4','1','0'),('root',0,0,0,100,100,'1','1','x#y'),"
              "('root',0,0,0,100,100,'2','1',NULL),('root',7,0,0,1,1,'1','0',NULL)");
    frmMain* main = startMainWindow(home);
    // Camera viewers come last: the first one's flags are no numbers.
    EXPECT_EQ(gbl_main::ViewWindows().Count(), 1);
    EXPECT_EQ(gbl_main::CamViewers().Count(), 0);
    gbl_main::EndProgram();
    delete main;
}

TEST(Desktop, SortTilesTheDockedWindows)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    setAreaSize(main, QSize(1000, 700));
    for (int cam = 1; cam <= 4; ++cam)
        gbl_main::ShowCamViewer(static_cast<std::int16_t>(cam), 255, 255, false, 0, 0, true, -1);
    frmGrpMain* salvo = gbl_main::NewSalvoWindow();
    salvo->Show();
    frmMaps* map = gbl_main::NewMapWindow();
    map->SetWindowPos(5, 5, 50, 50, true);
    gbl_main::ShowCamViewer(5, 255, 255, false, 0, 0, true, -1);
    gbl_main::CamViewers().Last()->setChkTopSt(false);
    gbl_main::CamViewers().Item(2)->setWindowState(1);

    main->tlbMain_ButtonClick("sort");
    const QList<QRect> expected{QRect(0, 0, 333, 250), QRect(333, 0, 333, 250), QRect(666, 0, 333, 250),
                                QRect(0, 250, 333, 250), QRect(333, 250, 333, 250)};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(subGeometry(gbl_main::CamViewers().Item(i)), expected[i - 1]) << i;
    EXPECT_EQ(gbl_main::CamViewers().Item(2)->WindowState(), 0);
    EXPECT_EQ(subGeometry(salvo), expected[4]);
    EXPECT_EQ(subGeometry(map), QRect(5, 5, 50, 50));

    for (auto* w : gbl_main::CamViewers().Windows())
        w->Unload();
    salvo->Unload();
    QCoreApplication::processEvents();
    gbl_main::ShowCamViewer(1, 255, 255, false, 0, 0, true, -1);
    main->SortWindows();
    EXPECT_EQ(subGeometry(gbl_main::CamViewers().Item(1)), QRect(0, 0, 932, 699));
    gbl_main::EndProgram();
    delete main;
}

TEST(Desktop, JoystickButtonsActOnTheOperatorsWindows)
{
    ShellHome home("0");
    // Buttons 0..4: next, previous, close, joystick, full screen.
    home.exec("insert into joystick (button,action) values (0,1),(1,5),(2,2),(3,3),(4,4),(5,100)");
    frmMain* main = startMainWindow(home);
    for (int cam = 1; cam <= 3; ++cam)
        gbl_main::ShowCamViewer(static_cast<std::int16_t>(cam), 255, 255, false, 0, 0, true, -1);
    frmCamViewerb* v1 = gbl_main::CamViewers().Item(1);
    frmCamViewerb* v2 = gbl_main::CamViewers().Item(2);
    frmCamViewerb* v3 = gbl_main::CamViewers().Item(3);
    v2->setChkTopSt(false);
    QWidget* active = nullptr;
    QWidget* top = nullptr;
    main->activeWindowOf = [&] { return active; };
    main->topDockedOf = [&] { return top; };
    const auto press = [&](int button) { main->JoystickButtonUp(0, button); };

    // Next: the floating active second viewer gives the third.
    active = v2;
    press(0);
    EXPECT_TRUE(v3->picJoyVisible());
    active = v3->frameWindow();
    v3->ReleaseJoystick(false);
    press(0);
    EXPECT_TRUE(v1->picJoyVisible());
    v1->ReleaseJoystick(false);
    // Previous: from the first, and with nothing active or on top, the last.
    active = v1->frameWindow();
    press(1);
    EXPECT_TRUE(v3->picJoyVisible());
    v3->ReleaseJoystick(false);
    active = main;
    top = nullptr;
    press(1);
    EXPECT_TRUE(v3->picJoyVisible());
    v3->ReleaseJoystick(false);
    // Joystick on/off: the active floating viewer and the docked one on top.
    active = v2;
    top = v1->frameWindow();
    press(3);
    EXPECT_TRUE(v2->picJoyVisible());
    EXPECT_TRUE(v1->picJoyVisible());
    // Full screen of the docked salvo window on top when nothing floats active.
    frmGrpMain* salvo = gbl_main::NewSalvoWindow();
    salvo->Show();
    active = main;
    top = salvo->frameWindow();
    press(4);
    EXPECT_TRUE(salvo->FullScreen());
    salvo->SetFullScreen(false);
    // Close: the floating active salvo window, not the docked viewer on top.
    salvo->setChkTopSt(false);
    active = salvo;
    top = v1->frameWindow();
    press(2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(gbl_main::SalvoWindows().Count(), 0);
    EXPECT_EQ(gbl_main::CamViewers().Count(), 3);
    // A button without a row, or one for the viewer, does nothing here.
    active = v2;
    press(9);
    press(5);
    EXPECT_EQ(gbl_main::CamViewers().Count(), 3);
    gbl_main::EndProgram();
    delete main;
}

TEST(Desktop, ThePopUpViewerIsReusedForTheKindsConfigured)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    gbl_main::State().configFile = home.dir.filePath("config.ini");
    // Not configured: callers open ordinary viewers.
    EXPECT_EQ(gbl_main::ShowPopupCamViewer(1, 1), -1);
    QFile ini(gbl_main::State().configFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[general]\nvrcamwnd=x#40#50#320#240#0\nvrcamconf=1#0#1\n");
    ini.close();
    EXPECT_EQ(gbl_main::ShowPopupCamViewer(1, 1), -1); // the camera manager's field is 0
    ASSERT_EQ(gbl_main::ShowPopupCamViewer(1, 0), 0);
    frmCamViewerb* popup = gbl_main::PopupViewer();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->outerRect(), QRect(40, 50, 320, 240));
    EXPECT_EQ(gbl_main::CamViewers().Count(), 0); // not one of the collection
    // Visible: the same window shows the next camera.
    ASSERT_EQ(gbl_main::ShowPopupCamViewer(2, 2), 0);
    EXPECT_EQ(gbl_main::PopupViewer(), popup);
    EXPECT_EQ(popup->Cod, 2);
    // A camera that cannot be shown drops it.
    EXPECT_EQ(gbl_main::ShowPopupCamViewer(99, 0), -1);
    EXPECT_EQ(gbl_main::PopupViewer(), nullptr);
    gbl_main::EndProgram();
    delete main;
}

// Every caption of the client and its windows comes from the texts: a
// changed text shows; the start-up errors, read before any texts, are
// covered by the start cases.
TEST(Desktop, CaptionsFollowTheLoadedTexts)
{
    ShellHome home("0");
    const auto marked = [](std::int32_t number) { return QStringLiteral("<%1>").arg(number); };
    const auto title = [](auto* w) {
        const QString text = w->windowTitle();
        delete w;
        return text;
    };
    frmMain* main = nullptr;
    const struct {
        std::int32_t number;
        std::function<QString()> caption;
    } cases[] = {
        {20040, [&] { return main->windowTitle(); }},
        {20040, [] { return mrv::windows::BuildText().section(QStringLiteral("\r\n"), 0, 0); }},
        {917, [&] { return main->button("log")->text(); }},
        {176, [&] { return main->m_FrmCamManager->windowTitle(); }},
        {20001, [&] { return title(new frmCamViewerb); }},
        {20002, [&] { return title(new frmDevViewer); }},
        {20003, [&] { return title(new frmVr); }},
        {20004, [&] { return title(new frmGrpMain); }},
        {502, [&] { return title(new frmMaps); }},
        {917, [&] { return title(new mrv::usrlog::frmUsrLog(gbl_main::Db())); }},
        {20020, [&] { return title(new mrv::usrlog::frmExportLog); }},
        {20022,
         [&] {
             mrv::usrlog::frmExportLog exporter;
             exporter.setFileChooser([] { return QString(); }); // a cancelled choice
             exporter.ExportLog();
             return home.messages.value(home.messages.size() - 1);
         }},
        {20024, // the last row: the alarm console's texts go
         [&] {
             QFile::remove(home.path(QStringLiteral("lang/SarnwickEn.txt")));
             delete new mrv::usrlog::frmUsrLog(gbl_main::Db());
             return home.messages.value(home.messages.size() - 1);
         }},
    };
    QHash<std::int32_t, QString> texts;
    for (const auto& c : cases)
        texts.insert(c.number, marked(c.number));
    home.changeTexts(texts);

    gbl_main::State().databasePath = home.dbPath();
    ASSERT_EQ(gbl_main::OpenDatabase(), 0);
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(gbl_main::Db()), 0);
    gbl_main::State().loginFlag = true; // root's "Log" key
    main = new frmMain;
    for (const auto& c : cases)
        EXPECT_EQ(c.caption(), marked(c.number)) << c.number;
    gbl_main::EndProgram();
    delete main;
}

// The "maps" key opens one map window, on the top map and docked, while no
// map window is open; once the last one has closed it opens one again.
TEST(Desktop, TheMapsKeyOpensOneMapWindowOnTheTopMap)
{
    ShellHome home("0");
    ASSERT_TRUE(mrv::client::maps::InstallDefaultPicture());
    frmMain* main = startMainWindow(home);
    main->tlbMain_ButtonClick("maps");
    ASSERT_EQ(gbl_main::MapWindows().Count(), 1);
    frmMaps* map = gbl_main::MapWindows().Item(1);
    EXPECT_EQ(map->Cod, 0);
    EXPECT_TRUE(map->ChkTopSt());
    EXPECT_EQ(map->picMap->pixmap().size(), QSize(800, 600));
    main->tlbMain_ButtonClick("maps");
    EXPECT_EQ(gbl_main::MapWindows().Count(), 1);
    map->Unload();
    QCoreApplication::processEvents();
    EXPECT_EQ(gbl_main::MapWindows().Count(), 0);
    main->tlbMain_ButtonClick("maps");
    EXPECT_EQ(gbl_main::MapWindows().Count(), 1);
    gbl_main::EndProgram();
    delete main;
}
