#pragma once
// C_IODevice: the I/O device front class (ProgID "Quillon.C_IODevice") for
// network I/O modules ("MOXA") and the suite's own virtual I/O module
// ("MORVANE"). Set Brand first; then Model, credentials, ip, Port and relay
// settings; call LoadCfgFromDb and ask for request URLs. It opens no
// connection, and no member throws: failures give "", 0 or false.
#include <cstdint>
#include <memory>

#include <QString>

namespace mrv::quillon {

class C_IODeviceInterface;

class C_IODevice {
public:
    static constexpr const char* kProgId = "Quillon.C_IODevice";
    static constexpr const char* kClassId = "{0749C1D9-38EC-4AC3-B06A-EF3D66C208D1}";

    C_IODevice();
    ~C_IODevice();
    C_IODevice(const C_IODevice&) = delete;
    C_IODevice& operator=(const C_IODevice&) = delete;

    QString Brand() const;
    void setBrand(const QString& v);
    QString Model() const;
    void setModel(const QString& v);
    QString Usr() const;
    void setUsr(const QString& v);
    QString Pwd() const;
    void setPwd(const QString& v);
    QString ip() const;
    void setip(const QString& v);
    std::int32_t Port() const;
    void setPort(std::int32_t v);
    QString BrandConectionString() const;
    void setBrandConectionString(const QString& v);
    QString ModelConectionString() const;
    void setModelConectionString(const QString& v);
    QString RemoteIP() const;
    void setRemoteIP(const QString& v);
    std::int32_t RemotePort() const;
    void setRemotePort(std::int32_t v);
    std::int32_t RemotePortProxy() const;
    void setRemotePortProxy(std::int32_t v);
    QString RemotePwd() const;
    void setRemotePwd(const QString& v);
    bool UseProxy() const;
    void setUseProxy(bool v);
    bool RemoteMode() const;
    void setRemoteMode(bool v);
    // 0 when loaded; -1 when it failed or there is no driver.
    std::int16_t LoadCfgFromDb();
    QString ActivationConnectionString(const QString& dev);
    QString IOReadOutputConnectionString(std::uint8_t Device, std::uint8_t Port = 255);
    QString IOReadInputConnectionString(std::uint8_t Device, std::uint8_t Port = 255);
    QString IOReadStateConnectionString();
    QString SimulateEventConnectionString(std::uint8_t Device, std::uint8_t Port, std::uint8_t Edge);
    QString MACConectionString() const;
    void setMACConectionString(const QString& v);
    bool O3C() const;
    bool MRVP() const;

private:
    template <typename R, typename F>
    R call(R empty, F&& f) const;
    template <typename F>
    void put(F&& f);

    std::unique_ptr<C_IODeviceInterface> driver_;
    QString ip_;
};

} // namespace mrv::quillon
