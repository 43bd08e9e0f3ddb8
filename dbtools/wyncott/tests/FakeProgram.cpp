// A desktop program of the suite as the activation sees one: a main window,
// registered with its program id, that closes on SIGTERM. Arguments: the
// program id and a file in which it notes that its window was closed.
#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/ServiceHost.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QMainWindow window;
    window.show();
    QObject::connect(&app, &QApplication::lastWindowClosed, [&] {
        QFile note(QString::fromLocal8Bit(argv[2]));
        if (note.open(QIODevice::WriteOnly))
            note.write("closed\n");
    });
    mrv::platform::ServiceHost::installStopHandlers(
        [] { QMetaObject::invokeMethod(qApp, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection); });
    if (!mrv::platform::AppRegistry::registerSelf(std::atoi(argv[1])))
        return 1;
    return app.exec();
}
