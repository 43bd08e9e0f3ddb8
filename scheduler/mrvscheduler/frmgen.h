#pragma once
// The general page of the program properties: name, switched on or off, an
// optional validity period, an optional retention time (months of 30 days,
// days, hours) and what happens to expired recordings: deleted, or archived
// to an archive location (new ones added from here). It writes only the
// program object; every change the user makes is logged.
//
// A validity period whose end lies before its start is refused, and so is
// archiving without a listed location: a stored location that is no longer
// listed is kept as it was, but archiving never silently turns into
// deleting.
#include "mrvscheduler/DateField.h"
#include "mrvscheduler/DatePopup.h"
#include "mrvscheduler/ProgPage.h"

#include <QDateTime>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace mrv::player {
class TimePicker;
}

namespace mrv::scheduler {

class frmgen : public ProgPage {
    Q_OBJECT
public:
    explicit frmgen(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;
    std::int16_t SaveData() override;

    QLineEdit* txt_nm = nullptr;
    QLineEdit* txtName = nullptr; // txt_nm
    QCheckBox* chk_actv = nullptr;
    QCheckBox* Chk_val = nullptr;
    DateField* cboDate1 = nullptr;
    DateField* cboDate2 = nullptr;
    mrv::player::TimePicker* tmps = nullptr;
    mrv::player::TimePicker* Tmpe = nullptr;
    QCheckBox* Chk_prdo = nullptr;
    QSpinBox* udMonths = nullptr;
    QSpinBox* udDays = nullptr;
    QSpinBox* udHours = nullptr;
    QLabel* Label4 = nullptr;
    QRadioButton* optWhenExpired0 = nullptr;
    QRadioButton* optWhenExpired1 = nullptr;
    QComboBox* cboArchLocations = nullptr;
    QToolButton* imgNewArchLocation = nullptr;

    // Retention hours and their months (30 days), days and hours.
    static std::int32_t RetentionHours(int months, int days, int hours);
    static void SplitRetention(std::int32_t hours, int* months, int* days, int* rest);

    void LoadArchLocations();
    void DropDown(int field) { cal_.DropDown(field); }
    frmCal* calendar() const { return cal_.calendar(); }
    // Opens the new archive location dialog (tests replace the opener).
    static std::function<void(QWidget* owner)>& newLocationOpener();

private:
    void onScreenLog(std::int32_t newId, std::int32_t storedId, const QString& text);
    void logSwitch(bool on, bool activeBox, const QString& text);
    void enableRetention();
    void enableArchive();
    bool loggable() const;

    C_Prog* prog_ = nullptr;
    bool stored_ = false;
    bool filling_ = false;
    bool timeTouched_ = false;
    bool nameEdited_ = false;
    // The stored archive location when the list does not hold it, kept
    // while the user leaves the choice alone.
    std::int32_t unlisted_ = -1;
    DatePopup cal_;
};

} // namespace mrv::scheduler
