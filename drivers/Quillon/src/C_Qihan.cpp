#include "Quillon/C_Qihan.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Qihan::C_Qihan()
    : C_DriverTemplate(QStringLiteral("QIHAN"), 2, AddressRule::O3C)
{
}

// The channel is nm as it stands (0 included), then the stream.
QString C_Qihan::stream(std::uint8_t p_nm, bool Unicast, const char* hint) const
{
    return streamAddress(streamScheme(Unicast), true) + (Unicast ? "/tcp_live/ch" : "/multicast_live/ch") + dec(nm())
        + u'_' + dec(streamNumber(p_nm)) + QLatin1String(hint);
}

QString C_Qihan::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, Unicast, "&forcecodec=h264");
}

QString C_Qihan::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream(p_nm, true, "&forcecodec=mjpeg");
}

QString C_Qihan::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
}

QString C_Qihan::IrCutFilterOn() { return BaseURL() + "/cgi-bin/Param.cgi?Action=SetTimeColor2Grey&Enable=0"; }
QString C_Qihan::IrCutFilterOff() { return BaseURL() + "/cgi-bin/Param.cgi?Action=SetTimeColor2Grey&Enable=1"; }
QString C_Qihan::MACConnectionString() const { return BaseURL() + "/cgi-bin/Param.cgi?Action=Getnetwork"; }
QString C_Qihan::ModelConectionString() const { return BaseURL() + "/cgi-bin/System.cgi?Action=DeviceModel"; }
QString C_Qihan::RestartConnectionString() { return BaseURL() + "/cgi-bin/System.cgi?Action=Reboot"; }

QString C_Qihan::SetDateAndTime()
{
    return BaseURL() + "/cgi-bin/System.cgi?Action=Time"
        + clockText("'&Year='yyyy'&Month='MM'&Day='dd'&Hour='HH'&Minute='mm'&Second='ss");
}

QVariant C_Qihan::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
