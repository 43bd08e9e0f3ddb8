#include "views/frmVr.h"

namespace mrv::client {

frmVr::frmVr(QWidget* parent)
    : ShellWindow(QStringLiteral("View"), parent)
{
}

void frmVr::Start() { started = true; }

} // namespace mrv::client
