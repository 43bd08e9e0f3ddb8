#pragma once
// C_Pelco: the driver of brand key "PELCO". Every request chooses its form
// by the generation (2 to 5): MJPEG and the tunnelled MPEG-4 stream through
// the maker's streamer ("/?" paths, "http://" and "rhttp://" strings), RTP
// and RTSP streams by number, and the maker's virtual PTZ paths
// ("/ContinuousPTZ?", "/SetPosition?", "/GetPosition", "/GetModelName";
// a "2" after the name outside generation 2) that the camera query control
// carries out. The generation let names the generation less one.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Pelco : public C_DriverTemplate {
public:
    C_Pelco();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString PTZPositionConnectionString() const override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;

private:
    // A virtual path with the "2" of the generations other than 2.
    QString virtualPath(const char* name) const;
    // scheme "://" [credentials] [relay, whose camera URL is an rhttp one]
    // address ":" HTTP port: the maker's streamer behind the relay.
    QString tunnelAddress(const char* scheme) const;
    // scheme [credentials] address ":" RTSP port "/stream" number, and "m"
    // for multicast.
    QString rtpStream(const char* scheme, bool Unicast, std::uint8_t p_nm) const;
};

} // namespace mrv::quillon
