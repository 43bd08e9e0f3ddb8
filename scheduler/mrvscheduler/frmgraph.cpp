#include "mrvscheduler/frmgraph.h"

namespace mrv::scheduler {

frmgraph::frmgraph(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("frmgraph")); }

void frmgraph::ShowCal() {}

} // namespace mrv::scheduler
