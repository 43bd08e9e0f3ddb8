#pragma once
// The general page of the program properties: the program's name. (Its
// validity, switch-off, retention and expiry fields come with the page's
// full form.)
#include "mrvscheduler/ProgPage.h"

class QLineEdit;

namespace mrv::scheduler {

class frmgen : public ProgPage {
    Q_OBJECT
public:
    explicit frmgen(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

    QLineEdit* txtName = nullptr;

private:
    C_Prog* prog_ = nullptr;
};

} // namespace mrv::scheduler
