#pragma once
// Where the virtual I/O module and the camera event listener listen, and the
// login of the module's HTTP interface: values of the suite's registry key,
// read by the services and by the recording service's state link alike.
#include <cstdint>
#include <string>

namespace mrv::vzemb {

struct ModuleSettings {
    static constexpr const char* kPortSetting = "ZEMBPort";
    static constexpr const char* kBindSetting = "ZEMBBind";
    static constexpr const char* kInPortSetting = "ZEMBINPort";
    static constexpr const char* kInBindSetting = "ZEMBINBind";
    // Senders the alarm-line port takes: addresses separated by ',' or ';'.
    static constexpr const char* kInAllowSetting = "ZEMBINAllow";
    // Bounds of the HTTP interface's connections, in seconds: a request
    // (head and upload body) must be whole this long after its connection
    // was taken, a read may wait this long for its next byte, a reply may
    // stand still this long; and connections one address may hold at once.
    static constexpr const char* kRequestTimeSetting = "ZEMBReqTime";
    static constexpr const char* kIdleSetting = "ZEMBIdle";
    static constexpr const char* kSendTimeSetting = "ZEMBSendTime";
    static constexpr const char* kMaxSourceSetting = "ZEMBMaxSource";
    // Bounds of the alarm-line port: a line ends this many seconds after
    // its connection was taken; connections one address may hold at once.
    static constexpr const char* kInLineTimeSetting = "ZEMBINLineTime";
    static constexpr const char* kInMaxSourceSetting = "ZEMBINMaxSource";
    static constexpr const char* kUserSetting = "ZEMBUser";
    static constexpr const char* kPasswordSetting = "ZEMBPassword";
    static constexpr const char* kDefaultUser = "root";
    static constexpr const char* kDefaultPassword = "yoft";

    std::uint16_t port = 88;
    std::string bind = "127.0.0.1";
    std::uint16_t inPort = 9040;
    std::string inBind = "127.0.0.1";
    std::string inAllow = "127.0.0.1;::1";
    int requestMs = 30000;
    int idleMs = 30000;
    int sendMs = 30000;
    int maxPerSource = 25; // of the interface's 100 connections
    int inLineMs = 2000;
    int inMaxPerSource = 5; // of the port's ten connections
    std::string user = kDefaultUser;
    std::string password = kDefaultPassword;

    // The registry's values over the defaults above.
    static ModuleSettings read();
    // "http://<bind>:<port>" (loopback when bound to every address).
    std::string baseUrl() const;
};

} // namespace mrv::vzemb
