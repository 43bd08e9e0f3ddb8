// Removing alarms that have windows: the windows go with them, and the
// console's own closing takes its alarms as nobody's ("AUTO").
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

} // namespace
