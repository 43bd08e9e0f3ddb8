// brastel: the disk monitor service.
#include "frmContainer.h"

#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // The service's event, log and pid file are for the suite's user and
    // group only.
    ::umask(007);
    QCoreApplication app(argc, argv);
    mrv::brastel::frmContainer form;
    if (const auto code = form.Main(app.arguments().mid(1))) {
        form.Unload();
        return *code;
    }
    const int code = mrv::platform::ServiceHost::stopRequested() ? 0 : app.exec();
    form.Unload();
    return code;
}
