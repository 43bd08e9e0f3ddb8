#pragma once
// C_Axis: the driver of brand key "AXIS", also the driver of every key the
// factory does not know. Requests go to the camera's /axis-cgi interface;
// streams are RTSP over HTTP ("rhttp") or RTP multicast ("rtpm").
#include "Quillon/ParameterClockForms.h"

namespace mrv::quillon {

class C_Axis : public ParameterClockForms {
public:
    C_Axis();

    // Streams, snapshot and device queries.
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString VideoByProfileConnectionString(std::uint8_t p_nm, bool Unicast, const QString& p_ProfileName) override;
    QString MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast) override;
    QString BrandConectionString() const override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString CheckVideoStatus() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString RestartConnectionString() override;
    QString SetBootPConnectionString() override;

    // PTZ and presets.
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString PTZPositionConnectionString() const override;
    QString PTZControlConnectionString() const override;
    QString MoveToHomeDLock() override;

    // I/O, audio, clock and image controls.
    QString ActivationConnectionString(const QString& dev) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString AudioEnabled() override;
    QString AudioParameterString() override;
    QString AudioReceiveString() override;
    QString AudioTransmitString() override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

    // Edge recording buffers.
    QString StartBuffer(const QString& p_BufferName, const QString& p_uri, std::int16_t p_prealarm,
                        std::int16_t p_postalarm, std::int16_t p_predelay, std::int16_t p_postdelay) override;
    QString StopBuffer(const QString& p_BufferName) override;
    QString ResetBuffer(const QString& p_BufferName) override;
    QString GetBufferImage(const QString& p_BufferName, const QVariant& p_Index) override;

    // Bitrate estimate (kbit/s) for a resolution "WxH", a frame rate and a
    // compression level; 0 when none can be given.
    static std::int32_t GetBitRate(const QString& resolution, std::uint8_t p_fps, std::uint8_t level);

protected:
    // A make that speaks the same interface under its own key.
    C_Axis(QString brandKey, std::uint8_t apiGeneration);

private:
    // The stream requests name a size always: the default stands for 255 and
    // for an entry the table does not hold.
    static constexpr ResolutionRule kStreamResolution{.unknownTakesDefault = true};
    QString resolutionPart(std::uint8_t p_Res, std::uint8_t p_TVStd, QString* text);
    QString streamHead(bool Unicast) const;
    QString ptz(const QString& query) const;
};

} // namespace mrv::quillon
