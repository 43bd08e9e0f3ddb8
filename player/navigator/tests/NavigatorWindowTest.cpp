// The navigator window offscreen: binding a recording of the database, the
// cells and their zoom by mouse and keys, the hand-over to the player and
// back, the marks menu, the export command's right and both exports with
// their dialogs answered by a scripted prompter.
#include "AviTestHome.h"
#include "desktoptest/MenuChoice.h"

#include "navigator/CompressionOptionsDialog.h"
#include "navigator/MosaicPicture.h"
#include "navigator/NavigatorPrompter.h"
#include "navigator/frmmosaico.h"

#include "browser/frmMosaicPlayer.h"
#include "browser/frmrecdesc.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"
#include "playback/PlaybackWindows.h"
#include "playback/frmVideoPlayer.h"
#include "smartsearch/frmSmartSearch.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace mrv::navigator::test {
namespace {

using mrv::avi::test::AviHome;
using mrv::desktoptest::spinUntil;
namespace session = mrv::player::session;

// Save dialogs and compression options answered as told, what was asked kept.
class ScriptedPrompter : public NavigatorPrompter {
public:
    ScriptedPrompter() { setPrompter(this); }
    ~ScriptedPrompter() override { setPrompter(nullptr); }
    QString SaveFileName(QWidget*, const QString&, const QString& filter, const QString& folder,
                         const QString& name) override
    {
        filters << filter;
        folders << folder;
        proposed << name;
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    bool ChooseCompression(QWidget*, mrv::avi::CompressionOptions& options) override
    {
        ++compressionAsked;
        if (!chooseCompression)
            return false;
        options = compression;
        return true;
    }
    QStringList paths; // answers in turn; none left: cancelled
    QStringList filters, folders, proposed;
    bool chooseCompression = true;
    mrv::avi::CompressionOptions compression;
    int compressionAsked = 0;
};

class NavigatorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mrv::avi::test::haveReaders())
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        home = std::make_unique<AviHome>();
        session::Db().CloseDB();
        ASSERT_TRUE(home->openConnection(session::Db()));
        mrv::brennix::CGlobal::setGlobalVersion(70);
        EXPECT_TRUE(home->openUserLog());
        home->exec("insert into ref (cod,nm,brnd,mdl,imageproc) values (1,'Gate','AXIS','M1011','')");
        mrv::login::g_UserName = QStringLiteral("root");
        session::hooks().hasMainWindow = [] { return true; };
        RegisterNavigatorWindow();
        frmmosaico::setScreenSizeSource([] { return QSize(4000, 3000); });
    }
    void TearDown() override
    {
        if (!home)
            return;
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const auto& w : windows)
            delete w.data();
        frmmosaico::setScreenSizeSource({});
        mrv::player::setPlaybackWindowMaker(mrv::player::frmPlayerWindow::Kind::Mosaic, nullptr);
        mrv::player::setPlaybackWindowMaker(mrv::player::frmPlayerWindow::Kind::SmartSearch, nullptr);
        session::hooks() = {};
        session::Db().CloseDB();
        mrv::userlog::gbl_funcs::CloseUserLog();
        home.reset();
    }

    // recs row `id` of camera 1 for the recording at `base`.
    void addRow(int id, const QString& base, const QString& extra = {}) const
    {
        home->exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,frames,\"file\",nmx,wm,"
                                     "cadtime) values (?,1,0,46000,46001,0,?,'P',1,-46010.5)")
                   << id << base + ".dsc");
        if (!extra.isEmpty())
            home->exec(mrv::brennix::Sql(extra));
    }
    // A navigator bound to row `id`, shown; null when the binding failed.
    frmmosaico* open(int id) const
    {
        mrv::player::PlaybackWindow* w = mrv::player::NewPlaybackWindow(mrv::player::frmPlayerWindow::Kind::Mosaic);
        auto* nav = dynamic_cast<frmmosaico*>(w);
        EXPECT_NE(nav, nullptr);
        QPointer<QWidget> alive(nav);
        if (!w->LoadRecording(id)) {
            delete alive.data();
            return nullptr;
        }
        nav->show();
        return nav;
    }
    // Whether every user-log entry of the events `ids` reads whole in the
    // viewer (a place in its text for each part written).
    void expectEntriesShow(const QList<int>& ids) const
    {
        int seen = 0;
        for (const QString& line : home->tool({"userlog", "dump"}).out.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            for (int id : ids)
                if (f.size() >= 4 && f[0] == QStringLiteral("entry=%1").arg(id)) {
                    ++seen;
                    EXPECT_TRUE(mrv::desktoptest::userLogEntryShows(QString::number(id) + QLatin1Char(' ') +
                                                                    f.mid(4).join(QLatin1Char('\t'))));
                }
        }
        EXPECT_GE(seen, ids.size());
    }
    static QPoint cellCentre(const frmmosaico& w, int k) { return w.model()->grid().image(k).center(); }

    // Runs `open`, which shows one of the window's menus, and chooses the
    // item with key `choice` there (none: closes it); the captions shown.
    static QStringList chooseFromMenu(frmmosaico& w, const std::function<void()>& open, const QString& choice)
    {
        return mrv::desktoptest::ChooseFromMenu(
            &w, [&w] { return w.m_PUM->shownMenu(); }, open,
            [&](QAction* a) { return w.m_PUM->ItemKey(a->data().toInt()) == choice; });
    }
    // The marks menu of a right-pressed cell k.
    static QStringList cellMenu(frmmosaico& w, int k, const QString& choice)
    {
        return chooseFromMenu(
            w, [&] { QTest::mousePress(w.picMosaic, Qt::RightButton, {}, cellCentre(w, k)); }, choice);
    }
    // The export command, choosing the export menu's item `choice`.
    static void exportWith(frmmosaico& w, const QString& choice)
    {
        chooseFromMenu(w, [&] { w.ExportToAvi(); }, choice);
    }

    std::unique_ptr<AviHome> home;
};

