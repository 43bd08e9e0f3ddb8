#include "Quillon/VideoServerForms.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

QString VideoServerForms::mpeg2Address(std::uint8_t p_nm, bool Unicast) const
{
    const auto channel = queryChannel(p_nm);
    const QString query = channel ? "?camera=" + dec(*channel) : QString();
    if (Unicast)
        return addressPart("axmpeghttp", true, httpPort()) + "/axis-cgi/mpeg2/video.cgi" + query;
    return addressPart("axsdp", true, std::nullopt) + "/axis-cgi/mpeg2/video.cgi" + query;
}

} // namespace mrv::quillon
