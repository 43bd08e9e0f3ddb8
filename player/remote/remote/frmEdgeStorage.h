#pragma once
// The wizard that fetches recordings kept on Axis cameras' own storage: the
// cameras the user may see (page 1), the recordings the ticked cameras list
// (page 2), an optional time interval for the continuous ones and the run of
// fetches with its log and bars (page 3). Every next list request and every
// next fetch starts from a one-shot timer, after the handler of the one
// before has returned. The window is modal; its owner reads UpdatePending
// when it is hidden and then deletes it.
#include <QDate>
#include <QDialog>
#include <QPixmap>

#include <cstdint>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::player {

class ctrlRecDownload;
class TimePicker;

class frmEdgeStorage : public QDialog {
    Q_OBJECT
public:
    explicit frmEdgeStorage(QWidget* parent = nullptr);
    ~frmEdgeStorage() override;

    // A run of fetches was started: the player's recordings may have changed.
    bool UpdatePending() const { return updatePending_; }
    int Page() const { return page_; }
    // The picture of a camera's recording type (1 on demand, 2 continuous,
    // 3 triggered): the recordings list's picture of the row its fetch
    // makes; none for another type.
    static QPixmap RecTypePicture(int type);
    void ShowPage(int page);

    ctrlRecDownload* ctrlRD = nullptr;
    mrv::falloway::CCamQuery* camQuery() const { return m_CamQ.get(); }

    QStackedWidget* pages = nullptr;
    QWidget* picCameras = nullptr;
    QTreeWidget* lvwCameras = nullptr;
    QPushButton* cmdAllCams = nullptr;
    QPushButton* cmdNoneCams = nullptr;
    QWidget* picRecSelect = nullptr;
    QTreeWidget* lvwRecList = nullptr;
    QPushButton* cmdAllRecs = nullptr;
    QPushButton* cmdNoneRecs = nullptr;
    QWidget* picMsg = nullptr;
    QLabel* lblMsg = nullptr;
    QProgressBar* pbRecList = nullptr;
    QPushButton* cmdCancelDown = nullptr;
    QWidget* picDateSel = nullptr;
    QGroupBox* fraContinuous = nullptr;
    QCheckBox* chkSelectTime = nullptr;
    QLabel* lblInitTime = nullptr;
    QLabel* lblEndTime = nullptr;
    QLineEdit* cboDate1 = nullptr;
    QToolButton* cmdDate1 = nullptr;
    QLineEdit* cboDate2 = nullptr;
    QToolButton* cmdDate2 = nullptr;
    TimePicker* tpInitTime = nullptr;
    TimePicker* tpEndTime = nullptr;
    QCalendarWidget* DatePicker = nullptr;
    QGroupBox* fraProgress = nullptr;
    QProgressBar* pbCurrentRec = nullptr;
    QProgressBar* pbRecordings = nullptr;
    QTreeWidget* lvwProgress = nullptr;
    QPushButton* cmdCancelRecDown = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* tmrRecList = nullptr;
    QTimer* tmrDownload = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillCameras();
    // The name column as wide as the list leaves it beside the other two.
    void fitCameraColumns();
    void startListing();
    void nextListRequest();
    void listAnswered(bool ok);
    void startRun();
    void nextFetch();
    void log(const QString& text, bool error = false);
    void setLastLine(const QString& text);
    void updateNext(QTreeWidget* list);
    void setIntervalEnabled();
    void toggleCalendar(int box);
    int tickedCount(const QTreeWidget* list) const;

    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQ;
    std::unique_ptr<mrv::brennix::C_DBCam> camera_;
    bool updatePending_ = false;
    int page_ = 1;
    int listCursor_ = 0;
    int runCursor_ = 0;
    int calendarBox_ = 0;
    bool listing_ = false; // a list request of this listing is out
};

} // namespace mrv::player
