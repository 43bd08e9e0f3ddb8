/*
 * Drives a serial port through termios, with the line settings kept as text such as "9600,N,8,1".
 * setLineSettings() checks that text and stores it, and open() parses it again to set up the
 * device, so a change takes effect at the next open(). The descriptor is non-blocking, so write()
 * waits in poll() when the output is full, while readAll() takes what has arrived and returns. fd_
 * is -1 while the port is closed.
 */
#include "mrv/platform/SerialPort.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <vector>

namespace mrv::platform {
namespace {

// The defaults stand for 9600 baud, no parity, eight data bits and one stop bit.
struct Line {
    speed_t speed = B9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};

// termios takes B constants, not plain numbers, so a rate missing from the table is refused rather
// than rounded to a near one.
bool speedOf(long value, speed_t& out)
{
    static const std::pair<long, speed_t> speeds[] = {
        {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},     {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& [baud, code] : speeds)
        if (baud == value) {
            out = code;
            return true;
        }
    return false;
}

bool parseLine(std::string_view text, Line& line)
{
    std::vector<std::string_view> parts;
    // Runs once more after the last comma, so "9600,N,8,1," yields five parts, the last one empty,
    // and is refused by the count below.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 4 || parts[1].size() != 1)
        return false;
    long baud = 0;
    // Comparing `end` with the end of the field refuses trailing characters such as "9600x";
    // from_chars itself takes no leading blank or plus sign.
    const auto [end, ec] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), baud);
    if (ec != std::errc() || end != parts[0].data() + parts[0].size() || !speedOf(baud, line.speed))
        return false;
    // Lower case is accepted, so "9600,n,8,1" is the same as "9600,N,8,1".
    line.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (std::string_view("NEOMS").find(line.parity) == std::string_view::npos)
        return false;
    if (parts[2].size() != 1 || parts[2][0] < '5' || parts[2][0] > '8')
        return false;
    line.dataBits = parts[2][0] - '0';
    if (parts[3] != "1" && parts[3] != "2")
        return false;
    line.stopBits = parts[3][0] - '0';
    return true;
}

} // namespace

SerialPort::~SerialPort() { close(); }

std::string SerialPort::deviceOf(int portNumber)
{
    // A "COM3" entry in the [Serial] section wins. Without one, or when the file is not accepted
    // by loadTrusted(), numbers shift by one, because ttyS devices count from 0: port 1 is
    // /dev/ttyS0.
    const std::string key = "COM" + std::to_string(portNumber);
    IniFile config(InstallationFolder::root() / "config.ini");
    const auto configured = config.loadTrusted() ? config.value("Serial", key, "") : std::string();
    if (!configured.empty())
        return configured;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

bool SerialPort::setLineSettings(std::string_view settings)
{
    // Parsed only as a check; on failure the earlier settings stay in force.
    Line line;
    if (!parseLine(settings, line))
        return false;
    settings_ = std::string(settings);
    return true;
}

bool SerialPort::open(std::string* error)
{
    close();
    // O_NONBLOCK keeps open() from waiting for a carrier signal, and O_NOCTTY keeps the port from
    // becoming the process's controlling terminal.
    const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = device_ + ": " + std::strerror(errno);
        return false;
    }
    Line line;
    parseLine(settings_, line);
    termios tio {};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, line.speed);
        ::cfsetospeed(&tio, line.speed);
        // Cleared first because the bits set below are only ORed in; what an earlier user of the
        // port left behind would otherwise mix with them.
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        tio.c_cflag |= CREAD | CLOCAL;
        tio.c_cflag |= line.dataBits == 5 ? CS5 : line.dataBits == 6 ? CS6 : line.dataBits == 7 ? CS7 : CS8;
        // PARENB alone means even parity, and PARODD makes it odd. CMSPAR turns the pair into a
        // fixed bit: mark with PARODD, space without it.
        if (line.parity != 'N')
            tio.c_cflag |= PARENB;
        if (line.parity == 'O' || line.parity == 'M')
            tio.c_cflag |= PARODD;
        if (line.parity == 'M' || line.parity == 'S')
            tio.c_cflag |= CMSPAR;
        if (line.stopBits == 2)
            tio.c_cflag |= CSTOPB;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        if (handshake_ == Handshake::RtsCts)
            tio.c_cflag |= CRTSCTS;
        else if (handshake_ == Handshake::XonXoff)
            tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    fd_ = fd;
    return true;
}

void SerialPort::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SerialPort::dsrHeld() const
{
    if (fd_ < 0)
        return false;
    int lines = 0;
    // Answers true when the lines cannot be queried, so that a device without them does not look
    // like one that is switched off.
    if (::ioctl(fd_, TIOCMGET, &lines) != 0)
        return true; // no modem lines on this device
    return (lines & TIOCM_DSR) != 0;
}

// On false, part of the bytes may already have been sent. The five-second limit applies to each
// wait for room, not to the whole call.
bool SerialPort::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p {fd_, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

std::string SerialPort::readAll(bool* failed)
{
    if (failed)
        *failed = false;
    std::string out;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (failed && (n == 0 || errno != EAGAIN))
            *failed = out.empty();
        break;
    }
    return out;
}

} // namespace mrv::platform
