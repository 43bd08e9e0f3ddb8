// The audio bar's settings word, as the camera's record keeps it.
#include "liveviewer/ViewerAudioBar.h"

#include "desktoptest/DesktopTest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using mrv::client::ViewerAudioBar;

// The word holds the receive volume in its low byte, the transmit volume in the next, then receive
// mute (65536), transmit mute (131072) and on (262144). A transmit volume of 0x1FF is kept as
// 0xFF, a receive volume of 0x100 as 0.
TEST(ViewerAudioBar, TheSettingsWordHoldsTheStateMutesAndVolumes)
{
    const struct {
        bool on, transmitMute, receiveMute;
        int transmit, receive;
        int word;
    } cases[] = {
        {false, false, false, 0, 0, 0},
        {true, false, false, 0, 0, 262144},
        {true, true, false, 50, 80, 262144 + 131072 + 50 * 256 + 80},
        {false, false, true, 20, 30, 65536 + 20 * 256 + 30},
        // A volume past 255 keeps its low byte: it cannot spill into the flags.
        {false, false, false, 0x1FF, 0x100, 0xFF * 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewerAudioBar::SettingsWord(c.on, c.transmitMute, c.receiveMute, c.transmit, c.receive), c.word)
            << c.word;
}

TEST(ViewerAudioBar, EachChangeIsReportedAndTakenIntoItsWord)
{
    mrv::desktoptest::ensureApp();
    ViewerAudioBar bar;
    QSignalSpy receive(&bar, &ViewerAudioBar::ReceiveVolChanged);
    QSignalSpy transmitMute(&bar, &ViewerAudioBar::TransmitMuteChanged);
    bar.setReceiveVolume(70);
    bar.setTransmitVolume(40);
    bar.setTransmitMute(true);
    // Setting the transmit volume as well must not count as a receive change.
    ASSERT_EQ(receive.count(), 1);
    EXPECT_EQ(receive.at(0).at(0).toInt(), 70);
    ASSERT_EQ(transmitMute.count(), 1);
    EXPECT_TRUE(transmitMute.at(0).at(0).toBool());
    // A new bar's word already has the on flag, without any call to set it: 262144 + 131072 +
    // 10240 + 70 = 403526.
    EXPECT_EQ(bar.SettingsWord(), 262144 + 131072 + 40 * 256 + 70);
    EXPECT_EQ(bar.height(), ViewerAudioBar::kHeight);
}
