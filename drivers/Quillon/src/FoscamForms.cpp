#include "Quillon/FoscamForms.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {
namespace {

// The rate code of a frame rate: 0 (full rate) to 15 (one picture a second);
// none for 0 and for rates above 25.
QString rateCode(std::uint8_t p_Fs)
{
    if (p_Fs >= 23 && p_Fs <= 25)
        return QStringLiteral("0");
    if (p_Fs >= 18 && p_Fs <= 22)
        return QStringLiteral("1");
    if (p_Fs >= 13 && p_Fs <= 17)
        return QStringLiteral("3");
    if (p_Fs >= 8 && p_Fs <= 12)
        return QStringLiteral("6");
    if (p_Fs >= 5 && p_Fs <= 7)
        return QStringLiteral("11");
    if (p_Fs >= 1 && p_Fs <= 4)
        return dec(16 - p_Fs);
    return {};
}

} // namespace

FoscamForms::FoscamForms(QString brandKey)
    : C_DriverTemplate(std::move(brandKey), 2)
{
}

QString FoscamForms::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/snapshot.cgi";
}

// A model without a default resolution gets the camera's own size.
QString FoscamForms::MJPEGConnectionString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t,
    std::uint8_t p_TVStd)
{
    const QString code = resolutionCode(resolution(p_Res, p_TVStd));
    return BaseURL() + "/videostream.cgi?rate=" + rateCode(p_Fs) + (code.isEmpty() ? QString() : "&resolution=" + code);
}

QString FoscamForms::MACConnectionString() const { return BaseURL() + "/get_params.cgi"; }
QString FoscamForms::RestartConnectionString() { return BaseURL() + "/reboot.cgi"; }
QString FoscamForms::GetMotionDetectionLevel(const QString&) { return BaseURL() + "/get_status.cgi"; }

QString FoscamForms::resolutionCode(const QString& value) const
{
    if (value == QLatin1String("320x240"))
        return QStringLiteral("8");
    if (value == QLatin1String("640x480"))
        return QStringLiteral("32");
    return {};
}

} // namespace mrv::quillon
