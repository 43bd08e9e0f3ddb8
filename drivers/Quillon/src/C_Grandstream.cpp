#include "Quillon/C_Grandstream.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Grandstream::C_Grandstream()
    : C_DriverTemplate(QStringLiteral("GRANDSTREAM"), 2)
{
}

QString C_Grandstream::streamId(std::uint8_t p_nm) const { return dec(4 * streamNumber(p_nm)); }

// The camera streams over RTSP as it is set up; the string is the same for
// multicast.
QString C_Grandstream::H264ConnectionString(std::uint8_t p_nm, bool, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return streamAddress("rtsp", true) + u'/' + streamId(p_nm) + "&forcecodec=h264";
}

QString C_Grandstream::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/goform/stream?cmd=get&channel=" + streamId(p_nm);
}

QString C_Grandstream::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/snapshot/view0.jpg";
}

QString C_Grandstream::MACConnectionString() const { return BaseURL() + "/goform/systeminfo?cmd=get"; }
QString C_Grandstream::ModelConectionString() const { return MACConnectionString(); }

} // namespace mrv::quillon