// 301 frames in 150 cells show every second frame; a double click zooms to
// the next cell's frame, Enter on a cell whose neighbour is the next frame
// does nothing, arrow keys stop at the grid's edges, Back returns.
TEST_F(NavigatorWindow, CellsZoomAndKeys)
{
    const QString base = home->record("n", home->clip("c.h264", "h264", 10, 30.1), "h264", 10);
    addRow(7, base);
    frmmosaico* w = open(7);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), mrv::lang::mdl_ml::GetTextOrEnglish(427));
    EXPECT_TRUE(w->key("navigator")->isChecked());
    const auto& cells = w->model()->Cells();
    ASSERT_EQ(cells.size(), 150u);
    for (int k : {0, 1, 77, 149}) {
        EXPECT_TRUE(cells[static_cast<std::size_t>(k)].visible) << k;
        EXPECT_EQ(cells[static_cast<std::size_t>(k)].frame, 1 + 2 * k);
    }
    EXPECT_EQ(w->model()->SelectedCell(), 0);
    EXPECT_EQ(w->m_CameraName, QStringLiteral("Gate"));
    EXPECT_EQ(w->m_FileName, QStringLiteral("n.dsc"));
    EXPECT_FALSE(w->m_HasAudio);
    EXPECT_TRUE(w->WatermarkOn);
    EXPECT_FALSE(w->CadTimeText.isEmpty());
    EXPECT_TRUE(w->isEnabled());
    // The panel at the left edge under the toolbar, the cells right of it;
    // its player follows the selected cell.
    mrv::player::frmrecdesc* desc = w->m_frmdesc;
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->geometry().topLeft(), QPoint(0, w->tlbPlayMode->height()));
    EXPECT_GE(w->model()->grid().image(0).left(), desc->width());
    EXPECT_EQ(desc->CameraName(), QStringLiteral("Gate"));
    EXPECT_EQ(desc->RecDSC(), w->recording());
    EXPECT_FALSE(desc->button("back")->isEnabled());
    QTest::mouseClick(w->picMosaic, Qt::LeftButton, {}, cellCentre(*w, 20));
    EXPECT_EQ(w->model()->SelectedCell(), 20);
    ASSERT_TRUE(spinUntil([&] { return desc->m_RecVideoPlayer->CurrentFrame() == 41; }, 10000))
        << desc->m_RecVideoPlayer->CurrentFrame();
    // The window's time and master role are its player's.
    std::int32_t size = 0;
    std::int64_t utc = 0;
    w->recording()->GetImageDataUTC(100, size, utc);
    w->GoToDateUTC(utc);
    EXPECT_EQ(desc->m_RecVideoPlayer->CurrentFrame(), 100);
    EXPECT_FALSE(w->property("SyncMaster").toBool());
    w->setProperty("SyncMaster", true);
    EXPECT_TRUE(desc->m_RecVideoPlayer->SyncMaster());
    EXPECT_TRUE(w->property("SyncMaster").toBool());
    EXPECT_FALSE(w->property("Synched").toBool());
    w->setProperty("SyncMaster", false);
    // The panel's keys set the marks from the selected cell.
    desc->button("ini")->trigger();
    EXPECT_EQ(w->model()->AviIniFrame(), 41);
    w->CancelAviMarks();
    w->SelectCell(0);

    // Cell 3 (frame 7) stands up to frame 9.
    QTest::mouseDClick(w->picMosaic, Qt::LeftButton, {}, cellCentre(*w, 3));
    EXPECT_EQ(w->model()->Level(), (LevelHistory::Level{7, 9}));
    EXPECT_EQ(w->model()->Cells()[2].frame, 9);
    EXPECT_FALSE(w->model()->Cells()[3].visible);
    EXPECT_TRUE(w->model()->BackEnabled());
    EXPECT_TRUE(desc->button("back")->isEnabled());
    // Frames 7 and 8 stand next to each other: nothing to zoom into.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(w->model()->Level(), (LevelHistory::Level{7, 9}));
    // The arrows stop at hidden cells and at the grid's edge.
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(w->model()->SelectedCell(), 0);
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(w->model()->SelectedCell(), 2);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(w->model()->SelectedCell(), 2);
    desc->button("back")->trigger();
    EXPECT_EQ(w->model()->Level(), (LevelHistory::Level{1, 301}));
    EXPECT_FALSE(w->model()->BackEnabled());
    EXPECT_FALSE(desc->button("back")->isEnabled());
    // Down moves a row of 15 cells, Enter zooms the selected cell.
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(w->model()->SelectedCell(), 15);
    QTest::keyClick(w, Qt::Key_Enter);
    EXPECT_EQ(w->model()->Level(), (LevelHistory::Level{31, 33}));
    desc->button("home")->trigger();
    EXPECT_EQ(w->model()->Level(), (LevelHistory::Level{1, 301}));
    EXPECT_TRUE(desc->button("back")->isEnabled());

    QPointer<frmmosaico> alive(w);
    w->close();
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 10000));
    const QList<int> ids = home->userLogIds();
    EXPECT_EQ(ids.count(5009), 1);
    EXPECT_EQ(ids.count(5011), 2);
    EXPECT_EQ(ids.count(5010), 1);
    expectEntriesShow({5009, 5010, 5011});
}

