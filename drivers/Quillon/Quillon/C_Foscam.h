#pragma once
// C_Foscam: the driver of brand key "FOSCAM". Plain CGI requests on the
// HTTP port: an MJPEG stream with a rate code and a resolution code, a JPEG
// snapshot, decoder_control.cgi commands (step moves and their stops,
// presets, infrared light), the parameter and status pages and a restart.
//
// FoscamForms holds what the Foscam requests share with the Neocom ones; a
// make gives its own resolution codes.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class FoscamForms : public C_DriverTemplate {
public:
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MACConnectionString() const override;
    QString RestartConnectionString() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;

protected:
    explicit FoscamForms(QString brandKey);
    // The camera's code of a resolution value: "8" for 320x240, "32" for
    // 640x480, else "" (no code).
    virtual QString resolutionCode(const QString& value) const;
};

class C_Foscam : public FoscamForms {
public:
    C_Foscam();

    QString ModelConectionString() const override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString IrLightOn() override;
    QString IrLightOff() override;

private:
    QString command(const QString& number) const;
    // The command number of the last step request sent; the stops read it.
    QString m_LastPTZCommand;
};

} // namespace mrv::quillon
