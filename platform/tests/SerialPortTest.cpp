/*
 * Checks the serial port class without any real line attached. Settings are judged on a port that
 * is never opened, and device names are looked up through a config.ini in a temporary home. A
 * pseudo-terminal pair plays the cable: the port opens one end, the test holds the other, and
 * bytes are sent each way in turn.
 */
#include "mrv/platform/SerialPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <unistd.h>

using mrv::platform::SerialPort;

TEST(SerialPort, LineSettingsTakeOnlyTheirOwnForm)
{
    SerialPort port;
    for (const char* good : {"9600,N,8,1", "115200,e,7,2", "300,M,5,1"})
        EXPECT_TRUE(port.setLineSettings(good)) << good;
    // The loop above ended with 300,M,5,1, so a refused text must leave exactly those settings in
    // place.
    for (const char* bad : {"9601,N,8,1", "9600,X,8,1", "9600,N,9,1", "9600,N,8,3", "9600,N,8", "9600,N,8,1,H", ""}) {
        EXPECT_FALSE(port.setLineSettings(bad)) << bad;
        EXPECT_EQ(port.lineSettings(), "300,M,5,1");
    }
}

TEST(SerialPort, PortNumbersMapThroughConfigIni)
{
    char tmpl[] = "/tmp/serialXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    ::setenv("MORVANE_HOME", tmpl, 1);
    std::ofstream(std::filesystem::path(tmpl) / "config.ini") << "[serial]\ncom10=/dev/pts/77\n";
    EXPECT_EQ(SerialPort::deviceOf(10), "/dev/pts/77");
    // The file has no com1 entry, so number 1 falls back to the built-in name.
    EXPECT_EQ(SerialPort::deviceOf(1), "/dev/ttyS0");
    std::filesystem::remove_all(tmpl);
}

TEST(SerialPort, PtyCountsAsDsrHeldAndCarriesBytes)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    SerialPort port;
    port.setDevice(::ptsname(master));
    port.setHandshake(SerialPort::Handshake::None);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.dsrHeld());
    ASSERT_TRUE(port.write("at\r\n"));
    char buffer[16] = {};
    pollfd p {master, POLLIN, 0};
    // The time limit turns bytes that never arrive into a failure instead of a read that blocks
    // for good.
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(master, buffer, sizeof buffer))), "at\r\n");
    ASSERT_EQ(::write(master, "OK\r\n", 4), 4);
    pollfd q {port.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&q, 1, 30000), 1);
    // Starts as true so that the check below proves readAll cleared it.
    bool failed = true;
    EXPECT_EQ(port.readAll(&failed), "OK\r\n");
    EXPECT_FALSE(failed);
    port.close();
    ::close(master);
}
