#include "remote/frmEdgeStorage.h"

namespace mrv::player {

frmEdgeStorage::frmEdgeStorage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEdgeStorage"));
    setWindowTitle(QStringLiteral("Edge Storage"));
}

} // namespace mrv::player
