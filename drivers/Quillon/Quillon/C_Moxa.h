#pragma once
// C_Moxa: the driver of network I/O modules (brand key "MOXA") and of the
// suite's virtual I/O module (brand key "MORVANE", model "Morvane Virtual
// ZEMB"), which answers the same CGI paths. Module and point numbering come
// from the I/O device properties of the model.
#include "Quillon/C_IODeviceInterface.h"

#include <memory>

namespace mrv::gavrel {
class CGavrel;
}

namespace mrv::quillon {

class C_Moxa : public C_IODeviceInterface {
public:
    C_Moxa();
    ~C_Moxa() override;

    QString Brand() const override { return QStringLiteral("MOXA"); }
    void setBrand(const QString&) override {}
    QString Model() const override { return model_; }
    void setModel(const QString& v) override { model_ = v; }
    QString Usr() const override { return usr_; }
    void setUsr(const QString& v) override;
    QString Pwd() const override { return pwd_; }
    void setPwd(const QString& v) override;
    QString ip() const override { return ip_; }
    void setip(const QString& v) override;
    std::int32_t Port() const override { return port_; }
    void setPort(std::int32_t v) override { port_ = v; }
    QString BrandConectionString() const override { return {}; }
    void setBrandConectionString(const QString&) override {}
    QString ModelConectionString() const override;
    void setModelConectionString(const QString&) override {}
    QString MACConectionString() const override;
    void setMACConectionString(const QString&) override {}
    QString RemoteIP() const override { return remoteIP_; }
    void setRemoteIP(const QString& v) override;
    std::int32_t RemotePort() const override { return remotePort_; }
    void setRemotePort(std::int32_t v) override { remotePort_ = v; }
    std::int32_t RemotePortProxy() const override { return remotePortProxy_; }
    void setRemotePortProxy(std::int32_t v) override { remotePortProxy_ = v; }
    QString RemotePwd() const override { return remotePwd_; }
    void setRemotePwd(const QString& v) override { remotePwd_ = v; }
    bool UseProxy() const override { return useProxy_; }
    void setUseProxy(bool v) override { useProxy_ = v; }
    bool RemoteMode() const override { return remoteMode_; }
    void setRemoteMode(bool v) override;

    std::int16_t LoadCfgFromDb() override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOReadOutputConnectionString(std::uint8_t Device, std::uint8_t Port) override;
    QString IOReadInputConnectionString(std::uint8_t Device, std::uint8_t Port) override;
    QString IOReadStateConnectionString() override;
    QString SimulateEventConnectionString(std::uint8_t Device, std::uint8_t Port, std::uint8_t Edge) override;

    // Smallest 2^k (k 0..30) not below x; 0 when x is above 2^30.
    static std::int32_t NextPowerOfTwo(double x);

private:
    QString DeviceHost() const;
    QString base() const;
    gavrel::CGavrel& props() const;
    // Points per module, refusing a model whose numbering is not known.
    std::int16_t pointsPerModule() const;

    QString model_, hostAddress_, ip_;
    std::int32_t port_ = 0;
    QString usr_, pwd_;
    bool useProxy_ = false, remoteMode_ = false;
    QString remoteIP_;
    std::int32_t remotePort_ = 0;
    QString remotePwd_;
    std::int32_t remotePortProxy_ = 0;
    QString credentialPrefix_;
    mutable std::unique_ptr<gavrel::CGavrel> props_;
};

} // namespace mrv::quillon
