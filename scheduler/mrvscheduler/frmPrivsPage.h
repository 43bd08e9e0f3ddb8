#pragma once
// The privileges page of the program properties: the shared per-object
// privileges page for the program, its masks handed back into the program
// on save (the program writes them with its rows).
#include "mrvscheduler/ProgPage.h"

namespace mrv::privs {
class frmprivs;
}

namespace mrv::scheduler {

class frmPrivsPage : public ProgPage {
    Q_OBJECT
public:
    explicit frmPrivsPage(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

    mrv::privs::frmprivs* privs = nullptr;
};

} // namespace mrv::scheduler
