#pragma once
// The search panel of the supervision log viewer: which monitors, which
// item types and, optionally, which interval of days and times to list.
// Find hands them to the viewer and has it read the record files again.
// One calendar serves both date boxes.
#include <QPointer>
#include <QWidget>

#include <array>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace mrv::player {
class TimePicker;
}

namespace mrv::ombrisk {

class frmLog;

class frmSearch : public QWidget {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);
    ~frmSearch() override;

    void setParentForm(frmLog* viewer) { m_parent = viewer; }
    frmLog* parentForm() const { return m_parent; }
    // Nothing to load: the criteria start as the boxes show them.
    void LoadInfo() {}

    // The interval box was clicked (its new state is already set).
    void IntervalClick();
    // The drop-down of date box 1 or 2.
    void DropDown(int box);
    // A day chosen in the calendar.
    void CalendarClick(const QDate& day);
    // Hands the criteria to the viewer and refreshes it.
    void Find();

    // Tick boxes: monitors 0 to 6, types 0 to 2, their tags in the property "tag".
    std::array<QCheckBox*, 7> chkProc{};
    std::array<QCheckBox*, 3> chkType{};
    QCheckBox* chkInterval = nullptr;
    QLineEdit* cboDate1 = nullptr;
    QLineEdit* cboDate2 = nullptr;
    QToolButton* dropDate1 = nullptr;
    QToolButton* dropDate2 = nullptr;
    mrv::player::TimePicker* tpInitTime = nullptr;
    mrv::player::TimePicker* tpEndTime = nullptr;
    QLabel* lblInitTime = nullptr;
    QLabel* lblEndTime = nullptr;
    QCalendarWidget* DatePicker = nullptr;
    QWidget* picFind = nullptr;
    QToolButton* imgFind = nullptr;
    QLabel* lblFind = nullptr;
    QWidget* fraCriteria = nullptr;
    QWidget* fraServers = nullptr;

    // The date format of the date boxes: the short one, years in four digits.
    static QString dateFormat();

signals:
    void Unload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<frmLog> m_parent;
    QPointer<QCalendarWidget> m_calendar; // DatePicker while it exists
    int m_calendarBox = 0; // the date box the calendar serves (0: none)
};

} // namespace mrv::ombrisk
