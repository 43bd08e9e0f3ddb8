#include "views/frmGrpMain.h"

#include "mrvlang/mdl_ml.h"

namespace mrv::client {

frmGrpMain::frmGrpMain(QWidget* parent)
    : ShellWindow(mrv::lang::mdl_ml::GetTextOrEnglish(20004), parent)
{
}

} // namespace mrv::client
