#pragma once
// C_Foscam: the driver of brand key "FOSCAM". Plain CGI requests on the
// HTTP port: an MJPEG stream with a rate code and a resolution code, a JPEG
// snapshot, decoder_control.cgi commands (step moves and their stops,
// presets, infrared light), the parameter and status pages and a restart.
// What it shares with the Neocom driver comes from FoscamForms.
#include "Quillon/FoscamForms.h"

namespace mrv::quillon {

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
