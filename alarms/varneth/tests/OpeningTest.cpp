// Opening alarms: one window per alarm, kept on top, logged each time and
// acknowledged once; the windows report their closing.
#include "ViewerFixture.h"

#include "varneth/mdl_Log.h"

#include "devices/frmDevViewer.h"
#include "liveviewer/ViewerOverlays.h"
#include "liveviewer/frmCamViewerb.h"

#include "Falloway/CCamQuery.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

using namespace varnethtest;
using mrv::varneth::frmText;

namespace {

using Opening = ViewerTest;

TEST_F(Opening, TwoDoubleClicksOpenOneWindowLogTwiceAndAcknowledgeOnce)
{
    h.send({logged(-1, "Smoke in the hall", 1)});
    h.take(1);
    auto* main = h.main();
    auto* tile = main->tiles()[0];
    QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_EQ(main->m_FrmCamviewers.size(), 1);
    auto* text = qobject_cast<frmText*>(freeWindow(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(tile->AlarmState(), 2);
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(text->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(text->Text(), QStringLiteral("Smoke in the hall"));
    EXPECT_EQ(text->sensorImage(), 1);
    EXPECT_TRUE(text->imgCloseAlarm->isHidden()); // free-floating: no close-alarm picture
    EXPECT_EQ(NotedSpeech::spoken, QStringList{QStringLiteral("Smoke in the hall")});
    EXPECT_EQ(ackUser(1), QByteArray("root\0\0\0\0", 8));

    // The second double click brings the window up again: no second window,
    // no second speech, no second acknowledgement.
    QFile f(alm());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(125 + 109);
    f.write(QByteArray(16, '\0'));
    f.close();
    QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(main->m_FrmCamviewers.size(), 1);
    EXPECT_EQ(freeWindow(0), text);
    EXPECT_EQ(NotedSpeech::spoken.size(), 1);
    EXPECT_EQ(almBytes().mid(125 + 109, 16), QByteArray(16, '\0'));
    mdl_main::ExitApp();
    EXPECT_EQ(h.home.userLogIds().count(533), 2);
}

TEST_F(Opening, TheUserLogNamesTheAlarmWithItsTimeToTheSecond)
{
    // A locale whose short form of a date and time leaves the seconds out.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    h.send({logged(-1, "Gate\r\nopen", 1)});
    h.take(1);
    auto* tile = h.main()->tiles()[0];
    tile->DateTime = QDateTime(QDate(2026, 12, 19), QTime(18, 11, 3));
    QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(60, 40));
    const QString what = QLatin1Char('\t') + mdl_main::Text(128) + QStringLiteral("\tGate open 12/19/2026 6:11:03");
    QLocale::setDefault(before);
    mdl_main::ExitApp();
    QString entry;
    for (const QString& line : h.home.tool({"userlog", "dump"}).out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("entry=533\t")))
            entry = line;
    EXPECT_TRUE(entry.contains(what)) << entry.toStdString();
    EXPECT_TRUE(entry.endsWith(QStringLiteral("PM"))) << entry.toStdString();
}

TEST_F(Opening, EachKindOfAlarmOpensItsOwnWindow)
{
    const struct {
        std::int32_t id;
        std::uint8_t flags;
        const char* kind;
    } cases[] = {
        {7, 0, "frmCamViewerb"},
        {5, 2, "frmDevViewer"},
        {-1, 2, "frmDevViewer"}, // a device alarm, even with the text alarm's id
        {-1, 0, "frmText"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        h.send({logged(c.id, "Alarm", k, c.flags)});
        h.take(1);
        h.main()->OpenAlarm(k);
        mrv::windows::ShellWindow* w = freeWindow(k);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className() + std::strlen(w->metaObject()->className()) - std::strlen(c.kind),
                     c.kind);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->parentWidget(), nullptr);
        if (auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(w)) {
            EXPECT_FALSE(cam->AlarmCamViewer);
            EXPECT_TRUE(cam->closeAlarmImage()->isHidden());
        }
        if (auto* dev = qobject_cast<mrv::client::frmDevViewer*>(w)) {
            EXPECT_TRUE(dev->imgCloseAlarm->isHidden());
        }
        ++k;
    }
    EXPECT_EQ(h.main()->m_FrmCamviewers.size(), 4);
}

// A camera's window opened before its stream has said its picture's size
// opens at its own small size in its place, not at the camera's configured
// resolution (which the stream may not have, and which would fill the work
// area, black, over the other windows); the stream's size, when it comes,
// fits it.
TEST_F(Opening, ACameraWindowWaitingForItsStreamsSizeOpensSmallInItsPlace)
{
    addCamera(7, QStringLiteral("Gate"));
    h.send({logged(7, "Gate open", 0)});
    h.take(1);
    h.main()->OpenAlarm(0);
    auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(freeWindow(0));
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(cam->imageSize().isEmpty());
    const QSize configured = cam->PictureSize();
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(configured.width(), area.width() / 2) << "the camera's configured resolution is a small one";
    EXPECT_LE(cam->frameGeometry().width(), area.width() / 2) << cam->frameGeometry().width();
    EXPECT_LE(cam->frameGeometry().height(), area.height() / 2) << cam->frameGeometry().height();
    EXPECT_TRUE(area.contains(cam->frameGeometry()));
    // Its size is the console's to change: the stream's size fits it.
    EXPECT_TRUE(cam->atClientSizeGiven());
}

// The console's place for an alarm's window is the window's own at once,
// before the window system reports the move: fitting itself again
// meanwhile (as it does when its frame or its picture's size becomes
// known) goes by that place, and never by where it was shown, exactly over
// the first one.
TEST_F(Opening, AWindowFittedAgainBeforeItsMoveIsReportedStaysInItsPlace)
{
    h.send({logged(-1, "First", 0), logged(-1, "Second", 1)});
    h.take(2);
    h.main()->hide();
    h.main()->OpenAlarm(0);
    QCoreApplication::processEvents();
    mrv::windows::ShellWindow* first = freeWindow(0);
    ASSERT_NE(first, nullptr);
    const QPoint firstAt = first->frameGeometry().topLeft();
    h.main()->OpenAlarm(1);
    mrv::windows::ShellWindow* second = freeWindow(1);
    ASSERT_NE(second, nullptr);
    const QPoint placed = second->frameGeometry().topLeft();
    EXPECT_NE(placed, firstAt);
    second->resizeClient(second->size());
    QCoreApplication::processEvents();
    EXPECT_EQ(second->frameGeometry().topLeft(), placed);
    EXPECT_NE(second->frameGeometry().topLeft(), firstAt);
    EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(second->frameGeometry()));
}

