// A floating window of the shells that asks for a client size, as a viewer
// does for its camera's first picture:
//   --size W,H        the size asked for
//   --before-show     asked for before the window shows (else right after)
#include "mrvwindows/ShellWindow.h"
#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    mrv::windows::StartKit::setProgram(QStringLiteral("shell_window_probe"), 0);
    const QStringList args = app.arguments();
    QSize size(640, 480);
    bool beforeShow = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QString s = args[++i];
            size = QSize(s.section(QLatin1Char(','), 0, 0).toInt(), s.section(QLatin1Char(','), 1, 1).toInt());
        } else if (args[i] == QLatin1String("--before-show")) {
            beforeShow = true;
        }
    }
    auto* w = new mrv::windows::ShellWindow(QStringLiteral("Probe"));
    if (beforeShow)
        w->resizeClient(size);
    w->Show();
    if (!beforeShow)
        w->resizeClient(size);
    return app.exec();
}
