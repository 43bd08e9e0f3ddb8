#include "Quillon/c_Planet.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

c_Planet::c_Planet()
    : CiscoForms(QStringLiteral("PLANET"))
{
}

QString c_Planet::SnapShotString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t)
{
    return cgiSnapshot(p_Res, p_comp);
}

QString c_Planet::MJPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/img/video.mjpeg";
}

QString c_Planet::MPEG4ConnectionString(std::uint8_t, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return mediaSav(streamScheme(Unicast));
}

QString c_Planet::ModelConectionString() const { return utilQuery(); }
QString c_Planet::MACConnectionString() const { return utilQuery(); }
QString c_Planet::IOInputConnectionString(std::uint8_t) { return queryIo(); }

// The outputs are counted from 1 on the camera.
QString c_Planet::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/io/ioctrl.cgi?output_" + dec(code->number + 1) + u'=' + (code->on ? "1" : "0");
}

// The camera's filter switch reads 0 for on and 1 for off.
QString c_Planet::IrCutFilterOn() { return BaseURL() + "/io/filterctrl.cgi?filter=0"; }
QString c_Planet::IrCutFilterOff() { return BaseURL() + "/io/filterctrl.cgi?filter=1"; }

} // namespace mrv::quillon
