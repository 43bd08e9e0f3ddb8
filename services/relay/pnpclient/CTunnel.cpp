#include "CTunnel.h"

#include "LogMessage.h"
#include "TunnelNet.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace mrv::pnpclient {

namespace {

constexpr int kRetryMs = 10000;
constexpr int kLookupAttempts = 360;
constexpr int kRelayIoMs = 20000;
constexpr int kCameraMs = 10000;
constexpr int kLookupMs = 10000;
constexpr int kSilentCycles = 10;

bool hexByte(const char* text, std::uint8_t& out)
{
    unsigned value = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    out = static_cast<std::uint8_t>(value);
    return true;
}

// The first row of the address table for `ip`: "IP address  HW type  Flags
// HW address  Mask  Device" after a title line.
bool lookUpArp(const std::filesystem::path& table, const std::string& ip, std::array<std::uint8_t, 6>& mac,
               bool* readable)
{
    std::ifstream in(table);
    std::string line;
    *readable = false;
    if (!in || !std::getline(in, line))
        return false;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string address, type, flags, hw;
        if (!(row >> address >> type >> flags >> hw))
            continue;
        *readable = true;
        if (address != ip)
            continue;
        if (hw.size() != 17)
            return false;
        for (int i = 0; i < 6; ++i)
            if (!hexByte(hw.c_str() + 3 * i, mac[static_cast<std::size_t>(i)]) || (i < 5 && hw[3 * i + 2] != ':'))
                return false;
        return true;
    }
    return false;
}

} // namespace

CTunnel::CTunnel()
    : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , sendBuffer_(kHeaderSize + kMaxPayload, 0)
    , receiveBuffer_(kHeaderSize + kMaxPayload, 0)
{
    mac_.fill(0xFF);
}

CTunnel::~CTunnel()
{
    Stop();
    if (wake_ >= 0)
        ::close(wake_);
}

void CTunnel::SetCamera(const std::string& address, std::uint16_t httpPort, std::uint16_t rtspPort,
                        const std::string& parameters)
{
    address_ = address.substr(0, 1023);
    httpPort_ = httpPort;
    rtspPort_ = rtspPort;
    parameters_ = parameters.substr(0, 1023);
}

void CTunnel::SetLookupHost(const std::string& host, std::uint16_t port)
{
    lookupHost_ = host;
    lookupPort_ = port;
}

bool CTunnel::Stop()
{
    DebugMessage("CTunnel Stop\n");
    stop_ = true;
    const std::uint64_t one = 1;
    if (wake_ >= 0)
        (void)!::write(wake_, &one, sizeof one);
    {
        std::lock_guard lock(socketsMutex_);
        mac_.fill(0xFF);
        if (relay_ >= 0)
            ::shutdown(relay_, SHUT_RDWR);
        for (auto& slot : slots_)
            if (slot.inUse && slot.socket >= 0)
                ::shutdown(slot.socket, SHUT_RDWR);
    }
    CGenericWorker::Stop();
    CloseAll();
    return true;
}

bool CTunnel::SleepOrStop(int ms)
{
    if (stop_)
        return true;
    pollfd p{wake_, POLLIN, 0};
    while (::poll(&p, 1, ms) < 0 && errno == EINTR) {
    }
    return stop_.load();
}

void CTunnel::SetSocket(int& target, int fd)
{
    std::lock_guard lock(socketsMutex_);
    int old = target;
    target = fd;
    net::closeSocket(old);
}

void CTunnel::FreeSlot(int slot)
{
    std::lock_guard lock(socketsMutex_);
    net::closeSocket(slots_[static_cast<std::size_t>(slot)].socket);
    slots_[static_cast<std::size_t>(slot)].inUse = false;
}

void CTunnel::CloseAll()
{
    std::lock_guard lock(socketsMutex_);
    net::closeSocket(relay_);
    for (auto& slot : slots_) {
        net::closeSocket(slot.socket);
        slot.inUse = false;
    }
}

