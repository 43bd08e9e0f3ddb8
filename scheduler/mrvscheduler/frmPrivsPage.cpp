/*
 * Hosts the shared privileges form as a page and connects it to one program through pointers into
 * that program and callbacks that capture it.
 */
#include "mrvscheduler/frmPrivsPage.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvprivs/frmprivs.h"

#include <QVBoxLayout>

namespace mrv::scheduler {

frmPrivsPage::frmPrivsPage(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("frmPrivsPage"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    privs = new mrv::privs::frmprivs(main_mdl::Db(), this);
    l->addWidget(privs);
}

void frmPrivsPage::setDbProg(C_Prog* prog)
{
    if (!prog)
        return;
    mrv::privs::ProgramPrivileges p;
    // The form works on the program's own fields, not on copies, so prog must outlive its use of
    // these pointers and callbacks.
    p.privileges = &prog->UserPrivCll;
    p.privChanged = &prog->PrivChanged;
    p.code = [prog] { return static_cast<std::int32_t>(prog->DbCod); };
    p.loadUserPrivs = [prog] { prog->LoadUserPrivs(); };
    privs->setDbProg(p);
}

// Only -1 counts as a refusal.
std::int16_t frmPrivsPage::SaveData() { return privs->RefreshData() == -1 ? -1 : 0; }

} // namespace mrv::scheduler