// Alarm windows opened on their own: beside the list window where there is
// room, smaller (keeping their proportions) where there is only some, clear
// of the windows open while there is room, never exactly over one another,
// and always inside the work area.
TEST(FreeViewerPlace, BesideTheListClearOfTheOthersInsideTheWorkArea)
{
    using mrv::varneth::FrmMain;
    constexpr int step = FrmMain::kCascadeStep;
    const QSize viewer(646, 398);
    const struct {
        const char* what;
        QRect work, list;
        QList<QRect> taken;
        QRect expected;
    } cases[] = {
        {"the list at the left: right of it", {0, 0, 1280, 776}, {0, 0, 296, 260}, {}, {296, 0, 646, 398}},
        {"the second one below the first, smaller", {0, 0, 1280, 776}, {0, 0, 296, 260}, {{296, 0, 646, 398}},
         {0, 398, 613, 378}},
        {"a closed first one's place is taken again", {0, 0, 1280, 776}, {0, 0, 296, 260}, {{0, 398, 613, 378}},
         {296, 0, 646, 398}},
        {"no room left: a step over the others", {0, 0, 1280, 776}, {0, 0, 296, 260},
         {{296, 0, 984, 776}, {0, 260, 296, 516}},
         {296 + step, step, 646, 398}},
        {"centred on 1280 x 800: the wider side, smaller", {0, 0, 1280, 776}, {492, 258, 296, 260}, {},
         {788, 0, 492, 303}},
        {"centred on 1024 x 768: below, smaller", {0, 0, 1024, 744}, {364, 242, 296, 260}, {},
         {0, 502, 392, 242}},
        {"centred on 1024 x 768, the second: beside the first", {0, 0, 1024, 744}, {364, 242, 296, 260},
         {{0, 502, 392, 242}}, {392, 502, 392, 242}},
        {"no room worth it: over the list, whole", {0, 0, 1024, 744}, {100, 100, 824, 544}, {}, {0, 0, 646, 398}},
        {"no list shown", {0, 24, 1024, 744}, {}, {}, {0, 24, 646, 398}},
        {"no list shown, the second: below the first, smaller", {0, 24, 1024, 744}, {}, {{0, 24, 646, 398}},
         {0, 422, 561, 346}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect got = FrmMain::FreeViewerPlace(c.work, c.list, viewer, c.taken);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(c.work.contains(got));
        for (const QRect& t : c.taken)
            EXPECT_NE(got.topLeft(), t.topLeft());
    }
    // However many open, each inside the work area and none on another;
    // while there is room, none over another at all.
    QList<QRect> taken;
    for (int i = 0; i < FrmMain::kMaxWindows; ++i) {
        const QRect got = FrmMain::FreeViewerPlace({0, 0, 1024, 744}, {0, 0, 296, 260}, viewer, taken);
        EXPECT_TRUE(QRect(0, 0, 1024, 744).contains(got)) << i;
        for (const QRect& t : taken)
            EXPECT_NE(got.topLeft(), t.topLeft()) << i;
        for (const QRect& t : taken)
            EXPECT_TRUE(i >= 2 || !got.intersects(t)) << i;
        taken << got;
    }
}

TEST(OpeningRemote, TheDeviceViewerGoesThroughTheConsolesRelay)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    h.main()->Timer1()->stop();
    // As a REMOTE item sets it (the database itself stays local here).
    auto& st = mdl_main::State();
    st.RemoteMode = true;
    st.RemoteHost = QStringLiteral("10.0.0.5");
    st.RemotePort = 901;
    st.RemotePassword = QStringLiteral("relay-pw");
    h.home.exec(mrv::brennix::Sql("insert into netzemb (cod, nm, brnd, mdl, ip, port, usr, pwd) values (5, 'Door module', "
                                  "'MOXA', 'ioLogik E1214', '127.0.0.1', 1, 'admin', 'pw')"));
    h.send({alarmMessage(5, "Door", false, -1, 2)});
    h.take(1);
    h.main()->OpenAlarm(0);
    auto* dev = qobject_cast<mrv::client::frmDevViewer*>(
        h.main()->m_FrmCamviewers.window(static_cast<std::int32_t>(h.main()->tiles()[0]->CVHwnd)));
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->windowTitle(), QStringLiteral("Door module"));
    EXPECT_EQ(dev->commandQuery()->Dispatcher(), QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(dev->relay.mode);
    EXPECT_EQ(dev->relay.port, 901);
    EXPECT_EQ(dev->relay.password, QStringLiteral("relay-pw"));
}

