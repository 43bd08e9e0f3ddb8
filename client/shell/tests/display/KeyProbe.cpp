// A window with the client's kiosk key filter, for the tests on a real
// display: it prints each key press that reaches it ("<key> <modifiers>",
// Qt's numbers in hex), so a test can tell which keys the window system
// delivered through the filter. "--kiosk" turns kiosk mode on.
#include "shell/gbl_main.h"
#include "shell/modBlockWindowsUI.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>

namespace {

class KeyProbe : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        std::printf("%x %x\n", static_cast<unsigned>(e->key()), static_cast<unsigned>(e->modifiers().toInt()));
        std::fflush(stdout);
        QLineEdit::keyPressEvent(e);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace mrv::client::shell;
    gbl_main::State().kiosk = app.arguments().contains(QStringLiteral("--kiosk"));
    modBlockWindowsUI::InstallKeyboardHook();
    KeyProbe probe;
    probe.setWindowTitle(QStringLiteral("Key probe"));
    probe.resize(300, 40);
    probe.show();
    return app.exec();
}
