#pragma once
// C_Hikvision: the driver of brand key "HIKVISION". Streams on the devices'
// "/h264/ch" channel paths or, at generation 4, the PSIA paths; the picture and
// the event stream of the REST interface; every other request is a generic
// command the camera query control carries out ("/ISAPI" in front at
// generation 5, "&ptzmode=1" behind the PTZ commands at generation 3).
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Hikvision : public C_DriverTemplate {
public:
    C_Hikvision();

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
    QString PTZPositionConnectionString() const override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;

protected:
    // A make that speaks these requests in one fixed form: the forms of
    // generation 2 whatever its generation, every stream on channel 1, and
    // the picture request whatever the model streams.
    enum class Forms { ByGeneration, Fixed };
    C_Hikvision(QString brandKey, Forms forms);

private:
    // The snapshot's size comes from the model record's list as it is now
    // and needs one: without it the request is not made.
    static constexpr ResolutionRule kSnapshotResolution{.modelRecordList = true, .defaultRequired = true};
    // The generation whose request forms apply.
    std::uint8_t formGeneration() const { return forms_ == Forms::Fixed ? 2 : apiGeneration(); }

    const Forms forms_ = Forms::ByGeneration;
    QString stream(std::uint8_t p_nm, const char* scheme, const char* codec, const char* hint) const;
    QString command(const QString& text) const;
    QString ptzCommand(const QString& text) const;
};

} // namespace mrv::quillon
