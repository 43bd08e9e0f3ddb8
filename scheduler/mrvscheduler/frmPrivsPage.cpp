#include "mrvscheduler/frmPrivsPage.h"

#include "mrvscheduler/C_Prog.h"

namespace mrv::scheduler {

frmPrivsPage::frmPrivsPage(QWidget* parent) : ProgPage(parent) { setObjectName(QStringLiteral("frmprivs")); }

void frmPrivsPage::setDbProg(C_Prog* prog) { prog_ = prog; }

std::int16_t frmPrivsPage::SaveData() { return 0; }

} // namespace mrv::scheduler
