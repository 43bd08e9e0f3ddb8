#pragma once
// The cameras page of the program properties: the program's cameras with
// their profiles, folder, folder user and audio, added through the camera
// recording settings dialog and removed again; each addition and removal is
// logged. A program needs at least one camera.
#include "mrvscheduler/ProgPage.h"

#include <functional>

class QComboBox;
class QDialog;
class QTreeWidget;

namespace mrv::scheduler {
struct C_ProgCam;
}
class QToolButton;

namespace mrv::scheduler {

class frmCams : public ProgPage {
    Q_OBJECT
public:
    explicit frmCams(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

    QTreeWidget* LvwCams = nullptr;
    QComboBox* cboCams = nullptr;
    QToolButton* cmdAdd = nullptr;
    QToolButton* cmdDel = nullptr;

    // Adds camera `code` (as the add key does); false when it is unknown or
    // already listed.
    bool AddCamera(std::int16_t code);

    // How the camera recording settings dialog is shown (modal; tests drive
    // it instead).
    std::function<void(QDialog&)> showModal;

private:
    void list();
    void appendRow(const C_ProgCam& cam, bool anyType);
    void fitColumns();
    void log(std::int32_t newId, std::int32_t storedId, const QString& text);

    C_Prog* prog_ = nullptr;
};

} // namespace mrv::scheduler
