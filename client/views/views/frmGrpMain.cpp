#include "views/frmGrpMain.h"

namespace mrv::client {

frmGrpMain::frmGrpMain(QWidget* parent)
    : ShellWindow(QStringLiteral("Salvo"), parent)
{
}

} // namespace mrv::client
