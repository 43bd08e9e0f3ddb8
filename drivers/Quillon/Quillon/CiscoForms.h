#pragma once
// CiscoForms: the pieces class of the Cisco requests that the Planet ones
// share (C_Cisco, c_Planet): the stream channel, the snapshot quality and the
// requests of generation 2.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class CiscoForms : public C_DriverTemplate {
protected:
    explicit CiscoForms(QString brandKey);

    // The stream channel: the stream of p_nm counted from 1.
    std::uint8_t streamChannel(std::uint8_t p_nm) const { return static_cast<std::uint8_t>(streamNumber(p_nm) + 1); }
    // p_comp / 20, rounded half to even and held to 1..5.
    static int snapshotQuality(std::uint8_t p_comp);
    // The JPEG snapshot with quality and, unless p_Res is 255, the size number.
    QString cgiSnapshot(std::uint8_t p_Res, std::uint8_t p_comp) const;
    // scheme "://" address ":" RTSP port "/img/media.sav", no login, no relay.
    QString mediaSav(const char* scheme) const;
    QString queryIo() const { return BaseURL() + "/io/query_io.cgi"; }
    QString utilQuery() const { return BaseURL() + "/util/query.cgi"; }
};

} // namespace mrv::quillon
