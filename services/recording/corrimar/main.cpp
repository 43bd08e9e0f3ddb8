// corrimar: the recording and event service.
#include "CorrimarService.h"

#include "mrv/platform/Service.h"

#include <QCoreApplication>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Whatever the service creates (named events, sockets, logs, recordings)
    // is for the suite's user and group only.
    ::umask(007);
    QCoreApplication app(argc, argv);
    mrv::corrimar::CorrimarService service;
    if (const auto code = service.Main(app.arguments().mid(1))) {
        service.Unload();
        return *code;
    }
    const int code = mrv::platform::ServiceHost::stopRequested() ? 0 : app.exec();
    service.Unload();
    return code;
}
