#include "Quillon/C_Foscam.h"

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

C_Foscam::C_Foscam()
    : FoscamForms(QStringLiteral("FOSCAM"))
{
}

QString FoscamForms::resolutionCode(const QString& value) const
{
    if (value == QLatin1String("320x240"))
        return QStringLiteral("8");
    if (value == QLatin1String("640x480"))
        return QStringLiteral("32");
    return {};
}

QString C_Foscam::ModelConectionString() const { return MACConnectionString(); }

QString C_Foscam::command(const QString& number) const { return BaseURL() + "/decoder_control.cgi?command=" + number; }

// A direction stop follows the move it stops (a diagonal one by its up or
// down stop), a zoom stop a zoom move; anything else has nothing to stop and
// sends no request, as do home and the codes outside the table. The camera
// answers the next number after a move with another move, so it is never
// sent for a stop on a guess.
QVariant C_Foscam::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kMoves[] = {"91", "0", "90", "6", nullptr, "4", "93", "2", "92", "16", "18"};
    QString number;
    if (Dir >= 0 && Dir <= 10 && kMoves[Dir]) {
        number = QLatin1String(kMoves[Dir]);
    } else if (Dir == -1) {
        const QString& last = m_LastPTZCommand;
        if (last == "0" || last == "2" || last == "4" || last == "6")
            number = dec(last.toInt() + 1);
        else if (last == "90" || last == "91")
            number = QStringLiteral("1");
        else if (last == "92" || last == "93")
            number = QStringLiteral("3");
    } else if (Dir == -2) {
        if (m_LastPTZCommand == "16" || m_LastPTZCommand == "18")
            number = dec(m_LastPTZCommand.toInt() + 1);
    }
    if (number.isEmpty())
        return {};
    const QString request = command(number);
    m_LastPTZCommand = number;
    return request;
}

// A preset is its number n: stored with command 2n + 28, recalled with 2n + 29.
QString C_Foscam::PTZSetPreset(const QString& p_presetname)
{
    return command(dec(2 * presetKey(p_presetname, 16369) + 28));
}

QString C_Foscam::PTZGotoPreset(const QString& p_presetname)
{
    return command(dec(2 * presetKey(p_presetname, 16369) + 29));
}

QString C_Foscam::IrLightOn() { return command(QStringLiteral("95")); }
QString C_Foscam::IrLightOff() { return command(QStringLiteral("94")); }

} // namespace mrv::quillon
