// lindqvar: the publishing service.
#include "PublishingService.h"

#ifdef MRV_HAVE_CAMERA_SOURCE
#include "CameraFrameSource.h"

#include <QApplication>
using ServiceApplication = QApplication;
#else
#include <QCoreApplication>
using ServiceApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef MRV_HAVE_CAMERA_SOURCE
    // The camera controls of on-demand recordings are widgets that are
    // never shown: a service has no display, so the offscreen platform
    // serves them unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ServiceApplication app(argc, argv);
    return mrv::lindqvar::runPublishingService(
        app, [](std::int32_t camera) { return mrv::recording::makeCameraFrameSource(camera); });
#else
    ServiceApplication app(argc, argv);
    return mrv::lindqvar::runPublishingService(app);
#endif
}
