#pragma once
// C_IODeviceInterface: what an I/O device driver offers the front class
// C_IODevice. Like the camera drivers it only stores settings and builds
// request URLs; a member that cannot build its URL throws.
#include <cstdint>

#include <QString>

namespace mrv::quillon {

class C_IODeviceInterface {
public:
    virtual ~C_IODeviceInterface() = default;

    virtual QString Brand() const = 0;
    virtual void setBrand(const QString& v) = 0;
    virtual QString Model() const = 0;
    virtual void setModel(const QString& v) = 0;
    virtual QString Usr() const = 0;
    virtual void setUsr(const QString& v) = 0;
    virtual QString Pwd() const = 0;
    virtual void setPwd(const QString& v) = 0;
    virtual QString ip() const = 0;
    virtual void setip(const QString& v) = 0;
    virtual std::int32_t Port() const = 0;
    virtual void setPort(std::int32_t v) = 0;
    virtual QString BrandConectionString() const = 0;
    virtual void setBrandConectionString(const QString& v) = 0;
    virtual QString ModelConectionString() const = 0;
    virtual void setModelConectionString(const QString& v) = 0;
    virtual QString MACConectionString() const = 0;
    virtual void setMACConectionString(const QString& v) = 0;
    virtual QString RemoteIP() const = 0;
    virtual void setRemoteIP(const QString& v) = 0;
    virtual std::int32_t RemotePort() const = 0;
    virtual void setRemotePort(std::int32_t v) = 0;
    virtual std::int32_t RemotePortProxy() const = 0;
    virtual void setRemotePortProxy(std::int32_t v) = 0;
    virtual QString RemotePwd() const = 0;
    virtual void setRemotePwd(const QString& v) = 0;
    virtual bool UseProxy() const = 0;
    virtual void setUseProxy(bool v) = 0;
    virtual bool RemoteMode() const = 0;
    virtual void setRemoteMode(bool v) = 0;

    // Loads the device model's numbering; 0 on success.
    virtual std::int16_t LoadCfgFromDb() = 0;
    // dev: the output's zero-based number in three digits, then "ON" or "OFF".
    virtual QString ActivationConnectionString(const QString& dev) = 0;
    // Port 255: every output (input) of unit Device.
    virtual QString IOReadOutputConnectionString(std::uint8_t Device, std::uint8_t Port) = 0;
    virtual QString IOReadInputConnectionString(std::uint8_t Device, std::uint8_t Port) = 0;
    virtual QString IOReadStateConnectionString() = 0;
    // Edge 0: input falls from 1 to 0; 1: it rises from 0 to 1.
    virtual QString SimulateEventConnectionString(std::uint8_t Device, std::uint8_t Port, std::uint8_t Edge) = 0;
};

} // namespace mrv::quillon
