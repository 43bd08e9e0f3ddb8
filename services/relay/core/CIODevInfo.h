#pragma once
// The I/O device record of a web session: the device's record from the
// helper server, its state stream request, the camera queries that switch
// an output, and the JSON form of each state text of its stream.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::relay {

class CIODevInfo {
public:
    struct Point {
        std::string name;
        int device = 0;
        int port = 0;
        int outType = 0; // outputs only
        int time = 0;    // outputs only
    };

    CIODevInfo();
    virtual ~CIODevInfo();
    CIODevInfo(const CIODevInfo&) = delete;
    CIODevInfo& operator=(const CIODevInfo&) = delete;

    void SetServer(std::string server) { server_ = std::move(server); }
    void SetPort(int port) { port_ = port; }
    void SetSession(std::string session) { session_ = std::move(session); }
    int Load(int devId);
    std::string GetDispatcherQuery() const;
    std::string GetOutputQuery(int device, int port, int on) const;
    std::string StateToJson(std::string_view state) const;

    const std::string& SessionId() const { return sessionId_; }
    int DevId() const { return devId_; }
    std::int32_t Token() const { return token_; }

    // The records of a helper byte array (tests): whole records only.
    static std::vector<Point> ReadPoints(const std::vector<std::uint8_t>& bytes, bool outputs);
    void SetPoints(std::vector<Point> inputs, std::vector<Point> outputs, int firstDevice, int firstPort)
    {
        inputs_ = std::move(inputs);
        outputs_ = std::move(outputs);
        firstDevice_ = firstDevice;
        firstPort_ = firstPort;
    }

private:
    std::string BuildQuery(const std::string& url, bool stream) const;

    std::string sessionId_;
    int devId_ = 0;
    std::int32_t token_;
    std::string url_, proxy_, user_, password_;
    std::string server_;
    int port_ = 80;
    std::string session_;
    std::string chain_;
    std::string state_;
    std::vector<Point> inputs_;
    std::vector<Point> outputs_;
    int firstDevice_ = 0;
    int firstPort_ = 0;
};

} // namespace mrv::relay
