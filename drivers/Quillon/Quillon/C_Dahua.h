#pragma once
// C_Dahua: the driver of brand key "DAHUA". "/cgi-bin/" configuration, PTZ,
// alarm and event requests; video on "/cam/realmonitor". A stop of a move is
// the last start request with "start" turned into "stop".
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Dahua : public C_DriverTemplate {
public:
    C_Dahua();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

private:
    QString stream(std::uint8_t p_nm, const char* scheme, const char* hint) const;
    QString ptz(const QString& command) const;
    // A move or stop request; an empty command is no request and leaves the
    // last move as it was, so that a later stop still stops it.
    QVariant move(const QString& command);
    QString stopCommand() const;
    QString preset(const char* code, std::int32_t number) const;
    QString videoIn(const char* setting) const;
    
    // The query of the last move request, from which a stop is made.
    QString lastPTZCommand_;
};

} // namespace mrv::quillon
