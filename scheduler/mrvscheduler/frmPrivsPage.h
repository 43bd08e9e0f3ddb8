#pragma once
// The privileges page of the program properties: each user's privileges
// on the program, handed back into the program on save.
#include "mrvscheduler/ProgPage.h"

namespace mrv::scheduler {

class frmPrivsPage : public ProgPage {
    Q_OBJECT
public:
    explicit frmPrivsPage(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

private:
    C_Prog* prog_ = nullptr;
};

} // namespace mrv::scheduler
