#pragma once
// C_Morvane: the driver of brand key "MORVANE", the suite's own virtual
// cameras. It asks the virtual camera server (outside the suite, HTTP port
// 8088 unless set) for the stream of one of four kinds: a matrix
// ("/fenwyn.cgi"), a dynamic overlay ("/dynoverlay.cgi"), a synthetic
// picture ("/synthetic.cgi") or a transcoded camera ("/transcoded.cgi"). For
// a server on this machine ("localhost") the kind's settings come from
// ExtraOptions, fields separated by "|". No PTZ, light, picture or identity
// request; the generation let does nothing.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Morvane : public C_DriverTemplate {
public:
    C_Morvane();

    std::uint8_t num() const override { return 0; }
    bool PTZ() const override { return false; }
    void setPTZ(bool) override {}
    bool BackLight() const override { return false; }
    void setBackLight(bool) override {}
    bool IrCutFilter() const override { return false; }
    void setIrCutFilter(bool) override {}
    bool IrLight() const override { return false; }
    void setIrLight(bool) override {}
    bool PTZControl() const override { return false; }
    void setPTZControl(bool) override {}
    QString ExtraOptions() const override { return extraOptions_; }
    void setExtraOptions(const QString& v) override { extraOptions_ = v; }

    QString BaseURL() const override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;

private:
    // The server's HTTP port: Port, or 8088.
    std::int32_t serverPort() const;
    // The host the stream requests name: the address, or for "localhost" the
    // relay when the camera is reached through it without its query proxy.
    QString StreamServerHost() const;
    // The kind's path, with its settings for a local server, and the query
    // up to the frame rate; scheme and suffix make the member's request.
    QString stream(const char* scheme, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                   std::uint8_t p_TVStd, const char* suffix);

    QString extraOptions_;
};

} // namespace mrv::quillon
