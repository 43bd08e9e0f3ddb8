#include "Quillon/C_Flir.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Flir::C_Flir()
    : C_DriverTemplate(QStringLiteral("FLIR"), 2)
{
}

QString C_Flir::stream(const char* scheme, std::uint8_t p_nm) const
{
    return streamAddress(scheme, true) + "/ch" + dec(streamNumber(p_nm));
}

// RTP unicast, or multicast when asked; MJPEG always unicast.
static const char* rtpScheme(bool Unicast) { return Unicast ? "rtpu" : "rtpm"; }

QString C_Flir::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream("rtpu", p_nm) + "&forcecodec=mjpeg";
}

QString C_Flir::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return stream(rtpScheme(Unicast), p_nm);
}

QString C_Flir::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(rtpScheme(Unicast), p_nm) + "&forcecodec=h264";
}

QString C_Flir::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/graphics/livevideo/stream/stream3.jpg";
}

QString C_Flir::MACConnectionString() const { return BaseURL() + "/page/factory/production/info"; }
QString C_Flir::ModelConectionString() const { return MACConnectionString(); }

} // namespace mrv::quillon
