// Removing alarms that have windows: the windows go with them, and the
// console's own closing takes its alarms as nobody's ("AUTO"); those
// nobody attended come back at the next start.
#include "ViewerFixture.h"

#include "mrvclient/PopupMenu.h"

#include <QSystemTrayIcon>

using namespace varnethtest;

namespace {

using RemovalViewers = ViewerTest;

TEST_F(RemovalViewers, TheCloseImageOfATileClosesItsWindowAndLeavesTheNextAlarmAlone)
{
    auto* main = h.main();
    ASSERT_TRUE(main->config().deleteOnClose);
    h.send({logged(-1, "Gate", 0), logged(-1, "Door", 1)});
    h.take(2);
    main->OpenAlarm(0);
    QPointer<mrv::windows::ShellWindow> w = freeWindow(0);
    ASSERT_TRUE(w);
    main->show();
    QTest::mouseClick(main->tiles()[0], Qt::LeftButton, {}, main->tiles()[0]->okRect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(main->m_FrmCamviewers.empty());
    ASSERT_EQ(main->tileCount(), 1);
    EXPECT_EQ(main->tiles()[0]->Description, QStringLiteral("Door"));
    EXPECT_EQ(main->tiles()[0]->AlarmState(), 1);
    EXPECT_EQ(ackUser(1), QByteArray(8, '\0'));
    mdl_main::ExitApp();
    EXPECT_EQ(h.home.userLogIds().count(534), 1);
}

TEST_F(RemovalViewers, ClosingTheConsoleWithDeleteOnCloseAcknowledgesItsOpenAlarmsAsAuto)
{
    auto* main = h.main();
    ASSERT_TRUE(main->config().deleteOnClose);
    h.send({logged(-1, "Gate", 0), logged(7, "Door", 1), logged(-1, "Hall", 2)});
    h.take(3);
    // The operator opened two of them; the third has no window.
    main->OpenAlarm(0);
    main->OpenAlarm(1);
    // Their acknowledgements are cleared to see who acknowledges at closing.
    QFile f(alm());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (int r : {0, 1}) {
        f.seek(r * 125 + 109);
        f.write(QByteArray(16, '\0'));
    }
    f.close();
    for (auto& e : const_cast<std::vector<mrv::varneth::AlarmEntry>&>(main->entries()))
        e.acknowledged = false;
    QPointer<mrv::varneth::FrmMain> alive = main;
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(ackUser(0), QByteArray("AUTO\0\0\0\0", 8));
    EXPECT_EQ(ackUser(1), QByteArray("AUTO\0\0\0\0", 8));
    EXPECT_EQ(ackUser(2), QByteArray(8, '\0')); // no window: it stays for the next console
}

TEST_F(RemovalViewers, CloseInTheTrayMenuTakesTheOpenAlarmsWithItsWindowsAndKeepsThePlace)
{
    auto* main = h.main();
    ASSERT_TRUE(main->config().deleteOnClose);
    addCamera(7, QStringLiteral("Gate"));
    h.send({logged(7, "Door", 0), logged(-1, "Hall", 1), logged(-1, "Yard", 2)});
    h.take(3);
    // Two free-floating windows: a camera viewer and a text window.
    main->OpenAlarm(0);
    main->OpenAlarm(1);
    ASSERT_EQ(main->m_FrmCamviewers.size(), 2);
    QPointer<mrv::windows::ShellWindow> camera = freeWindow(0), text = freeWindow(1);
    ASSERT_TRUE(camera && text);
    const QByteArray opened = almBytes();
    EXPECT_EQ(ackUser(0), QByteArray("root\0\0\0\0", 8));
    EXPECT_EQ(ackUser(1), QByteArray("root\0\0\0\0", 8));
    main->move(60, 70);
    const QRect place = main->frameGeometry();
    QSystemTrayIcon* tray = main->trayIcon();
    QPointer<mrv::varneth::FrmMain> alive = main;

    main->RunMenuCommand(main->menu()->FindItem(QStringLiteral("Close")));
    EXPECT_FALSE(tray->isVisible());
    // Their alarms went with them; the one without a window stays to the end.
    ASSERT_TRUE(alive);
    ASSERT_EQ(main->tileCount(), 1);
    EXPECT_EQ(main->tiles()[0]->Description, QStringLiteral("Yard"));
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull() && camera.isNull() && text.isNull();
    }));
    // Opened, they were acknowledged then: their removal writes no second
    // acknowledgement, and the alarm without a window keeps none.
    EXPECT_EQ(almBytes(), opened);
    EXPECT_EQ(ackUser(2), QByteArray(8, '\0'));
    const QStringList rows = h.home.rows("select val from prms where nm='alrmclnt'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().split(QLatin1Char('#')).value(5), QStringLiteral("%1,%2,%3,%4")
                                                                 .arg(place.left())
                                                                 .arg(place.top())
                                                                 .arg(place.left() + place.width())
                                                                 .arg(place.top() + place.height()));
    mdl_main::ExitApp();
    const auto ids = h.home.userLogIds();
    EXPECT_EQ(ids.count(533), 2);
    EXPECT_EQ(ids.count(534), 0); // nobody pressed a close image
}

