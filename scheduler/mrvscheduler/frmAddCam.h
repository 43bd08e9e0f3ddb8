#pragma once
// Adds cameras to a recording program: the installation's cameras not yet in
// the program that the user may record (every camera for root), each with a
// connection profile and, for the types that analyse pictures, an analysis
// profile; and, for all cameras of one opening, audio, an own recording
// folder (a share's user and password with it), the event control through an
// output of the virtual I/O module, the action on one of its inputs and the
// pre- and post-alarm seconds. OK checks the own folder and hands the new
// cameras back through ProgCamsCll; Cancel hands back none.
//
// Option texts of a program camera, read by the recording service:
//   ControlOpts  output#invert#post#markers#multifile#pre ("1"/"0" each)
//   ActionOpts   input, then "|pre#post" for the types with alarm seconds
#include "mrvscheduler/C_Prog.h"

#include <QDialog>
#include <QList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::scheduler {

class frmAddCam : public QDialog {
    Q_OBJECT
public:
    // `cams` holds the program's cameras on entry; on OK it holds the
    // cameras added, else nothing.
    frmAddCam(QList<C_ProgCam>& cams, QWidget* owner = nullptr);
    ~frmAddCam() override;

    void setDBprogTpe(std::uint8_t type);
    std::int16_t DBProgCod = -1;
    QString progNm;

    QTreeWidget* Lvwcams = nullptr;
    QTreeWidget* lvwAddedCams = nullptr;
    QComboBox* cboCxProfile = nullptr;
    QComboBox* cboIVProfile = nullptr;
    QCheckBox* chkAudio = nullptr;
    QCheckBox* Chk_Dir = nullptr;
    QLineEdit* Txt_Dir = nullptr;
    QPushButton* Cmd_Dir = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QGroupBox* fraPPA = nullptr;
    QSpinBox* udPre = nullptr;
    QSpinBox* udPost = nullptr;
    QCheckBox* chkEventControlled = nullptr;
    QComboBox* cboVZEMBOutput = nullptr;
    QCheckBox* chkInvertPolarity = nullptr;
    QCheckBox* chkPreAlarm = nullptr;
    QCheckBox* chkPostAlarm = nullptr;
    QCheckBox* chkMarkers = nullptr;
    QCheckBox* chkMultifile = nullptr;
    QCheckBox* chkAction = nullptr;
    QComboBox* cboVZEMBInput = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    // Selects the upper list's camera `code` (its profiles load).
    bool SelectCamera(std::int16_t code);
    void Add();
    void Remove();
    // OK: false when a check kept the dialog open.
    bool Accept();
    // Plays the selected camera with the chosen connection profile in the
    // stream test window; nothing without a camera or a profile.
    void StreamTest();

    // How the stream test window is shown (modal; tests look at it instead).
    std::function<void(QDialog&)> showModal;

    QString ControlOptions() const;
    QString ActionOptions() const;

private:
    void LoadCameraList();
    void LoadVirtualOutputs();
    void LoadVirtualInputs();
    void EnableControlOptions(bool on);
    void EnableActionOptions(bool on);
    void EnableCredentials(bool on);
    void cameraSelected();
    void logSwitch(QCheckBox* box, std::int32_t text);
    void log(std::int32_t newId, std::int32_t storedId, const QString& text);
    static bool modNetShareLike(const QString& folder);

    QList<C_ProgCam>& cams_;
    std::uint8_t type_ = 0;
    bool built_ = false;
    std::map<std::int16_t, std::shared_ptr<mrv::brennix::C_DBCam>> listed_;
};

} // namespace mrv::scheduler