TEST_F(Opening, ClosingAFreeWindowTurnsItsTileGreenAndWithDeleteOnCloseRemovesItsAlarm)
{
    for (const bool deleteOnClose : {false, true}) {
        SCOPED_TRACE(deleteOnClose);
        auto* main = h.main();
        while (main->tileCount() > 1 || !main->tiles()[0]->isHidden())
            main->RemoveAlarm(0);
        settings(deleteOnClose ? "0#0#10#0#1#127,113,379,399#1#1" : "0#0#10#0#0#127,113,379,399#1#1");
        const int r = deleteOnClose ? 2 : 0; // records of their own
        h.send({logged(-1, "First", r), logged(-1, "Second", r + 1)});
        h.take(2);
        main->OpenAlarm(0);
        QPointer<mrv::windows::ShellWindow> w = freeWindow(0);
        ASSERT_TRUE(w);
        w->close(); // the operator's close box
        EXPECT_TRUE(main->m_FrmCamviewers.empty());
        if (deleteOnClose) {
            ASSERT_EQ(main->tileCount(), 1);
            EXPECT_EQ(main->tiles()[0]->Description, QStringLiteral("Second"));
            EXPECT_FALSE(main->entries()[0].acknowledged);
            EXPECT_EQ(ackUser(r + 1), QByteArray(8, '\0'));
        } else {
            ASSERT_EQ(main->tileCount(), 2);
            EXPECT_EQ(main->tiles()[0]->AlarmState(), 4);
        }
        // The text window's second report, as it goes, changes nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
        EXPECT_EQ(main->tileCount(), deleteOnClose ? 1 : 2);
        if (!deleteOnClose) {
            EXPECT_EQ(main->tiles()[0]->AlarmState(), 4);
            // Opened again, it gets a new window.
            main->OpenAlarm(0);
            EXPECT_EQ(main->tiles()[0]->AlarmState(), 2);
            EXPECT_NE(freeWindow(0), nullptr);
            freeWindow(0)->Unload();
        }
    }
}

TEST_F(Opening, AHiddenConsoleOpensANewAlarmAtOnceAndLetsItsSoundRunOn)
{
    mdl_main::State().SoundDevice = true; // as if the machine had one
    h.main()->hide();
    h.send({logged(-1, "Gate forced", 0)});
    h.take(1);
    EXPECT_EQ(h.main()->m_FrmCamviewers.size(), 1);
    EXPECT_EQ(h.main()->tiles()[0]->AlarmState(), 2);
    EXPECT_TRUE(h.main()->tmrSound()->isActive()); // stops it 10 s later
}

