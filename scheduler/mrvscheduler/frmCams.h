#pragma once
// The cameras page of the program properties: the program's cameras, added
// from the installation's cameras with their default connection profile and
// removed again. A program needs at least one camera.
#include "mrvscheduler/ProgPage.h"

class QComboBox;
class QListWidget;
class QToolButton;

namespace mrv::scheduler {

class frmCams : public ProgPage {
    Q_OBJECT
public:
    explicit frmCams(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

    QListWidget* lvCams = nullptr;
    QComboBox* cboCams = nullptr;
    QToolButton* cmdAdd = nullptr;
    QToolButton* cmdDel = nullptr;

    // Adds camera `code` (as the add key does); false when it is unknown or
    // already listed.
    bool AddCamera(std::int16_t code);

private:
    void list();

    C_Prog* prog_ = nullptr;
};

} // namespace mrv::scheduler
