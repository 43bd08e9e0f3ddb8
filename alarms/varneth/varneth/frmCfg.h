#pragma once
// The console's settings window: how alarms are shown (pop-up windows, the
// list window or the alarm group window), docking, automatic deletion and
// its delay, removal on closing an alarm's window, and the group window's
// view layout. Saving writes the "alrmclnt" row and applies it at once;
// Escape only hides the window; every close is logged.
#include "varneth/UpDown.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace mrv::varneth {

class FrmMain;

class frmCfg : public QWidget {
    Q_OBJECT
public:
    explicit frmCfg(FrmMain* main, QWidget* parent = nullptr);
    ~frmCfg() override;

    // The layout code selected when the layout list is filled.
    void IndexGroup(std::int16_t code) { p_IndexGroup = code; }
    std::int16_t indexGroup() const { return p_IndexGroup; }
    // Applies the texts and fills the unit and layout lists.
    void Load();
    // The value the window would store now (the main window's rectangle
    // included).
    QString ValueToSave() const;
    void Command1_Click();
    void Cmd_cancel_Click();

    QRadioButton* optShowAlarm(int index) const { return opt_[index]; }
    QGroupBox* Frame1() const { return frame1_; }
    QGroupBox* Frame2() const { return frame2_; }
    QCheckBox* chkDockWindow() const { return chkDock_; }
    QCheckBox* chkAutoclear() const { return chkAuto_; }
    QCheckBox* chkDeleteOnClose() const { return chkDelete_; }
    QLabel* lblDeleteIn() const { return lblDeleteIn_; }
    QLineEdit* TxtVal() const { return txtVal_; }
    UpDown* Ud() const { return ud_; }
    QComboBox* Cmb() const { return cmb_; }
    QLabel* lblGroup() const { return lblGroup_; }
    QComboBox* cmbGroup() const { return cmbGroup_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Cmd_cancel() const { return cancel_; }

signals:
    void Unload();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGroups();
    void optionChosen(int index);
    void updateEnabling();
    void logClick(QCheckBox* box, std::int32_t text);
    void logDelay();

    FrmMain* main_;
    std::int16_t p_IndexGroup = 0;
    QGroupBox* frame3_ = nullptr;
    QRadioButton* opt_[3] = {};
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QCheckBox* chkDock_ = nullptr;
    QCheckBox* chkAuto_ = nullptr;
    QCheckBox* chkDelete_ = nullptr;
    QLabel* lblDeleteIn_ = nullptr;
    QLineEdit* txtVal_ = nullptr;
    UpDown* ud_ = nullptr;
    QComboBox* cmb_ = nullptr;
    QLabel* lblGroup_ = nullptr;
    QComboBox* cmbGroup_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool unloaded_ = false;
};

} // namespace mrv::varneth
