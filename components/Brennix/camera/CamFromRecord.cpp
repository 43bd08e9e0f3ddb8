/*
 * Copies a loaded record's connection settings into a driver through its setters; the record stays
 * unchanged, and the "ONVIF(" prefix test is case-sensitive.
 */
#include "camera/CamFromRecord.h"

#include "camera/C_DBCam.h"

#include "Quillon/C_Cam.h"

namespace mrv::brennix {

void SetCamFromDBCam(const C_DBCam& record, quillon::C_Cam& cam)
{
    cam.setip(record.ip.startsWith(QLatin1String("ONVIF(")) ? record.ZudPPTm : record.ip);
    cam.setPort(record.Port);
    cam.setRTSPPort(record.RTSPPort);
    cam.setUsr(record.usr);
    cam.setPwd(record.Pwd);
    cam.setnm(record.num);
    cam.setModel(record.Model());
    cam.setExtraOptions(record.ExtraOptions);
}

} // namespace mrv::brennix
