#pragma once
// The supervision settings: which health monitors the supervision service
// runs and on which profile, the supervision port, the notice kinds received
// and how long the record files are kept, the console's display mode, its
// sounds, and whether a notice leaves the list when its window closes. Every
// setting is a prms row; OK writes all of them, makes the main window re-read
// its own and sets "Global\NewConf" for the service. Beside the disk monitor
// the recording units and their free-space thresholds are listed, for
// reference.
#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTreeWidget;

namespace mrv::ombrisk {

class frmCfg : public QDialog {
    Q_OBJECT
public:
    // A recording unit of the list: the unit (a mount point or
    // "\\server\share"), the share's access text (never shown) and the
    // free-space threshold in percent.
    struct Unit {
        QString unit;
        QString access;
        QString threshold;
    };
    // The units of the installation: local disks, the units the camera
    // programs record to, and every unit with a free-space row. Empty when a
    // network unit's row is malformed.
    static QList<Unit> UnitList();

    // The profile window, shown modally over `owner`; returns the position
    // of the profile chosen in the list ordered by id, -1 for none.
    static std::function<int(QWidget* owner)>& profileChooser();

    explicit frmCfg(QWidget* parent = nullptr);
    ~frmCfg() override;

    // OK: writes every row, re-reads the main window's, sets the event.
    // False (with a message naming the row) when a row could not be saved.
    bool Save();
    void ShowTab(const QString& key);
    void EnableReceiveOptions(bool enabled);
    void FillProfileCombos(int chooser, int profileIndex);
    // The click on cmdPeriod(index).
    void ChooseProfile(int index);

    QTabBar* TabStrip1 = nullptr;
    QWidget* picMain = nullptr;
    QWidget* picProcesses = nullptr;
    QRadioButton* optOmbrisk = nullptr;
    QRadioButton* optServerState = nullptr;
    QGroupBox* fraReceive = nullptr;
    QCheckBox *chkInf = nullptr, *chkWarning = nullptr, *chkErr = nullptr;
    QCheckBox *chkSound = nullptr, *chkSoundLoop = nullptr, *chkInfSound = nullptr, *chkWarningSound = nullptr,
              *chkErrSound = nullptr;
    QLineEdit* txtSupPort = nullptr;
    QPushButton* cmdDefPorts = nullptr;
    QSpinBox* UpLogDays = nullptr;
    QCheckBox* chkDeleteOnClose = nullptr;
    QCheckBox *ChkDisk = nullptr, *chkCamIP = nullptr, *chkCamDate = nullptr, *chkCamVideo = nullptr,
              *chkSVC = nullptr, *chkLostfile = nullptr;
    // Choosers 1..5: disk, camera IP, camera date, camera video, recording
    // files (index 0..4 here).
    std::array<QComboBox*, 5> cmbPeriod{};
    std::array<QLabel*, 5> lblPeriod{};
    std::array<QPushButton*, 5> cmdPeriod{};
    QTreeWidget* Lvw = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* Cmd_cancel = nullptr;

private:
    void LoadSettings();
    void FillUnitList();
    void dependentEnabling();
    void logBox(QCheckBox* box, const QString& text);
    void portLeft();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QStackedWidget* pages_ = nullptr; // picMain and picProcesses
    bool refilling_ = false;
    bool portChanged_ = false;
    bool loaded_ = false;
};

} // namespace mrv::ombrisk