// A missing row and a recording without files say 1028 and leave no window.
TEST_F(NavigatorWindow, UnreadableRecordingClosesTheWindow)
{
    addRow(3, home->path("rec/none"));
    for (int id : {2, 3}) {
        home->boxes.messages.clear();
        EXPECT_EQ(open(id), nullptr) << id;
        ASSERT_EQ(home->boxes.messages.size(), 1);
        EXPECT_EQ(home->boxes.messages[0], mrv::lang::mdl_ml::GetTextOrEnglish(1028));
    }
    EXPECT_TRUE(spinUntil(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<frmmosaico*>(w))
                    return false;
            return true;
        },
        10000));
}

// A recording handed over without frames closes the navigator without a
// box; the user log still has its opening and its closing.
TEST_F(NavigatorWindow, HandedOverRecordingWithoutFramesClosesQuietly)
{
    addRow(5, home->path("rec/empty"));
    auto* w = new frmmosaico;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmmosaico> alive(w);
    w->setRecID(5);
    w->setRecDSC(std::make_unique<mrv::brennix::CRecording>());
    EXPECT_TRUE(home->boxes.messages.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 10000));
    const QList<int> ids = home->userLogIds();
    EXPECT_EQ(ids.count(5009), 1);
    EXPECT_EQ(ids.count(5010), 1);
}

