#include "Quillon/C_IODevice.h"

#include "Quillon/AddressForms.h"
#include "Quillon/C_IODeviceInterface.h"
#include "Quillon/modFuncs.h"

#include <exception>

namespace mrv::quillon {

C_IODevice::C_IODevice() = default;
C_IODevice::~C_IODevice() = default;

template <typename R, typename F> R C_IODevice::call(R empty, F&& f) const
{
    if (!driver_)
        return empty;
    try {
        return f(*driver_);
    } catch (const std::exception&) {
        return empty;
    }
}

template <typename F> void C_IODevice::put(F&& f)
{
    if (!driver_)
        return;
    try {
        f(*driver_);
    } catch (const std::exception&) {
    }
}

QString C_IODevice::Model() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.Model(); });
}

void C_IODevice::setModel(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setModel(v); });
}

QString C_IODevice::Usr() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.Usr(); });
}

void C_IODevice::setUsr(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setUsr(v); });
}

QString C_IODevice::Pwd() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.Pwd(); });
}

void C_IODevice::setPwd(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setPwd(v); });
}

std::int32_t C_IODevice::Port() const
{
    return call(std::int32_t { 0 }, [&](C_IODeviceInterface& d) { return d.Port(); });
}

void C_IODevice::setPort(std::int32_t v)
{
    put([&](C_IODeviceInterface& d) { d.setPort(v); });
}

QString C_IODevice::BrandConectionString() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.BrandConectionString(); });
}

void C_IODevice::setBrandConectionString(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setBrandConectionString(v); });
}

QString C_IODevice::ModelConectionString() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.ModelConectionString(); });
}

void C_IODevice::setModelConectionString(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setModelConectionString(v); });
}

QString C_IODevice::RemoteIP() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.RemoteIP(); });
}

void C_IODevice::setRemoteIP(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setRemoteIP(v); });
}

std::int32_t C_IODevice::RemotePort() const
{
    return call(std::int32_t { 0 }, [&](C_IODeviceInterface& d) { return d.RemotePort(); });
}

void C_IODevice::setRemotePort(std::int32_t v)
{
    put([&](C_IODeviceInterface& d) { d.setRemotePort(v); });
}

std::int32_t C_IODevice::RemotePortProxy() const
{
    return call(std::int32_t { 0 }, [&](C_IODeviceInterface& d) { return d.RemotePortProxy(); });
}

void C_IODevice::setRemotePortProxy(std::int32_t v)
{
    put([&](C_IODeviceInterface& d) { d.setRemotePortProxy(v); });
}

QString C_IODevice::RemotePwd() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.RemotePwd(); });
}

void C_IODevice::setRemotePwd(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setRemotePwd(v); });
}

bool C_IODevice::UseProxy() const
{
    return call(false, [&](C_IODeviceInterface& d) { return d.UseProxy(); });
}

void C_IODevice::setUseProxy(bool v)
{
    put([&](C_IODeviceInterface& d) { d.setUseProxy(v); });
}

bool C_IODevice::RemoteMode() const
{
    return call(false, [&](C_IODeviceInterface& d) { return d.RemoteMode(); });
}

void C_IODevice::setRemoteMode(bool v)
{
    put([&](C_IODeviceInterface& d) { d.setRemoteMode(v); });
}

QString C_IODevice::ActivationConnectionString(const QString& dev)
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.ActivationConnectionString(dev); });
}

QString C_IODevice::IOReadOutputConnectionString(std::uint8_t Device, std::uint8_t Port)
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.IOReadOutputConnectionString(Device, Port); });
}

QString C_IODevice::IOReadInputConnectionString(std::uint8_t Device, std::uint8_t Port)
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.IOReadInputConnectionString(Device, Port); });
}

QString C_IODevice::IOReadStateConnectionString()
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.IOReadStateConnectionString(); });
}

QString C_IODevice::SimulateEventConnectionString(std::uint8_t Device, std::uint8_t Port, std::uint8_t Edge)
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.SimulateEventConnectionString(Device, Port, Edge); });
}

QString C_IODevice::MACConectionString() const
{
    return call(QString(), [&](C_IODeviceInterface& d) { return d.MACConectionString(); });
}

void C_IODevice::setMACConectionString(const QString& v)
{
    put([&](C_IODeviceInterface& d) { d.setMACConectionString(v); });
}

QString C_IODevice::Brand() const
{
    return call(QString(), [](C_IODeviceInterface& d) { return d.Brand(); });
}

void C_IODevice::setBrand(const QString& v)
{
    if (driver_) {
        try {
            if (driver_->Brand() == v)
                return;
        } catch (const std::exception&) {
            return;
        }
    }
    driver_.reset();
    driver_ = CreateIODriver(v);
}

QString C_IODevice::ip() const { return ip_; }

void C_IODevice::setip(const QString& v)
{
    ip_ = v;
    const QString address = driverAddress(v);
    put([&](C_IODeviceInterface& d) { d.setip(address); });
}

bool C_IODevice::O3C() const { return hasForm(ip_, "O3C("); }
bool C_IODevice::MRVP() const { return hasForm(ip_, "MRVP("); }

std::int16_t C_IODevice::LoadCfgFromDb()
{
    return call(std::int16_t { -1 }, [](C_IODeviceInterface& d) { return d.LoadCfgFromDb(); });
}

} // namespace mrv::quillon
