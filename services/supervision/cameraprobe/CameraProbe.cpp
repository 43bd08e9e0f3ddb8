#include "CameraProbe.h"

#include "camera/C_DBCam.h"
#include "camera/CamFromRecord.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/modICQTools.h"
#include "Quillon/C_Cam.h"

#include <stdexcept>

namespace mrv::monitor {

ProbeCamera PrepareCamera(mrv::brennix::C_DBConnection& db, qint16 cod)
{
    ProbeCamera camera;
    camera.record = std::make_unique<mrv::brennix::C_DBCam>();
    camera.record->setDBConn(&db);
    if (camera.record->LoadCamera(cod) != 0)
        throw std::runtime_error("camera " + std::to_string(cod) + " cannot be loaded");
    camera.driver = std::make_unique<mrv::quillon::C_Cam>();
    camera.driver->setBrand(camera.record->Brand.toUpper());
    camera.driver->setModel(camera.record->Model());
    camera.driver->setRemoteMode(false);
    camera.driver->setUseProxy(false);
    camera.driver->LoadCfgFromDb();
    mrv::brennix::SetCamFromDBCam(*camera.record, *camera.driver);
    return camera;
}

void AimQuery(mrv::falloway::CCamQuery& query, const ProbeCamera& camera, const QString& dispatcher)
{
    query.Cancel();
    query.setBrand(mrv::falloway::GetCamQueryBrand(camera.driver->Brand()));
    query.setDispatcher(camera.record->Dispatch ? dispatcher : QString());
}

QString HtmlTitleText(const QString& answer)
{
    const qsizetype open = answer.indexOf(QLatin1String("<TITLE>"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return {};
    const qsizetype from = open + 7;
    const qsizetype close = answer.indexOf(QLatin1String("</TITLE>"), from, Qt::CaseInsensitive);
    if (close < 0)
        return {};
    const QString title = answer.mid(from, close - from);
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    return blank < 0 ? title : title.mid(blank + 1);
}

QString RequestFailureText(int32_t code, int32_t info)
{
    // The control fails a request with -1 and the status in its info when
    // the camera answered with one.
    if (code == -1 && info >= 100 && info <= 599)
        return QStringLiteral("HTTP status %1").arg(info);
    return QStringLiteral("No data received.");
}

} // namespace mrv::monitor
