#pragma once
// FoscamForms: the pieces class of the Foscam requests that the Neocom ones
// share (C_Foscam, C_Neocom): plain CGI requests on the HTTP port, an MJPEG
// stream with a rate code and a resolution code, a JPEG snapshot, the
// parameter and status pages and a restart; a make gives its own resolution
// codes.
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

} // namespace mrv::quillon
