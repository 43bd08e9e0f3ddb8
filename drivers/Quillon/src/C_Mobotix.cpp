#include "Quillon/C_Mobotix.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

#include <cmath>

namespace mrv::quillon {

C_Mobotix::C_Mobotix()
    : ParameterClockForms(QStringLiteral("MOBOTIX"), 1)
{
}

// What the model record says now, also before LoadCfgFromDb.
bool C_Mobotix::IrCutFilter() const { return modelRecord().HasIrCutFilter(); }

// ------------------------------------------------------- streams, images

QString C_Mobotix::MJPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t p_Fs, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/control/faststream.jpg?stream=full&fps=" + dec(p_Fs);
}

QString C_Mobotix::MxPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t p_Fs, std::uint8_t, std::uint8_t)
{
    return addressPart("rhttp", true, httpPort()) + "/control/faststream.jpg?stream=MxPEG&iframerefresh=2&noaudio&fps="
        + dec(p_Fs);
}

QString C_Mobotix::SnapShotString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    const QString r = resolution(p_Res, p_TVStd, kResolutionNeedsDefault);
    // The camera's quality runs from 0 to 100 (best).
    const QString quality = "quality=" + dec(clampQuality(100 - p_comp, 0, 100));
    return BaseURL() + "/cgi-bin/image.jpg?" + (r.isEmpty() ? quality : "size=" + r + u'&' + quality);
}

// --------------------------------------------------------- device queries

// The smallest picture answers for the model and its MAC address.
QString C_Mobotix::MACConnectionString() const { return BaseURL() + "/cgi-bin/image.jpg?size=160x120&quality=1"; }
QString C_Mobotix::ModelConectionString() const { return MACConnectionString(); }
QString C_Mobotix::BrandConectionString() const { return {}; }
QString C_Mobotix::RestartConnectionString() { return BaseURL() + "/axis-cgi/admin/restart.cgi"; }

// --------------------------------------------------------------------- PTZ

QVariant C_Mobotix::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kSteps[] = {"x=-100&y=100", "x=0&y=100", "x=100&y=100", "x=-100&y=0", "center=yes",
        "x=100&y=0", "x=-100&y=-100", "x=0&y=-100", "x=100&y=-100", "zoomrel=-200", "zoomrel=250"};
    return BaseURL() + "/control/click.cgi?moverel&" + (Dir >= 0 && Dir <= 10 ? QLatin1String(kSteps[Dir]) : QLatin1String());
}

QVariant C_Mobotix::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h)
{
    return BaseURL() + "/axis-cgi/com/ptz.cgi?speed=100&camera=" + dec(cameraNumber()) + "&imagewidth=" + dec(w)
        + "&imageheight=" + dec(h) + "&center=" + dec(X) + u',' + dec(Y);
}

QVariant C_Mobotix::PTZMoveTo(const QVariant&, const QVariant&, const QVariant&)
{
    return BaseURL() + "/control/click.cgi";
}

QString C_Mobotix::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    if (p_Bar == 0)
        throw DriverError("zoom bar of length 0");
    const std::int32_t z = toLong(std::trunc(static_cast<double>(p_Coor) / p_Bar * 7000.0));
    return BaseURL() + "/control/click.cgi?zoom=" + dec(static_cast<long long>(z) + 1000);
}

QString C_Mobotix::PTZPositionConnectionString() const
{
    return BaseURL() + "/axis-cgi/com/ptz.cgi?query=position&camera=" + dec(cameraNumber());
}

// ----------------------------------------------------- I/O, audio, clock

QString C_Mobotix::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    const QString mask = QString::number(std::ldexp(1.0, code->number), 'f', 0);
    return BaseURL() + "/control/rcontrol?action=" + (code->on ? "sigouthigh" : "sigoutlow") + "&outmask=" + mask;
}

QString C_Mobotix::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/control/control?read&section=eventcontrol&input" + dec(IOPort) + "_check";
}

QString C_Mobotix::AudioReceiveString() { return BaseURL() + "/axis-cgi/audio/receive.cgi"; }
QString C_Mobotix::AudioTransmitString() { return BaseURL() + "/axis-cgi/audio/transmit.cgi"; }

QString C_Mobotix::GetDateAndTime() { return axisClockGet(); }
QString C_Mobotix::SetDateAndTime() { return axisClockSet(); }

QString C_Mobotix::IrCutFilterOn() { return BaseURL() + "/control/control?set&section=general&camera=right"; }
QString C_Mobotix::IrCutFilterOff() { return BaseURL() + "/control/control?set&section=general&camera=left"; }
QString C_Mobotix::IrLightOn() { return BaseURL() + "/control/rcontrol?action=irledson"; }
QString C_Mobotix::IrLightOff() { return BaseURL() + "/control/rcontrol?action=irledsoff"; }

} // namespace mrv::quillon