// A clean end (a log-off) in list or in group mode: every alarm nobody
// attended, whether waiting for its tile, standing on the list unopened or
// given a cell after it had waited, comes back at the next start once,
// marked; an alarm opened, removed or shown in a cell as it came does not.
TEST_F(RemovalViewers, AClosingKeepsForTheNextStartEachAlarmNobodyAttendedAndNoOther)
{
    const struct {
        const char* name;
        const char* settings;
        // What the operator does once four of the five alarms stand as tiles.
        void (*attend)(mrv::varneth::FrmMain&);
        std::vector<int> back; // the alarms (their records) that come back
    } cases[] = {
        {"list mode", kListMode,
         [](mrv::varneth::FrmMain& m) {
             m.OpenAlarm(1);
             m.RemoveAlarm(2);
         },
         {0, 3, 4}},
        // One cell: alarm 0 is shown in it as it comes; its removal gives
        // the cell to alarm 1, which had waited on the list.
        {"group mode", "0#0#10#0#1#127,113,379,399#2#91",
         [](mrv::varneth::FrmMain& m) {
             m.RemoveAlarm(0);
             ASSERT_NE(m.tiles()[0]->CVHwndB, 0);
             m.OpenAlarm(2);
         },
         {1, 2, 4}},
    };
    h.home.exec(mrv::brennix::Sql("insert into rgns (cod, idx, l, t, r, b) values (91, 0, 0, 0, 1, 1)"));
    const auto restart = [&] {
        mdl_main::ExitApp();
        mdl_main::ResetForTests();
        ASSERT_EQ(h.start({QStringLiteral("LOGIN#root#-")}, "Root-Password-1\n"), mdl_main::kRunning);
        h.main()->Timer1()->stop();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.settings);
        QFile f(alm());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5 * 125, '\0'));
        f.close();
        QList<QByteArray> five;
        for (int r = 0; r < 5; ++r)
            five << logged(-1, "Alarm " + QByteArray::number(r), r);
        h.send(five);
        h.take(4);
        ASSERT_EQ(h.main()->waiting(), 1u);
        c.attend(*h.main());
        h.main()->close();
        restart();

        ASSERT_EQ(h.main()->waiting(), c.back.size());
        h.take(c.back.size());
        EXPECT_EQ(h.main()->waiting(), 0u);
        QStringList shown, wanted;
        for (const auto* tile : h.main()->tiles()) {
            shown << tile->Description;
            // The alarm's own text first: a narrow caption cuts the mark, not it.
            EXPECT_TRUE(tile->Description.startsWith(QStringLiteral("Alarm "))) << tile->Description.toStdString();
        }
        for (int r : c.back)
            wanted << mdl_main::Text(mrv::varneth::FrmMain::kRecoveredText).arg(QStringLiteral("Alarm %1").arg(r));
        EXPECT_EQ(shown, wanted);
        // Attended at last, they do not come back a second time.
        while (h.main()->tileCount() > 1 || !h.main()->tiles()[0]->isHidden())
            h.main()->RemoveAlarm(0);
        h.main()->close();
        restart();
        EXPECT_EQ(h.main()->waiting(), 0u);
    }
}

} // namespace
