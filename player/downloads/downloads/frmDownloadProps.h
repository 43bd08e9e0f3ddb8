#pragma once
// The options of a download of recordings, asked before the copies start:
// whole recordings or a part of each (between two local date-times, or
// between two events of the recordings' cameras) and the destination
// folder. The dialog computes nothing else; the caller reads the members
// once it is hidden. The re-encoding, deferral and share-login groups are
// never shown, so Recode is false and Deferred 0.
#include <QDateTime>
#include <QDialog>
#include <QVector>

#include <cstdint>
#include <vector>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace mrv::player {

class TimePicker;

class frmDownloadProps : public QDialog {
    Q_OBJECT
public:
    explicit frmDownloadProps(QWidget* parent = nullptr);

    void SetRecIDs(const QVector<std::int32_t>& ids) { ids_ = ids; }

    bool Cancel() const { return cancel_; }
    QString Path() const { return path_; }
    // FILETIME of local date-times; 0: from the start, to the end.
    std::int64_t StartDate() const { return startDate_; }
    std::int64_t EndDate() const { return endDate_; }
    std::int64_t Deferred() const { return 0; }
    bool Recode() const;
    std::uint8_t Stream() const;
    std::uint8_t Quality() const;
    std::uint8_t RecScale() const;

    // Fills both event lists from the span of the recordings.
    void FillEventLists();

    QRadioButton* optScope[2] = {};
    QGroupBox* Frame3 = nullptr;
    QRadioButton* optInterval[2] = {};
    QLineEdit* cboDate1 = nullptr;
    QToolButton* cmdDate1 = nullptr;
    TimePicker* tpInitTime = nullptr;
    QLineEdit* cboDate2 = nullptr;
    QToolButton* cmdDate2 = nullptr;
    TimePicker* tpEndTime = nullptr;
    QComboBox* cboStartMarker = nullptr;
    QComboBox* cboEndMarker = nullptr;
    QCalendarWidget* DatePicker = nullptr;
    QLineEdit* Txt_Dir = nullptr;
    QPushButton* Cmd_Dir = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QGroupBox* fraRecoding = nullptr;
    QCheckBox* chkRecode = nullptr;
    QSlider* sldScale = nullptr;
    QSlider* sldQuality = nullptr;
    QRadioButton* optMJPEG = nullptr;
    QRadioButton* optMPEG4 = nullptr;
    QRadioButton* optH264 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame5 = nullptr;

private:
    void scopeRule();
    void intervalRule();
    void toggleCalendar(int box);
    void ok();

    QVector<std::int32_t> ids_;
    // The listed events, ascending: their local dates (OLE).
    std::vector<double> eventTimes_;
    bool cancel_ = true;
    QString path_;
    std::int64_t startDate_ = 0;
    std::int64_t endDate_ = 0;
    int calendarBox_ = 0;
    QList<QLabel*> row0_, row1_;
};

} // namespace mrv::player
