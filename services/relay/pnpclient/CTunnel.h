#pragma once
// One camera's reverse tunnel: finds the camera's hardware address, asks the
// relay lookup service which relay serves it, registers there and carries up
// to 128 relayed client connections to the camera's HTTP or RTSP port.
#include "CGenericWorker.h"
#include "RelayProtocol.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace mrv::pnpclient {

class CTunnel : public CGenericWorker {
public:
    CTunnel();
    ~CTunnel() override;

    // Address: a dotted IPv4 address, a virtual camera identifier (twelve
    // hexadecimal digits, served on localhost) or "INVALID..." (no tunnel).
    // Parameters go into the first request of every connection.
    void SetCamera(const std::string& address, std::uint16_t httpPort, std::uint16_t rtspPort,
                   const std::string& parameters);
    // The relay lookup service (host and HTTP port).
    void SetLookupHost(const std::string& host, std::uint16_t port);
    // The table of IPv4-to-hardware addresses (the kernel's /proc/net/arp).
    void SetArpTable(std::filesystem::path file) { arpTable_ = std::move(file); }

    bool Stop() override;
    int Run() override;

    // The hardware address of a camera: a virtual camera identifier read as
    // six hexadecimal bytes, else the row of the address table for the
    // camera's address, looked up after a connection to its HTTP port (so
    // that the system learns it). False when there is none.
    bool GetHardwareAddress(const std::string& address, std::uint16_t httpPort, std::array<std::uint8_t, 6>& mac);

    // The length of one serving wait (3 s); ten silent ones make the
    // keep-alive check. Tests shorten it.
    void SetServeCycle(int ms) { cycleMs_ = ms; }

    // Serves a relay connection that is registered already (the other end
    // of `relayFd`, which the tunnel takes over) until it ends, without
    // reconnecting; for the fuzz entry of the relay's messages.
    void ServeStream(int relayFd, int maskFlag);

protected:
    // Waits up to `ms` for a stop; true when the tunnel is to stop.
    bool SleepOrStop(int ms);
    bool Stopping() const { return stop_.load(); }

private:
    struct ConnectionSlot {
        int socket = -1;
        bool inUse = false;
    };

    bool QueryServiceAddress(const std::array<std::uint8_t, 6>& mac, std::string& answer);
    bool Register();
    bool Reconnect();
    bool ReceiveMessage();
    bool SendMessage(std::int32_t id, std::int32_t type, std::int32_t length);
    void Serve();
    // Handles the message in the receive buffer; false when the thread ends.
    bool HandleMessage();
    bool Deliver(int slot, std::int32_t length);
    bool KeepAliveCheck();
    void FreeSlot(int slot);
    void CloseAll();
    void SetSocket(int& target, int fd);

    std::atomic<bool> stop_{false};
    int wake_ = -1; // eventfd, signalled once by Stop and left so
    std::string address_;
    std::string parameters_;
    std::uint16_t httpPort_ = 0;
    std::uint16_t rtspPort_ = 0;
    std::string lookupHost_;
    std::uint16_t lookupPort_ = 80;
    std::filesystem::path arpTable_ = "/proc/net/arp";

    // Stop shuts these sockets down from its thread; the tunnel's thread
    // changes them only under this lock, so Stop never reaches a number
    // that was closed and given to another socket meanwhile.
    std::mutex socketsMutex_;
    int relay_ = -1;
    std::array<ConnectionSlot, kSlotCount> slots_{};

    std::vector<std::uint8_t> sendBuffer_;
    std::vector<std::uint8_t> receiveBuffer_;
    std::array<std::uint8_t, 6> mac_;
    std::string serviceHost_;
    int servicePort_ = 0;
    int maskFlag_ = 0;

    bool reconnect_ = true;
    std::atomic<int> cycleMs_{3000};
    int silentCycles_ = 0;
    int missedKeepAlives_ = 0;
    bool relayActivity_ = false;
};

} // namespace mrv::pnpclient
