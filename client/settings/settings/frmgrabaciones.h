#pragma once
// The recordings page of the camera properties window: where the camera's
// recordings go, whether they carry a watermark and with which key, how
// long they stay, and whether expired ones are deleted or moved to an
// archive location. The record changes only through RefreshData.
#include "cameraprops/PropertyPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::settings {

class frmgrabaciones : public mrv::client::PropertyPage {
    Q_OBJECT
public:
    explicit frmgrabaciones(mrv::brennix::C_DBConnection& db, QWidget* parent = nullptr);

    void EnableExpiry(bool enabled);
    void LoadArchLocations();

    QLineEdit* txtPath = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* chkWM = nullptr;
    QLineEdit* txtWM = nullptr;
    QLineEdit* txtWM2 = nullptr;
    QCheckBox* Chk_prdo = nullptr;
    QSpinBox* udMonths = nullptr;
    QSpinBox* udDays = nullptr;
    QSpinBox* udHours = nullptr;
    QRadioButton* optWhenExpired0 = nullptr;
    QRadioButton* optWhenExpired1 = nullptr;
    QComboBox* cboArchLocations = nullptr;
    QToolButton* imgNewArchLocation = nullptr;
    // Labels that follow the enabled state of their fields.
    QLabel* lblWM = nullptr;
    QLabel* lblWM2 = nullptr;
    QLabel* lblMonths = nullptr;
    QLabel* lblDays = nullptr;
    QLabel* lblHours = nullptr;
    QLabel* Label6 = nullptr;

protected:
    void bindCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;

private:
    void optionRule();
    QStringList tail() const;

    mrv::brennix::C_DBConnection& db_;
    QString camName_;
    // The watermark password was typed since the record was bound: a stored
    // key is kept until then.
    bool keyEdited_ = false;
};

// Hands the page to the camera properties window (programs showing camera
// properties call it once at start).
void InstallRecordingsPage(mrv::brennix::C_DBConnection& db);

} // namespace mrv::client::settings
