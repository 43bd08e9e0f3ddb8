#include "views/frmVr.h"

#include "mrvlang/mdl_ml.h"

namespace mrv::client {

frmVr::frmVr(QWidget* parent)
    : ShellWindow(mrv::lang::mdl_ml::GetTextOrEnglish(20003), parent)
{
}

void frmVr::Start() { started = true; }

} // namespace mrv::client
