#include "ProbeCamera.h"

#include "mdl_log.h"

#include "camera/C_DBCam.h"

#include "Quillon/C_Cam.h"

namespace mrv::monitor {

ProbeCamera::ProbeCamera() = default;
ProbeCamera::~ProbeCamera() = default;
ProbeCamera::ProbeCamera(ProbeCamera&&) noexcept = default;
ProbeCamera& ProbeCamera::operator=(ProbeCamera&&) noexcept = default;

qint16 ProbeCamera::cod() const { return record ? record->DbCamId : qint16(-1); }

QString ProbeCamera::name() const { return SummaryName(record ? record->Nm : QString()); }

QString ProbeCamera::key() const { return QString::number(cod()) + QLatin1Char('$') + name(); }

} // namespace mrv::monitor