// A frame that can no longer be read abandons the level: a box says so,
// the cells are cleared and the window is usable again.
TEST_F(NavigatorWindow, UnreadableFrameClearsTheLevel)
{
    const QString base = home->record("u", home->clip("u.h264", "h264", 10, 3), "h264", 10);
    addRow(8, base);
    frmmosaico* w = open(8);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->model()->Cells()[20].visible);
    QFile(base + ".dat").resize(64);
    home->boxes.messages.clear();
    w->Home();
    ASSERT_EQ(home->boxes.messages.size(), 1);
    EXPECT_EQ(home->boxes.messages[0], mrv::lang::mdl_ml::GetTextOrEnglish(26104).arg(1));
    for (const auto& c : w->model()->Cells())
        EXPECT_FALSE(c.visible);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->picMosaic->isVisible());
}

TEST(NavigatorExpiry, TextOfTheExpiryColumn)
{
    mrv::desktoptest::ensureApp();
    EXPECT_EQ(frmmosaico::ExpiryText(QVariant()), QString());
    EXPECT_EQ(frmmosaico::ExpiryText(QVariant(0.0)), QString());
    const QString positive = frmmosaico::ExpiryText(QVariant(46010.5));
    EXPECT_TRUE(positive.endsWith(QStringLiteral("12:00:00"))) << positive.toStdString();
    // A negative value is a UTC time stored negated, shown in local time.
    const QString utc = frmmosaico::ExpiryText(QVariant(-46010.5));
    EXPECT_FALSE(utc.isEmpty());
    EXPECT_EQ(utc, frmmosaico::ExpiryText(QVariant(mrv::brennix::modTimeZones::UTCToLocal(46010.5))));
}

// Navigator -> player -> navigator: one recording object handed on, open
// all along; the navigator's own key changes nothing.
TEST_F(NavigatorWindow, PlayModesHandTheRecordingOn)
{
    const QString base = home->record("p", home->clip("p.mjpg", "mjpeg", 10, 3), "jpeg", 10);
    addRow(4, base);
    frmmosaico* w = open(4);
    ASSERT_NE(w, nullptr);
    mrv::brennix::CRecording* rec = w->recording();
    w->key("navigator")->trigger();
    EXPECT_EQ(w->recording(), rec);
    EXPECT_TRUE(w->key("navigator")->isChecked());

    QPointer<frmmosaico> first(w);
    w->key("player")->trigger();
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }, 10000));
    mrv::player::frmVideoPlayer* player = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<mrv::player::frmVideoPlayer*>(top); p && p->isVisible())
            player = p;
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->recording(), rec);
    EXPECT_EQ(rec->TotalFrames(), 30);
    EXPECT_EQ(player->RecID(), 4);

    QPointer<mrv::player::frmVideoPlayer> playerAlive(player);
    player->key("navigator")->trigger();
    ASSERT_TRUE(spinUntil([&] { return playerAlive.isNull() || !playerAlive->isVisible(); }, 10000));
    frmmosaico* again = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<frmmosaico*>(top); n && n->isVisible())
            again = n;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->recording(), rec);
    EXPECT_EQ(again->RecID, 4);
    EXPECT_EQ(rec->TotalFrames(), 30);
    EXPECT_EQ(again->model()->Cells()[29].frame, 30);

    // To the smart search and back, the same recording all along.
    mrv::smartsearch::RegisterSmartSearchWindow();
    QPointer<frmmosaico> second(again);
    again->key("smartsearch")->trigger();
    ASSERT_TRUE(spinUntil([&] { return second.isNull(); }, 10000));
    mrv::smartsearch::frmSmartSearch* search = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<mrv::smartsearch::frmSmartSearch*>(top); p && p->isVisible())
            search = p;
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->recording(), rec);
    QPointer<mrv::smartsearch::frmSmartSearch> searchAlive(search);
    search->key("navigator")->trigger();
    ASSERT_TRUE(spinUntil([&] { return searchAlive.isNull() || !searchAlive->isVisible(); }, 10000));
    again = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<frmmosaico*>(top); n && n->isVisible())
            again = n;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->recording(), rec);
    EXPECT_EQ(rec->TotalFrames(), 30);

    // Without a main window the navigator is the program: a switch to the
    // player does not end it, its closing does.
    int exits = 0;
    session::hooks().hasMainWindow = [] { return false; };
    session::hooks().exitApp = [&exits] { ++exits; };
    QPointer<frmmosaico> last(again);
    again->key("player")->trigger();
    ASSERT_TRUE(spinUntil([&] { return last.isNull(); }, 10000));
    EXPECT_EQ(exits, 0);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<mrv::player::frmVideoPlayer*>(top); p && p->isVisible())
            player = p;
    ASSERT_EQ(player->recording(), rec);
    player->key("navigator")->trigger();
    again = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<frmmosaico*>(top); n && n->isVisible())
            again = n;
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->windowFlags() & Qt::WindowStaysOnTopHint);
    again->close();
    EXPECT_EQ(exits, 1);
}

