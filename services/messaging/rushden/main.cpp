// rushden: the SMS service's settings tool.
#include "SmsSettings.h"
#include "frmMain.h"

#include <QApplication>

// Runs the settings window on an opened database, and exits with 1 before showing anything if
// OpenDB fails.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    mrv::messaging::SmsSettings settings;
    if (settings.OpenDB() != 0)
        return 1;
    int code = 0;
    {
        // The block ends the window's life before CloseDB, so its destructor still runs with the
        // database open.
        mrv::messaging::frmMain window(settings, "mellory");
        window.setAttribute(Qt::WA_QuitOnClose);
        window.show();
        code = app.exec();
    }
    settings.CloseDB();
    return code;
}
