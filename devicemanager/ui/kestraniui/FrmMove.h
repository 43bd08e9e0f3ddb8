#pragma once
// The editor of camera move actions (kind 3): the device sends a PTZ camera
// of the installation the request that moves it to one of its positions.
// The positions are those stored in the database, or, for a camera that
// keeps its presets itself, those the camera lists when it is chosen. The
// request is made by the camera's driver when the action is stored.
#include "kestraniui/ActionEditor.h"

#include "camera/C_DBCam.h"

#include <memory>

class QComboBox;
class QListWidget;

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::kestrani {

class FrmMove : public ActionEditor {
    Q_OBJECT
public:
    explicit FrmMove(AlarmAppModel& model, QWidget* owner = nullptr);
    ~FrmMove() override;

    // The path and query of a driver's request (scheme, login, address and
    // port taken off); "" when the request is no URL with a path.
    static QString RequestPath(const QString& request);

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;

private:
    // Loads the chosen camera and lists its positions; false when no camera
    // is chosen or it cannot be loaded.
    bool cmbCameras_Click();
    void readPresetsFromCamera();

    mrv::brennix::C_DBCam record_;
    std::unique_ptr<mrv::quillon::C_Cam> driver_;
    QComboBox* cmbCameras_;
    QListWidget* LvwPrepos_;
};

} // namespace mrv::kestrani
