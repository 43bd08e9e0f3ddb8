#pragma once
// The dialog that asks for a new expiry (date and time), a new action at
// expiry (delete, or move to an archive location), or both, for the
// recordings selected in the list. It writes nothing: the list reads its
// results after it hides.
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QPushButton;
class QToolButton;

namespace mrv::player {

class TimePicker;

class frmChangeExpiration : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeExpiration(QWidget* parent = nullptr);

    // Results.
    bool Cancelled = true;
    // The new expiry as a local day number, when the date is to change.
    std::optional<double> ExpDate;
    // The new action when it is to change: -1 deletes at expiry, else the
    // archive location's id (-1 too when archiving has no location chosen).
    std::optional<int> WhenExpired() const;

    // Fills the archive list anew ("dummy", id -1, is never offered).
    void FillArchLocations();

    // The dialog that adds an archive location (the suite's own by default;
    // tests replace it); the list is filled again after it closes.
    static void setAddLocationDialog(std::function<void(QWidget* owner)> open);

    QCheckBox* chkChangeDate = nullptr;
    QDateEdit* cboDate1 = nullptr;
    TimePicker* tpCadTime = nullptr;
    QCheckBox* chkChangeAction = nullptr;
    QRadioButton* optWhenExpired[2] = {nullptr, nullptr};
    QComboBox* cboArchLocations = nullptr;
    QToolButton* imgNewArchLocation = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void updateOptions();
    void accept() override;
    void reject() override;
};

} // namespace mrv::player
