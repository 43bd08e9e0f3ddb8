#pragma once
// The information window of one recording: type, camera with its model's
// icon, times, duration, video format, frames, protection with its check,
// expiry, lock state, what happens at expiry, and the set's file name. The
// recording stays open while the window is, for the protection check.
#include <QDialog>
#include <QVariant>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class frmRecInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmRecInfo(QWidget* parent = nullptr);
    ~frmRecInfo() override;

    // Opens the recording of row `recId` and fills the window; false (with
    // LoadError() saying what failed, empty for a recording without frames)
    // when it cannot be shown.
    bool LoadRecording(std::int32_t recId);
    const QString& LoadError() const { return loadError_; }
    // Fills the window from an open recording and its row; false when the
    // row is missing.
    bool setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec);
    mrv::brennix::CRecording* RecDSC() const { return rec_.get(); }

    QLabel* imgRecType = nullptr;
    QLabel* lblRecType = nullptr;
    QLabel* imgCamera = nullptr;
    QLabel* lblCamera = nullptr;
    QLabel* lblInitTime = nullptr;
    QLabel* lblEndTime = nullptr;
    QLabel* lblDuration = nullptr;
    QLabel* lblStream = nullptr;
    QLabel* lblFrames = nullptr;
    QLabel* lblWM = nullptr;
    QPushButton* Cmd_CheckWm = nullptr;
    QLabel* lblCadTime = nullptr;
    QLabel* lblLock = nullptr;
    QLabel* lblWhenExpired = nullptr;
    QLineEdit* txtFileName = nullptr;
    QPushButton* cmdClose = nullptr;

    // The name shown for a video format code ("MJPEG" for one it does not know).
    static QString FormatName(int code);
    // Whole seconds between two FILETIMEs as hh:mm:ss (00:00:00 when the
    // end is not after the start; half seconds to the even second; the
    // hours may pass 99).
    static QString DurationText(std::int64_t start, std::int64_t end);
    // A recording's start, end and duration as the list shows its row
    // (recs.inittime, endtime and duration: the row starts when its writer
    // was set up, the files at their first frame, and its writer rounds the
    // duration its own way), each the files' own where the row has none.
    // Every window that shows a recording's times shows these, so all say
    // what the list says.
    struct Times {
        QString start, end, duration;
    };
    static Times RowTimes(const QVariant& start, const QVariant& end, const QVariant& duration,
                          const mrv::brennix::CRecording& rec);

private:
    std::int32_t recId_ = -1;
    std::unique_ptr<mrv::brennix::CRecording> rec_;
    QString loadError_;
};

} // namespace mrv::player
