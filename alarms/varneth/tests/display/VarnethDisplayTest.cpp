// The alarm console on a real X display (Xvfb with openbox), as an operator
// meets it: its list window shows an alarm posted to the alarm mailslot as
// a red tile, a double click opens it (the tile turns blue, the day's log
// gets its acknowledgement) and the close image removes it.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include "mrv/platform/Mailslot.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Alarms$");
constexpr int kTileW = 227, kTileH = 63;
// Where the description is written, right of the sensor picture.
const QRect kDescription(44, 26, 140, 30);

// A short alarm message (88 bytes) as the recording service posts it.
QByteArray alarmMessage(std::int32_t id, const QByteArray& text)
{
    QByteArray b(88, '\0');
    std::memcpy(b.data(), &id, 4);
    b.replace(5, text.size(), text);
    const std::int32_t position = -1;
    std::memcpy(b.data() + 55, &position, 4);
    const double when = 46000.5;
    std::memcpy(b.data() + 60, &when, 8);
    return b;
}

// The colour of the first tile's lower right corner, where texts and
// pictures never reach.
QColor tileColour(const QImage& picture)
{
    if (picture.width() < kTileW || picture.height() < kTileH)
        return {};
    return picture.pixelColor(kTileW - 8, kTileH - 6);
}

// The window's picture once its first tile shows `colour`; after the wait
// the last one.
QImage pictureWithTile(const XDisplay& x, const QString& window, const QColor& colour)
{
    const QDeadlineTimer deadline(kWindowWait);
    QImage shot;
    do {
        shot = x.picture(window);
        if (!shot.isNull() && tileColour(shot) == colour && !inkGroups(shot, kDescription).isEmpty())
            break;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return shot;
}

TEST(VarnethDisplay, AnAlarmShowsAsATileOpensOnADoubleClickAndGoesWithItsCloseImage)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    // The list window, undocked, at the screen's top left.
    ASSERT_EQ(home.mrvtool({"db", "exec", "insert into prms (nm,val) values ('alrmclnt','0#0#10#0#1#40,40,300,400#1#1')"})
                  .exitCode,
              0);

    QProcess* varneth = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("varneth"), kMainTitle, &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    // The mailslot is the installation's.
    ::setenv("MORVANE_HOME", home.home().toLocal8Bit().constData(), 1);
    const auto socket = mrv::platform::mailslotPath("alm");
    const QDeadlineTimer ready(kWindowWait);
    while (!std::filesystem::exists(socket) && !ready.hasExpired())
        QThread::msleep(50);
    mrv::platform::MailslotClient client("alm");
    std::string error;
    const QByteArray message = alarmMessage(7, "Gate open");
    ASSERT_TRUE(client.write(message.constData(), static_cast<std::size_t>(message.size()), &error)) << error;

    // A new alarm: red.
    const QImage fresh = pictureWithTile(x, main, QColor(255, 128, 128));
    ASSERT_EQ(tileColour(fresh), QColor(255, 128, 128)) << "no red tile";
    EXPECT_FALSE(inkGroups(fresh, kDescription).isEmpty()) << "a tile without its description";
    EXPECT_TRUE(saveScreenshot(fresh, QStringLiteral("varneth")));

    // Opened by a double click: blue (the pointer over it: the darker blue).
    ASSERT_TRUE(x.doubleClick(main, 120, 45));
    const QImage opened = pictureWithTile(x, main, QColor(64, 64, 255));
    EXPECT_EQ(tileColour(opened), QColor(64, 64, 255));

    // The close image at the top right removes it: the tile area shows the
    // window's background again.
    ASSERT_TRUE(x.click(main, kTileW - 12, 13));
    const QDeadlineTimer gone(kWindowWait);
    QImage after;
    do {
        after = x.picture(main);
        const QColor c = tileColour(after);
        if (c.isValid() && c != QColor(64, 64, 255) && c != QColor(128, 128, 255))
            break;
        QThread::msleep(100);
    } while (!gone.hasExpired());
    const QColor left = tileColour(after);
    EXPECT_NE(left, QColor(64, 64, 255));
    EXPECT_NE(left, QColor(128, 128, 255));

    EXPECT_EQ(endProgram(varneth), 0);
    EXPECT_TRUE(x.waitForNoWindow(kMainTitle));
    EXPECT_FALSE(std::filesystem::exists(socket));
    ::unsetenv("MORVANE_HOME");
}

} // namespace
