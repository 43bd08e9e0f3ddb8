#pragma once
// The properties of one recording program, one tab per page: general
// (frmgen), weekly periods (frmSem), dated periods (FrmAnual), cameras
// (frmCams), watermark (frmWM) and, for root with logins on and a database
// of level 70 or more, privileges (frmprivs). Saving asks the pages that
// check their fields, in the order general, watermark, cameras, privileges,
// and stops at the first refusal with that page shown.
#include "mrvscheduler/ProgPage.h"

#include <QList>
#include <QWidget>

#include <cstdint>

class QTabWidget;

namespace mrv::scheduler {

class C_Prog;
class frmPrivsPage;

class frmProgProps : public QWidget {
    Q_OBJECT
public:
    explicit frmProgProps(QWidget* parent = nullptr);

    QTabWidget* TabS = nullptr;
    void setDbProg(C_Prog* prog);
    // 0 when every checking page accepted its fields, -1 otherwise.
    std::int16_t SaveData();

    // The pages in tab order (general, weekly, dated, cameras, watermark,
    // privileges).
    ProgPage* page(int n) const { return pages_.value(n - 1); }
    void ShowPage(int n);
    bool hasPrivilegesTab() const;

private:
    QList<ProgPage*> pages_;
    C_Prog* prog_ = nullptr;
};

} // namespace mrv::scheduler
