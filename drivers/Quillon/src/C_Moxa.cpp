#include "Quillon/C_Moxa.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"

#include "Gavrel/CGavrel.h"

namespace mrv::quillon {

namespace {
const QString kVirtualModule = QStringLiteral("MORVANE VIRTUAL ZEMB");
}

C_Moxa::C_Moxa() = default;
C_Moxa::~C_Moxa() = default;

void C_Moxa::setUsr(const QString& v)
{
    usr_ = v;
    credentialPrefix_ = url::credentialPrefix(usr_, pwd_);
}

void C_Moxa::setPwd(const QString& v)
{
    pwd_ = v;
    credentialPrefix_ = url::credentialPrefix(usr_, pwd_);
}

void C_Moxa::setip(const QString& v)
{
    ip_ = v;
    if (v.left(4).toUpper() == "O3C(") {
        if (v.size() < 5)
            throw DriverError("incomplete address form");
        hostAddress_ = v.mid(4, v.size() - 5);
    } else {
        hostAddress_ = v;
    }
}

void C_Moxa::setRemoteIP(const QString& v)
{
    remoteIP_ = v;
    if (!v.isEmpty())
        remoteMode_ = true;
}

void C_Moxa::setRemoteMode(bool v)
{
    remoteMode_ = v;
    if (!v)
        useProxy_ = false;
}

// The virtual module runs on the recording server: on this machine, or on the
// remote site when that is reached directly.
QString C_Moxa::DeviceHost() const
{
    if (model_.toUpper() == kVirtualModule)
        return remoteMode_ && !useProxy_ ? remoteIP_ : QStringLiteral("localhost");
    return hostAddress_;
}

QString C_Moxa::base() const
{
    return "http://" + credentialPrefix_ + url::relayQueryPrefix(useProxy_, remoteIP_, remotePortProxy_, remotePwd_) +
           url::checkedHost(DeviceHost()) + u':' + dec(url::portOr(port_, url::kHttpPort));
}

gavrel::CGavrel& C_Moxa::props() const
{
    if (!props_)
        props_ = std::make_unique<gavrel::CGavrel>();
    return *props_;
}

std::int16_t C_Moxa::pointsPerModule() const
{
    const std::int16_t n = props().InputsPerModule();
    if (n <= 0)
        throw DriverError("device model has no point numbering");
    return n;
}

std::int16_t C_Moxa::LoadCfgFromDb()
{
    gavrel::CGavrel& p = props();
    p.setBrand("MOXA");
    p.setModel(model_.toStdString());
    p.LoadProperties();
    return 0;
}

QString C_Moxa::ModelConectionString() const { return base() + "/cgi-bin/model.cgi"; }

QString C_Moxa::MACConectionString() const { return base() + "/cgi-bin/macaddress.cgi"; }

QString C_Moxa::IOReadStateConnectionString() { return base() + "/cgi-bin/io/states.cgi"; }

QString C_Moxa::IOReadOutputConnectionString(std::uint8_t Device, std::uint8_t Port)
{
    if (Port == 255)
        return base() + "/cgi-bin/io/readalloutputs.cgi?dev=" + dec(Device);
    return base() + "/cgi-bin/io/readoutput.cgi?dev=" + dec(Device) + "&port=" + dec(Port);
}

QString C_Moxa::IOReadInputConnectionString(std::uint8_t Device, std::uint8_t Port)
{
    if (Port == 255)
        return base() + "/cgi-bin/io/readallinputs.cgi?dev=" + dec(Device);
    return base() + "/cgi-bin/io/readinput.cgi?dev=" + dec(Device) + "&port=" + dec(Port);
}

QString C_Moxa::ActivationConnectionString(const QString& dev)
{
    // dev: zero-based output number over all modules, three digits, "ON"/"OFF".
    const std::int16_t n = textToInteger(dev.left(3));
    const std::int16_t per = pointsPerModule();
    const std::int16_t device = checkedInteger(n / per + props().FirstModule());
    const std::int16_t port = checkedInteger(n % per + props().FirstInput());
    const int action = dev.mid(3) == "ON" ? 1 : 0;
    return base() + "/cgi-bin/io/writeoutput.cgi?dev=" + dec(device) + "&port=" + dec(port) + "&action=" +
           dec(action);
}

std::int32_t C_Moxa::NextPowerOfTwo(double x)
{
    double p = 1.0;
    for (int k = 0; k <= 30; ++k, p *= 2.0)
        if (p >= x)
            return static_cast<std::int32_t>(p);
    return 0;
}

QString C_Moxa::SimulateEventConnectionString(std::uint8_t Device, std::uint8_t Port, std::uint8_t Edge)
{
    // Sensor numbers: the input's number over all modules, plus a weight above
    // every input number for a rising edge.
    const std::int16_t per = pointsPerModule();
    const std::int16_t input = checkedInteger(static_cast<long long>(Device) * per + Port);
    const std::int16_t span = checkedInteger(static_cast<long long>(per) * props().ModuleCount() + 1);
    const long long sensor = input + static_cast<long long>(Edge) * NextPowerOfTwo(span);
    return base() + "/cgi-bin/tools/forcealarm.cgi?sensor=" + dec(sensor);
}

} // namespace mrv::quillon
