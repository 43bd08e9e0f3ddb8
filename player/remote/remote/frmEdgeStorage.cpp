#include "remote/frmEdgeStorage.h"

#include "mrvlang/mdl_ml.h"

namespace mrv::player {

frmEdgeStorage::frmEdgeStorage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEdgeStorage"));
    setWindowTitle(mrv::lang::mdl_ml::GetTextOrEnglish(20013));
}

} // namespace mrv::player
