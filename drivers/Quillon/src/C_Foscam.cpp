#include "Quillon/C_Foscam.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Foscam::C_Foscam()
    : FoscamForms(QStringLiteral("FOSCAM"))
{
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
