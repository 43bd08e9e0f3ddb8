#pragma once
// The call and SMS commands: each names a phone number and the monitor whose
// change of state makes the supervision service send an SMS or make a voice
// call to it; beside them the address and port of the SMS service. The list
// is a working copy: OK replaces table supsms in one transaction (a failure
// leaves it as it was and says so) and tells the supervision service.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::ombrisk {

class Frmcall : public QDialog {
    Q_OBJECT
public:
    explicit Frmcall(QWidget* parent = nullptr);

    void Add();
    void Change();
    void Delete();
    // OK: false (window open) when the commands could not be saved.
    bool Save();
    void rowClicked(QTreeWidgetItem* row);

    QLineEdit* txtMelloryip = nullptr;
    QLineEdit* txtMelloryport = nullptr;
    QLineEdit* TxtDesc = nullptr;
    QRadioButton* Option1 = nullptr; // voice call
    QRadioButton* Option2 = nullptr; // SMS
    QLineEdit* TxtTlfno = nullptr;
    QPlainTextEdit* TxtMsg = nullptr;
    QComboBox* cmbproc = nullptr;
    QCheckBox* chkProcErr = nullptr;
    QCheckBox* chkProcRec = nullptr;
    QToolButton* imgadd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QTreeWidget* Lvw = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* CmdCancel = nullptr;

private:
    void LoadCmds();
    bool valid();
    void fillRow(QTreeWidgetItem* row, const QString& id);
    QString rowLogText(const QTreeWidgetItem* row) const;
    void clearInputs();
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool addressChanged_ = false;
};

} // namespace mrv::ombrisk