bool CTunnel::GetHardwareAddress(const std::string& address, std::uint16_t httpPort, std::array<std::uint8_t, 6>& mac)
{
    if (address.size() == 12 && address.find('.') == std::string::npos) {
        for (std::size_t i = 0; i < 6; ++i)
            if (!hexByte(address.c_str() + 2 * i, mac[i]))
                return false;
        return true;
    }
    int probe = net::connectTcp(address, httpPort, kCameraMs, kCameraMs, wake_);
    if (probe < 0)
        return false;
    bool readable = false;
    const bool found = lookUpArp(arpTable_, address, mac, &readable);
    net::closeSocket(probe);
    if (!found && readable)
        LogMessage("Unable to get MAC address\n");
    return found;
}

bool CTunnel::QueryServiceAddress(const std::array<std::uint8_t, 6>& mac, std::string& answer)
{
    char path[64];
    std::snprintf(path, sizeof path, "/query.php?mac=%.2X%.2X%.2X%.2X%.2X%.2X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return LookupAnswerBody(net::httpGet(lookupHost_, lookupPort_, path, kLookupMs, wake_), answer);
}

int CTunnel::Run()
{
    if (address_.rfind("INVALID", 0) == 0) {
        LogMessage("Invalid address specified. Tunnel not started\n");
        while (!SleepOrStop(kRetryMs)) {
        }
        return 0;
    }
    LogMessage("MRVPnPd created for camera %s:%d\n", address_.c_str(), httpPort_);

    std::array<std::uint8_t, 6> mac{};
    for (;;) {
        std::printf("Getting MAC\n");
        std::fflush(stdout);
        if (GetHardwareAddress(address_, httpPort_, mac))
            break;
        if (SleepOrStop(kRetryMs))
            return 0;
    }
    if (stop_)
        return 0;
    {
        std::lock_guard lock(socketsMutex_);
        mac_ = mac;
    }
    if (address_.find('.') == std::string::npos)
        address_ = "localhost";
    LogMessage("MAC Address got %.02X:%.02X:%.02X:%.02X:%.02X:%.02X\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    LogMessage("Getting service address...\n");

    std::string answer;
    for (int attempt = 1;; ++attempt) {
        if (QueryServiceAddress(mac, answer))
            break;
        if (stop_)
            return 0;
        if (attempt == kLookupAttempts) {
            LogMessage("One hour timeout while trying to get service address. Exitting mrvpnpd\n");
            return 0;
        }
        if (SleepOrStop(kRetryMs))
            return 0;
    }
    LogMessage("Service address: %s\n", answer.c_str());
    if (!ParseServiceAddress(answer, serviceHost_, servicePort_, maskFlag_) || serviceHost_.size() > 1025)
        return 0;
    LogMessage("HTTP Port %d\n", httpPort_);
    LogMessage("RTSP Port %d\n", rtspPort_);

    if (!Register()) {
        LogMessage("Unable to connect to service. Leaving\n");
        return 0;
    }
    if (stop_)
        return 0;
    Serve();
    return 0;
}

bool CTunnel::Register()
{
    LogMessage("Connecting to service...\n");
    while (!stop_) {
        if (SleepOrStop(1000))
            return false;
        std::string error;
        const int fd = net::connectTcp(serviceHost_, static_cast<std::uint16_t>(servicePort_), kRelayIoMs, kRelayIoMs,
                                       wake_, &error);
        if (fd >= 0) {
            SetSocket(relay_, fd);
            LogMessage("Connected\n");
            LogMessage("Sending register request...\n");
            {
                std::lock_guard lock(socketsMutex_);
                std::memcpy(sendBuffer_.data() + kHeaderSize, mac_.data(), 6);
            }
            if (!SendMessage(0, kRegister, 6) || !ReceiveMessage()) {
                LogMessage("No response from service\n");
            } else {
                const RelayMessageHeader h = readHeader(receiveBuffer_.data());
                if (h.type == kRegisterAnswer && h.payloadLength > 0 && receiveBuffer_[kHeaderSize] == 1) {
                    LogMessage("Connected to service!\n");
                    return true;
                }
                LogMessage(h.type == kRegisterAnswer ? "Connection to service rejected\n"
                                                     : "Bad response from service\n");
            }
            SetSocket(relay_, -1);
        } else if (stop_) {
            return false;
        }
        if (SleepOrStop(9000))
            return false;
    }
    return false;
}

void CTunnel::ServeStream(int relayFd, int maskFlag)
{
    reconnect_ = false;
    maskFlag_ = maskFlag;
    SetSocket(relay_, relayFd);
    Serve();
    CloseAll();
}

bool CTunnel::Reconnect()
{
    LogMessage("Connection to service closed. Reconnecting...\n");
    CloseAll();
    if (!reconnect_)
        return false;
    if (!Register()) {
        LogMessage("Unable to connect to service. Leaving.\n");
        return false;
    }
    return true;
}

bool CTunnel::ReceiveMessage()
{
    if (!net::receiveAll(relay_, receiveBuffer_.data(), kHeaderSize))
        return false;
    const RelayMessageHeader h = readHeader(receiveBuffer_.data());
    if (!headerValid(h))
        return false;
    if (!net::receiveAll(relay_, receiveBuffer_.data() + kHeaderSize, static_cast<std::size_t>(h.payloadLength)))
        return false;
    if (h.maskSeed != 0)
        maskPayload(receiveBuffer_.data() + kHeaderSize, static_cast<std::size_t>(h.payloadLength), h.maskSeed);
    return true;
}

bool CTunnel::SendMessage(std::int32_t id, std::int32_t type, std::int32_t length)
{
    RelayMessageHeader h;
    h.connectionId = id;
    h.type = type;
    h.payloadLength = length;
    if (maskFlag_ != 0) {
        const auto now = static_cast<std::uint32_t>(std::time(nullptr));
        h.maskSeed = now != 0 ? now : 1;
        maskPayload(sendBuffer_.data() + kHeaderSize, static_cast<std::size_t>(length), h.maskSeed);
    }
    writeHeader(h, sendBuffer_.data());
    return net::sendAll(relay_, sendBuffer_.data(), kHeaderSize + static_cast<std::size_t>(length));
}

void CTunnel::Serve()
{
    silentCycles_ = 0;
    missedKeepAlives_ = 0;
    relayActivity_ = false;
    std::vector<pollfd> fds;
    std::vector<int> slotOf;
    while (!stop_) {
        // The relay first, then every connected slot (all 128), then the
        // wake-up descriptor of Stop.
        fds.assign(1, pollfd{relay_, POLLIN, 0});
        slotOf.assign(1, -1);
        for (int i = 0; i < kSlotCount; ++i) {
            const auto& slot = slots_[static_cast<std::size_t>(i)];
            if (slot.inUse && slot.socket >= 0) {
                fds.push_back(pollfd{slot.socket, POLLIN, 0});
                slotOf.push_back(i);
            }
        }
        fds.push_back(pollfd{wake_, POLLIN, 0});
        const int n = ::poll(fds.data(), fds.size(), cycleMs_.load());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || stop_)
            return;
        if (n == 0) {
            if (++silentCycles_ >= kSilentCycles) {
                silentCycles_ = 0;
                if (!KeepAliveCheck())
                    return;
            }
            continue;
        }
        silentCycles_ = 0;
        if (fds[0].revents != 0) {
            relayActivity_ = true;
            missedKeepAlives_ = 0;
            if (!ReceiveMessage()) {
                if (!Reconnect())
                    return;
                continue;
            }
            const int before = relay_;
            if (!HandleMessage())
                return;
            if (relay_ != before)
                continue; // reconnected: every slot was dropped
        }
        for (std::size_t i = 1; i + 1 < fds.size(); ++i) {
            const int slot = slotOf[i];
            auto& s = slots_[static_cast<std::size_t>(slot)];
            // A slot the relay's message closed or reopened is left to the
            // next cycle.
            if (fds[i].revents == 0 || !s.inUse || s.socket != fds[i].fd)
                continue;
            const ssize_t got = ::recv(s.socket, sendBuffer_.data() + kHeaderSize, kMaxPayload, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            bool sent = false;
            if (got > 0) {
                sent = SendMessage(connectionIdOf(slot), kCameraData, static_cast<std::int32_t>(got));
            } else {
                LogMessage("Close connection %d on EOF\n", connectionIdOf(slot));
                FreeSlot(slot);
                sent = SendMessage(connectionIdOf(slot), kClose, 0);
            }
            if (!sent) {
                if (!Reconnect())
                    return;
                break;
            }
        }
    }
}

bool CTunnel::KeepAliveCheck()
{
    ++missedKeepAlives_;
    if (relayActivity_ || missedKeepAlives_ == 1) {
        relayActivity_ = false;
        if (!SendMessage(0, kKeepAlive, 0))
            return Reconnect();
        return true;
    }
    LogMessage("No KeepAlive from server\n");
    const bool ok = Reconnect();
    missedKeepAlives_ = 0;
    relayActivity_ = false;
    return ok;
}

bool CTunnel::HandleMessage()
{
    const RelayMessageHeader h = readHeader(receiveBuffer_.data());
    switch (h.type) {
    case kConnectRequest: {
        if (h.payloadLength != 0)
            return true;
        LogMessage("Connection request\n");
        int free = -1;
        for (int i = 0; i < kSlotCount && free < 0; ++i)
            if (!slots_[static_cast<std::size_t>(i)].inUse)
                free = i;
        if (free < 0) {
            SendMessage(0, kClose, 0);
            return true;
        }
        {
            std::lock_guard lock(socketsMutex_);
            slots_[static_cast<std::size_t>(free)].inUse = true;
        }
        return SendMessage(connectionIdOf(free), kConnectAccepted, 0) || Reconnect();
    }
    case kClose: {
        const int slot = slotOfConnectionId(h.connectionId);
        if (slot < 0) {
            LogMessage("Incorrect connection id\n");
            return true;
        }
        if (slots_[static_cast<std::size_t>(slot)].inUse)
            LogMessage("Close connection request %d\n", h.connectionId);
        FreeSlot(slot);
        return SendMessage(0, kKeepAlive, 0) || Reconnect();
    }
    case kClientData: {
        const int slot = slotOfConnectionId(h.connectionId);
        if (slot < 0) {
            LogMessage("Incorrect connection id\n");
            return true;
        }
        if (!slots_[static_cast<std::size_t>(slot)].inUse)
            return true;
        if (h.payloadLength == 0) {
            LogMessage("Wrong request\n");
            FreeSlot(slot);
            return true;
        }
        return Deliver(slot, h.payloadLength);
    }
    default:
        return true; // keep-alives need nothing beyond the noted activity
    }
}

bool CTunnel::Deliver(int slot, std::int32_t length)
{
    auto& s = slots_[static_cast<std::size_t>(slot)];
    const auto* payload = receiveBuffer_.data() + kHeaderSize;
    std::string bytes(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length));
    if (s.socket < 0) {
        // The first data of the connection chooses the port and gets the
        // camera's request parameters.
        std::size_t marker = bytes.find(" RTSP/1.0");
        std::uint16_t port = rtspPort_;
        if (marker == std::string::npos) {
            marker = bytes.find(" HTTP/");
            port = httpPort_;
        }
        SetSocket(s.socket, net::connectTcp(address_, port, kCameraMs, kCameraMs, wake_));
        if (!parameters_.empty() && marker != std::string::npos) {
            const std::string before = bytes.substr(0, marker);
            bytes = before + (before.find('?') != std::string::npos ? "&" : "?") + parameters_ + bytes.substr(marker);
        }
    }
    if (s.socket < 0 || !net::sendAll(s.socket, bytes.data(), bytes.size())) {
        LogMessage("Unable to connect to webserver. Closing Connection\n");
        FreeSlot(slot);
        return SendMessage(connectionIdOf(slot), kClose, 0) || Reconnect();
    }
    return true;
}

} // namespace mrv::pnpclient
