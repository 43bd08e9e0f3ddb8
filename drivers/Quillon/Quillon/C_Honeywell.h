#pragma once
// C_Honeywell: the driver of brand key "HONEYWELL". Generation 1 the
// get.oid pages and HTTP pictures; 2 and 3 RTP streams and the "/equip/"
// and "/equip2/" identity commands; PTZ on every generation through the
// "/equip/ptzcommand" command, which carries a Pelco-P frame. The
// generation is 0 (no identity or picture request) until a model or the
// generation let sets it.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Honeywell : public C_DriverTemplate {
public:
    C_Honeywell();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;

private:
    // The PTZ command of a Pelco-P frame for camera address 0; "" when the
    // frame cannot be built.
    QString ptzCommand(std::int32_t mask, std::int32_t first, std::int32_t second) const;
    // The identity command of generation 1 (get.oid item), 2 or 3.
    QString identity(const char* oid, const char* command) const;
    // The rtpu address and the stream path of generations 2 and 3.
    QString rtpStream() const;
};

} // namespace mrv::quillon
