#include "mrvclient/modDragDrop.h"

#include <mutex>

namespace mrv::client::modDragDrop {
namespace {
std::mutex gMutex;
QString gCamera;
QString gView;
QString mimeOf(const char* name) { return QStringLiteral("application/x-morvane;name=%1").arg(QLatin1String(name)); }
} // namespace

void RegisterDragFormats()
{
    std::lock_guard lock(gMutex);
    if (gCamera.isEmpty()) {
        gCamera = mimeOf(kCameraFormatName);
        gView = mimeOf(kViewFormatName);
    }
}

QString CameraFormat()
{
    std::lock_guard lock(gMutex);
    return gCamera;
}

QString ViewFormat()
{
    std::lock_guard lock(gMutex);
    return gView;
}

} // namespace mrv::client::modDragDrop
