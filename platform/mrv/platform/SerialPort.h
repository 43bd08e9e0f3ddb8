#pragma once
// A serial port (stand-in for the communications control): termios line
// settings, the DSR line through TIOCMGET, raw non-blocking text transfer.
// The owner watches fd() for received data (a QSocketNotifier in Qt code).
// A device that has no modem lines, such as a pseudo-terminal, counts as DSR
// held, so a modem simulated on a pty talks like one on a real line.
#include <string>
#include <string_view>

namespace mrv::platform {

class SerialPort {
public:
    enum class Handshake { None, XonXoff, RtsCts };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device of port number n (1-based): key "COM<n>" of section
    // [Serial] in config.ini of the installation folder, else /dev/ttyS<n-1>.
    static std::string deviceOf(int portNumber);

    // "9600,N,8,1" (speed, parity N/E/O/M/S, data bits 5-8, stop bits 1/2):
    // false for any other form, and nothing changes.
    bool setLineSettings(std::string_view settings);
    const std::string& lineSettings() const { return settings_; }
    void setHandshake(Handshake handshake) { handshake_ = handshake; }
    Handshake handshake() const { return handshake_; }
    void setDevice(std::string device) { device_ = std::move(device); }
    const std::string& device() const { return device_; }

    // Opens the device raw and non-blocking with the settings above.
    bool open(std::string* error = nullptr);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // DSR held; true for a device without modem lines.
    bool dsrHeld() const;
    // Writes all bytes (waiting while the device is full): false on error.
    bool write(std::string_view bytes);
    // Everything the device holds now (empty when nothing arrived); *failed
    // tells a read error (the far end of a pty gone, a device unplugged).
    std::string readAll(bool* failed = nullptr);

private:
    std::string device_;
    std::string settings_ = "9600,N,8,1";
    Handshake handshake_ = Handshake::RtsCts;
    int fd_ = -1;
};

} // namespace mrv::platform