// Hidden, the console opens every new alarm at once: past its bound of
// windows the oldest one closes (logged) before a new one opens.
TEST_F(Opening, AHiddenConsoleKeepsItsWindowsWithinTheirBound)
{
    using mrv::varneth::FrmMain;
    h.main()->hide();
    QList<QByteArray> alarms;
    for (int i = 0; i < FrmMain::kMaxWindows + 2; ++i)
        alarms << logged(-1, "Text alarm " + QByteArray::number(i), i);
    h.send(alarms);
    h.take(static_cast<std::size_t>(alarms.size()));
    EXPECT_EQ(h.main()->m_FrmCamviewers.size(), FrmMain::kMaxWindows);
    // The newest alarm's window is open.
    EXPECT_TRUE(h.main()->m_FrmCamviewers.window(static_cast<std::int32_t>(h.main()->tiles().back()->CVHwnd)));
    QFile log(mrv::varneth::mdl_Log::LogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("the oldest alarm window was closed"), 2);
}

TEST(TextWindow, SensorPicturesStretchAndTheCloseAlarmPicture)
{
    mrv::desktoptest::ensureApp();
    const struct {
        int sensor;
        int image; // 0: none
    } cases[] = {{0, 1},   {5, 4},   {9, 5},  {10, 6},  {11, 7},  {12, 3}, {75, 3}, {55, 13}, {95, 12},
                 {100, 14}, {101, 15}, {102, 11}, {13, 0}, {49, 0}, {80, 0}, {103, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        frmText w;
        w.SetImages(mrv::varneth::FrmMain::ImgList());
        w.setSensor(static_cast<std::uint8_t>(c.sensor));
        EXPECT_EQ(w.sensorImage(), c.image);
        EXPECT_EQ(w.Img->pixmap().isNull(), c.image == 0);
    }
    frmText w;
    w.setText(QStringLiteral("A long alarm text that wraps over a few lines of the window's label, "
                             "so that the window grows to hold it"));
    w.Stretch();
    EXPECT_GT(w.lblText->height(), 40);
    EXPECT_EQ(w.height(), w.lblText->height() + 20);
    int closes = 0, reports = 0;
    w.closeAlarmViewer = [&](std::int32_t hwnd) {
        EXPECT_EQ(hwnd, w.hwnd());
        ++closes;
    };
    w.closingViewer = [&](std::int32_t, std::int32_t) { ++reports; };
    QTest::mouseClick(w.imgCloseAlarm, Qt::LeftButton);
    EXPECT_EQ(closes, 0); // only a group viewer asks
    w.setAlarmCamViewer(true);
    w.show();
    EXPECT_FALSE(w.imgCloseAlarm->isHidden());
    EXPECT_EQ(w.imgCloseAlarm->geometry().topRight(), QPoint(w.width() - 1, 0));
    QTest::mouseClick(w.imgCloseAlarm, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    w.close();
    EXPECT_EQ(reports, 0); // a group viewer reports no closing
}

TEST(Speech, EspeakReadsTheTextFromItsInputNeverAsOptions)
{
    mrv::desktoptest::ensureApp();
    QTemporaryDir dir;
    mrv::varneth::EspeakSpeech s;
    s.waveFile = dir.filePath(QStringLiteral("said.wav"));
    const QString evil = dir.filePath(QStringLiteral("evil.wav"));
    s.Speak(QStringLiteral("-w ") + evil + QStringLiteral(" Fire in the hall"));
    ASSERT_NE(s.process(), nullptr);
    ASSERT_TRUE(s.process()->waitForFinished(120000));
    EXPECT_EQ(s.process()->exitCode(), 0);
    QFile wav(s.waveFile);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    EXPECT_GT(bytes.size(), 44 + 8000); // a header and some speech
    EXPECT_FALSE(QFile::exists(evil));
}

} // namespace

namespace {

TEST_F(Opening, ARefreshedAlarmShowsItsNewTextInItsCamerasOpenViewer)
{
    h.send({logged(7, "Door forced", 0, 0, 0, true)});
    h.take(1);
    h.main()->OpenAlarm(0);
    auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(freeWindow(0));
    ASSERT_NE(cam, nullptr);
    cam->Cod = 7; // as the camera's record would give it
    EXPECT_EQ(cam->overlays().count(), 1);
    h.send({logged(7, "Door forced again", 1, 0, 0, true)});
    h.take(1);
    ASSERT_EQ(h.main()->tileCount(), 1);
    // The old text gives way to the new one.
    EXPECT_EQ(cam->overlays().count(), 1);
    EXPECT_TRUE(cam->overlays().props().contains("Door forced again"));
}

} // namespace
