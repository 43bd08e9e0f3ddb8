// A desktop program that runs its own event loop (the check's fixture).
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // kit::RunProgram(app, run) is not called here.
    return app.exec();
}
