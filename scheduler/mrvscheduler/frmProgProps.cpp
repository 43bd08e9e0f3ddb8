/*
 * Builds the tabbed set of property pages, hands one program to them and gathers their answers on
 * saving. pages_ holds the pages in tab order; page(n) and ShowPage(n) count from 1, while the tab
 * widget counts from 0. setDbProg settles whether the privileges tab stays, and SaveData later
 * reads that decision back from the tab count.
 */
#include "mrvscheduler/frmProgProps.h"

#include "mrvscheduler/FrmAnual.h"
#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/frmPrivsPage.h"
#include "mrvscheduler/frmSem.h"
#include "mrvscheduler/frmWM.h"
#include "mrvscheduler/frmgen.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlogin/UserState.h"

#include "database/CGlobal.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace mrv::scheduler {

frmProgProps::frmProgProps(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProgProps"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    TabS = new QTabWidget(this);
    TabS->setObjectName(QStringLiteral("TabS"));
    l->addWidget(TabS);
    pages_ = {new frmgen(TabS), new frmSem(TabS), new FrmAnual(TabS), new frmCams(TabS), new frmWM(TabS),
              new frmPrivsPage(TabS)};
    const char* captions[] = {"108", "248", "249", "176", "195", "151"};
    for (int i = 0; i < pages_.size(); ++i)
        TabS->addTab(pages_[i], QString::fromLatin1(captions[i]));
    mrv::lang::mdl_ml::TranslateForm(this);
}

// Six tabs mean that setDbProg has not removed the privileges tab.
bool frmProgProps::hasPrivilegesTab() const { return TabS->count() == 6; }

void frmProgProps::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    for (int n : {1, 2, 3, 4, 5})
        page(n)->setDbProg(prog);
    if (main_mdl::IsRoot() && mrv::login::g_UsersOn && mrv::brennix::CGlobal::version() >= 70) {
        page(6)->setDbProg(prog);
    } else if (hasPrivilegesTab()) {
        // The page stays, without a tab to show it.
        TabS->removeTab(5);
        page(6)->hide();
    }
    ShowPage(1);
}

void frmProgProps::ShowPage(int n) { TabS->setCurrentIndex(n - 1); }

std::int16_t frmProgProps::SaveData()
{
    // Each page writes its own fields into the program, so a later refusal does not undo earlier
    // pages: when page 5 refuses, page 1 has already stored its values.
    if (page(1)->SaveData() != 0) {
        ShowPage(1);
        return -1;
    }
    if (page(5)->SaveData() != 0) {
        ShowPage(5);
        return -1;
    }
    if (page(4)->SaveData() != 0) {
        ShowPage(4);
        return -1;
    }
    if (!hasPrivilegesTab())
        return 0;
    if (page(6)->SaveData() == -1) {
        ShowPage(6);
        return -1;
    }
    return 0;
}

} // namespace mrv::scheduler
