#include "Quillon/CgiBinForms.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

QString CgiBinForms::imageChannelQuery(std::uint8_t p_nm) const
{
    if (num() > 1 && p_nm >= 1 && p_nm <= num())
        return "?channel=" + dec(p_nm - 1);
    if (num() > 1 && p_nm == 0 && nm() != 0)
        return "?channel=" + dec(nm() - 1);
    return QStringLiteral("?channel=0");
}

QString CgiBinForms::camctrlMove(std::int16_t Dir)
{
    switch (Dir) {
    case 1: return QStringLiteral("&move=up");
    case 3: return QStringLiteral("&move=left");
    case 4: return QStringLiteral("&move=home");
    case 5: return QStringLiteral("&move=right");
    case 7: return QStringLiteral("&move=down");
    case 9: return QStringLiteral("&zoom=wide");
    case 10: return QStringLiteral("&zoom=tele");
    default: return {};
    }
}

QString CgiBinForms::systemClockGet() const
{
    return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_date&system_time";
}

QString CgiBinForms::systemClockSet() const
{
    return BaseURL() + clockText("'/cgi-bin/admin/setparam.cgi?system_date='yyyy/MM/dd'&system_time='HH:mm:ss");
}

} // namespace mrv::quillon
