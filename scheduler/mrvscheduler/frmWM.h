#pragma once
// The watermark page: the integrity mark of the program's recordings on or
// off and the password its key is made from, typed twice. A key already
// set shows as eight question marks, which never become a key; the typed
// password is never logged.
#include "mrvscheduler/ProgPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace mrv::scheduler {

class frmWM : public ProgPage {
    Q_OBJECT
public:
    explicit frmWM(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

    QCheckBox* chkWM = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtWM = nullptr;
    QLineEdit* txtWM2 = nullptr;

    static inline const QString kPlaceholder = QStringLiteral("????????");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void boxChanged(bool logged);
    void passwordLeft();

    C_Prog* prog_ = nullptr;
    bool changed_ = false;
};

} // namespace mrv::scheduler
