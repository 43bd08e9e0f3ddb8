#pragma once
// The search pane beside the recordings list while the find key is down:
// the cameras to search ticked in a tree, the recording types, an optional
// interval of dates and times and, from database version 40, an event text.
// Find hands the recordings list a filter (never SQL text) and logs the
// search.
#include "browser/DateBox.h"
#include "browser/RecordingQuery.h"

#include <QPointer>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::player {

class TimePicker;
class frmrecording;

class frmSearch : public QWidget {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);
    // The window holding the recordings list that Find fills.
    void setParentForm(QWidget* form) { parentForm_ = form; }
    QWidget* ParentForm() const { return parentForm_; }
    // Fills the camera tree.
    void LoadInfo();
    // Adds the root and one node per camera the user may see.
    void FillCameraList();
    // The filter of the controls' present state (a start or end later
    // today than now is brought back to now first).
    RecordingFilter BuildFilter();
    // Hands the filter to the list and writes the search to the user log.
    void FindRecs();

    // The short date text the date boxes show.
    static QString dateText(const QDate& date) { return DateBox::dateText(date); }

    QGroupBox* fraCams = nullptr;
    QTreeWidget* tvwCameras = nullptr;
    QGroupBox* fraCriteria = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* chkRecType[4] = {};
    QCheckBox* chkInterval = nullptr;
    QLabel* lblInitTime = nullptr;
    DateBox* cboDate1 = nullptr;
    TimePicker* tpInitTime = nullptr;
    QLabel* lblEndTime = nullptr;
    DateBox* cboDate2 = nullptr;
    TimePicker* tpEndTime = nullptr;
    QCheckBox* chkByText = nullptr;
    QLineEdit* txtSearch = nullptr;
    QToolButton* picFind = nullptr;
    QCalendarWidget* DatePicker = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropDown(DateBox* box, int which);
    void chkIntervalClick();
    void nodeChecked(QTreeWidgetItem* item);
    QTreeWidgetItem* rootNode() const;

    QPointer<QWidget> parentForm_;
    bool ticking_ = false;
    // Texts for the log of the last BuildFilter.
    QString logText_;
};

} // namespace mrv::player
