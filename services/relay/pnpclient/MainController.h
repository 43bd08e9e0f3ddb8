#pragma once
// The tunnel client's controller: every 10 s it reads the published cameras
// from MRVPnPClientSvc.ini ([cameras] ids), looks each one up in the shared
// database (ref, and refpos for the suite's virtual cameras) and keeps one
// CTunnel per camera address and ports, in a table of 32 rows.
#include "CGenericWorker.h"
#include "CTunnel.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace mrv::brennix {
class SqlConnection;
}

namespace mrv::pnpclient {

struct TunnelEntry {
    std::string address; // empty: the row is free
    std::int32_t httpPort = 0;
    std::int32_t rtspPort = 0;
    std::unique_ptr<CTunnel> tunnel;
    bool seen = false;
    std::string parameters;
};

// A virtual camera's identifier from its refid: the number's first six
// little-endian bytes b0..b5; the kind is b0, the camera number b4 * 256 + b5.
struct VirtualCamera {
    std::string address; // kind, guid (7+ digits) and camera number (4+ digits) in hex; "INVALID" + 12 digits without guid
    int kind = 0;
};
VirtualCamera VirtualCameraOf(double refid, long long guid);

// The first refpos row of a virtual camera, its values in text form.
struct PositionRow {
    std::string nm, x, y, z;
};
// The request parameters that select a virtual camera's picture by its kind
// (1 view, 2 overlay, 3 transcoded); empty for any other kind.
std::string ParametersOf(int kind, const PositionRow& row);

class MainController : public CGenericWorker {
public:
    static constexpr int kRows = 32;

    MainController();
    ~MainController() override;

    bool Stop() override;
    int Run() override;

    // Where tunnels come from (tests give tunnels that reach nothing).
    void SetTunnelFactory(std::function<std::unique_ptr<CTunnel>()> factory) { factory_ = std::move(factory); }
    // The address table the tunnels read (default /proc/net/arp).
    void SetArpTable(std::filesystem::path file) { arpTable_ = std::move(file); }

    // One pass over the settings and the database (the body of Run's loop);
    // opens the database first when it is not open.
    void Pass();
    // Closes and forgets every tunnel.
    void ReleaseTunnels();
    const std::array<TunnelEntry, kRows>& Table() const { return table_; }

    static std::filesystem::path SettingsFile();

private:
    bool OpenDatabase();
    // Looks camera `code` up and marks or fills its row; false when the
    // database failed.
    bool TakeCamera(const std::string& piece, long long code);
    void CloseDatabase();

    std::array<TunnelEntry, kRows> table_;
    std::function<std::unique_ptr<CTunnel>()> factory_;
    std::filesystem::path arpTable_ = "/proc/net/arp";
    std::unique_ptr<mrv::brennix::SqlConnection> db_;
    std::string registryKey_;
    bool appIdRead_ = false;
    bool openFailureLogged_ = false;

    std::mutex stopMutex_;
    std::condition_variable stopEvent_;
    bool stopRequested_ = false;
};

} // namespace mrv::pnpclient
