// corrimar: the recording and event service.
#include "CorrimarService.h"

#include "mrv/platform/ServiceHost.h"

#ifdef MRV_HAVE_CAMERA_SOURCE
#include "CameraFrameSource.h"

#include <QApplication>
using ServiceApplication = QApplication;
#else
#include <QCoreApplication>
using ServiceApplication = QCoreApplication;
#endif

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Whatever the service creates (named events, sockets, logs, recordings)
    // is for the suite's user and group only.
    ::umask(007);
#ifdef MRV_HAVE_CAMERA_SOURCE
    // The camera controls are widgets that are never shown: a service has no
    // display, so the offscreen platform serves them unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ServiceApplication app(argc, argv);
    mrv::corrimar::CorrimarService service;
#ifdef MRV_HAVE_CAMERA_SOURCE
    service.setFrameSourceFactory([](std::int32_t camera) { return mrv::recording::makeCameraFrameSource(camera); });
#endif
    if (const auto code = service.Main(app.arguments().mid(1))) {
        service.Unload();
        return *code;
    }
    const int code = mrv::platform::ServiceHost::stopRequested() ? 0 : app.exec();
    service.Unload();
    return code;
}