// The marks menu of a cell, the export command's right, and the export as
// recorded with the events as subtitles; an existing file is replaced only
// when the user says so, a cancelled dialog writes nothing.
TEST_F(NavigatorWindow, MarksMenuAndTheExportAsRecorded)
{
    home->ffmpeg({"-f", "s16le", "-ar", "8000", "-ac", "1", "-i", home->tone("t.s16", 4), "-f", "mulaw", home->path("t.ul")});
    const QString base = home->record("e", home->clip("e.mjpg", "mjpeg", 10, 4), "jpeg", 10,
                                      {"--audio", home->path("t.ul"), "--audio-word", "0", "--text", "1500=Gate opened"});
    addRow(5, base);
    frmmosaico* w = open(5);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->events().EventCount(), 1);
    // Opened from the list, the window still finds the sound for its exports.
    EXPECT_TRUE(w->m_HasAudio);
    const QStringList shown = cellMenu(*w, 4, QStringLiteral("ExpInit"));
    EXPECT_EQ(shown, (QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(273), mrv::lang::mdl_ml::GetTextOrEnglish(274),
                                  mrv::lang::mdl_ml::GetTextOrEnglish(275)}));
    EXPECT_EQ(w->model()->SelectedCell(), 4);
    EXPECT_EQ(w->model()->AviIniFrame(), 5);
    EXPECT_EQ(w->model()->AviFinFrame(), 5);
    cellMenu(*w, 30, QStringLiteral("ExpEnd"));
    EXPECT_EQ(w->model()->AviFinFrame(), 31);

    // Another user without the export right on the recording is refused.
    mrv::login::g_UserName = QStringLiteral("ana");
    session::hooks().recordingPrivileges = [](std::int32_t) { return std::optional<std::int32_t>(0x20000000); };
    ScriptedPrompter prompter;
    w->ExportToAvi();
    ASSERT_EQ(home->boxes.messages.size(), 1);
    EXPECT_EQ(home->boxes.messages[0], mrv::lang::mdl_ml::GetTextOrEnglish(1113));
    EXPECT_TRUE(prompter.filters.isEmpty());
    session::hooks().recordingPrivileges = [](std::int32_t) { return std::optional<std::int32_t>(0x80000); };

    // A cancelled save dialog writes and says nothing. The first export
    // of the run starts in the user's videos or home, never in the
    // program's folder.
    exportWith(*w, QStringLiteral("ExpNoRecod"));
    EXPECT_EQ(prompter.filters, QStringList{QStringLiteral("Video for windows (AVI)|*.AVI")});
    EXPECT_EQ(home->boxes.shown.size(), 1);
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    ASSERT_EQ(prompter.folders.size(), 1);
    EXPECT_EQ(prompter.folders[0], QFileInfo(videos).isDir() ? videos : QDir::homePath());

    // An existing file: No asks again, Yes replaces it once it is complete.
    const QString out = home->path("span.avi");
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    prompter.paths = {out};
    home->boxes.answer = QMessageBox::No;
    exportWith(*w, QStringLiteral("ExpNoRecod"));
    EXPECT_EQ(QFileInfo(out).size(), 3);
    EXPECT_EQ(prompter.proposed.last(), QStringLiteral("span.avi"));
    home->boxes.answer = QMessageBox::Yes;
    prompter.paths = {out};
    exportWith(*w, QStringLiteral("ExpNoRecod"));
    EXPECT_TRUE(home->boxes.questions.contains(mrv::lang::mdl_ml::GetTextOrEnglish(26101)));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(home->probe(out, "codec_name"), (QStringList{"mjpeg", "pcm_mulaw", "subrip"}));
    EXPECT_EQ(home->decodeErrors(out), QString());
    // Nothing of the export's stays beside its name.
    EXPECT_EQ(QFileInfo(out).dir().entryList({QLatin1Char('.') + QFileInfo(out).fileName() + QStringLiteral(".*")},
                                             QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(home->boxes.messages.size(), 1);

    // A name typed without an extension, as an operator types it, takes
    // the type's.
    prompter.paths = {home->path("exp1")};
    exportWith(*w, QStringLiteral("ExpNoRecod"));
    EXPECT_FALSE(QFileInfo::exists(home->path("exp1")));
    EXPECT_EQ(home->probe(home->path("exp1.AVI"), "codec_name"), (QStringList{"mjpeg", "pcm_mulaw", "subrip"}));

    // A folder that does not exist: the failure is told, nothing is left.
    // The dialog opens where the last export went.
    prompter.paths = {home->path("nowhere/span.avi")};
    exportWith(*w, QStringLiteral("ExpNoRecod"));
    ASSERT_EQ(home->boxes.messages.size(), 2);
    EXPECT_TRUE(home->boxes.messages[1].contains(home->path("nowhere/span.avi"))) << home->boxes.messages[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(home->path("nowhere")));
    EXPECT_EQ(prompter.folders.last(), QFileInfo(out).absolutePath());

    // Clearing the marks: the command then does nothing.
    cellMenu(*w, 2, QStringLiteral("ExpCancel"));
    EXPECT_EQ(w->model()->AviIniFrame(), 0);
    const int asked = static_cast<int>(prompter.filters.size());
    w->ExportToAvi();
    EXPECT_EQ(prompter.filters.size(), asked);
    EXPECT_EQ(home->userLogIds().count(1113), 1);
}

// The re-encoded export: the options chosen give the file's codec, and the
// user log names the file and the span; cancelled options write nothing.
TEST_F(NavigatorWindow, ReencodedExport)
{
    const QString base = home->record("r", home->clip("r.h264", "h264", 10, 3), "h264", 10);
    addRow(6, base);
    frmmosaico* w = open(6);
    ASSERT_NE(w, nullptr);
    w->SelectCell(12);
    w->AviIni();
    w->SelectCell(25);
    w->AviFin();
    ScriptedPrompter prompter;
    const QString out = home->path("recoded.avi");
    prompter.paths = {out};
    prompter.chooseCompression = false;
    // Only a key's part before "#" chooses its command.
    w->m_PUM->LoadMenu(QStringLiteral("EXPORTINI"));
    w->ExportMenuCommand(w->m_PUM->AddItem("x", {}, 0, 0, 3, false, true, QStringLiteral("ExpRecod#kf=5")));
    EXPECT_EQ(prompter.compressionAsked, 1);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(home->boxes.shown.isEmpty());

    prompter.chooseCompression = true;
    prompter.compression.codec = mrv::avi::CompressionOptions::Codec::H264;
    prompter.compression.keyFrameInterval = 5;
    prompter.paths = {out};
    exportWith(*w, QStringLiteral("ExpRecod"));
    EXPECT_EQ(prompter.proposed.last(), QStringLiteral("recoded.avi"));
    EXPECT_EQ(home->probe(out, "codec_name"), QStringList{"h264"});
    EXPECT_EQ(home->decodeErrors(out), QString());
    // The marks stay where they were set.
    EXPECT_EQ(w->model()->AviIniFrame(), 13);
    EXPECT_TRUE(home->boxes.shown.isEmpty()) << home->boxes.shown.join('|').toStdString();
    EXPECT_EQ(home->userLogIds().count(5012), 1);
    expectEntriesShow({5012});
}

TEST(CompressionOptions, DialogRoundTrip)
{
    mrv::desktoptest::ensureApp();
    CompressionOptionsDialog d;
    mrv::avi::CompressionOptions o;
    EXPECT_EQ(d.options().keyFrameInterval, 0);
    EXPECT_EQ(d.options().kbps, 0);
    EXPECT_FALSE(d.txtDataRate->isEnabled());
    o.codec = mrv::avi::CompressionOptions::Codec::Ffv1;
    o.keyFrameInterval = 12;
    o.kbps = 800;
    d.setOptions(o);
    EXPECT_TRUE(d.txtDataRate->isEnabled());
    const auto back = d.options();
    EXPECT_EQ(back.codec, o.codec);
    EXPECT_EQ(back.keyFrameInterval, 12);
    EXPECT_EQ(back.kbps, 800);
    d.chkKeyFrames->setChecked(false);
    EXPECT_EQ(d.options().keyFrameInterval, 0);
}

} // namespace
} // namespace mrv::navigator::test
