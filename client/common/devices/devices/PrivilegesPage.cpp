#include "devices/PrivilegesPage.h"

#include "mrvprivs/frmprivs.h"

#include <QVBoxLayout>

namespace mrv::client {

PrivilegesPage::PrivilegesPage(mrv::brennix::C_DBConnection& connection, QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmprivs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    privs_ = new mrv::privs::frmprivs(connection, this);
    layout->addWidget(privs_);
}

void PrivilegesPage::bindCam(mrv::brennix::C_DBCam& record) { privs_->setDBCam(&record); }
void PrivilegesPage::bindDev(mrv::brennix::C_DBIODevice& record) { privs_->setDBDev(&record); }
std::int16_t PrivilegesPage::collectCam(mrv::brennix::C_DBCam&) { return privs_->RefreshData(); }
std::int16_t PrivilegesPage::collectDev(mrv::brennix::C_DBIODevice&) { return privs_->RefreshData(); }

} // namespace mrv::client
