#include "Quillon/ParameterClockForms.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

QString ParameterClockForms::axisClockGet() const
{
    return BaseURL()
        + (apiGeneration() == 1 ? "/axis-cgi/admin/getparam.cgi?root.System.ServerDate&root.System.ServerTime"
                               : "/axis-cgi/admin/date.cgi?action=get");
}

QString ParameterClockForms::axisClockSet() const
{
    // The camera gets the wall-clock time of this machine, no zone conversion.
    if (apiGeneration() == 1)
        return BaseURL()
            + clockText("'/this_server/ServerManager.srv?System_Date='yyyy-MM-dd'&System_Time='HH:mm:ss"
                        "'&servermanager_do=set_time'");
    return BaseURL() + "/axis-cgi/admin/date.cgi?action=set" + clockText(kClockQuery);
}

} // namespace mrv::quillon
