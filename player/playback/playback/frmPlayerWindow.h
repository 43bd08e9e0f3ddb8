#pragma once
// A playback window (single, mosaic or smart search): the recording's first
// picture and its fields. It joins the main window's collection of player
// windows while it lives; closed with no main window, it ends the program.
// Playing, the mosaic and the search come with their own issues; the
// members here are the ones the programs call.
#include "playback/PlaybackWindow.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

// A playback window (single, mosaic or smart search): the recording's first
// picture and its fields. It joins the main window's collection of player
// windows while it lives; closed with no main window, it ends the program.
class frmPlayerWindow : public QWidget, public PlaybackWindow {
    Q_OBJECT
    // What the mosaic and smart-search windows offer the synchronisation of
    // the playback windows: they may be the master, never a follower.
    Q_PROPERTY(bool SyncMaster READ SyncMaster WRITE setSyncMaster)
    Q_PROPERTY(bool Synched READ Synched WRITE setSynched)
public:
    enum class Kind { Single, Mosaic, SmartSearch };
    explicit frmPlayerWindow(Kind kind, QWidget* parent = nullptr);
    ~frmPlayerWindow() override;

    // False when the row or its recording cannot be read; LoadError() then
    // says which, in the words a person reads.
    QWidget* playbackWidget() override { return this; }
    bool LoadRecording(std::int32_t recId) override;
    const QString& LoadError() const { return loadError_; }
    // Takes over a recording another window had open (its row id first).
    void setRecID(std::int32_t id) override { recId_ = id; }
    std::int32_t RecID() const { return recId_; }
    void setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec) override;
    // Moves to the moment (FILETIME) of an instant replay.
    void GoToDateUTC(std::int64_t fileTime) override { position_ = fileTime; }
    void GoToDate(std::int64_t fileTime) override { position_ = fileTime; }
    std::int64_t position() const { return position_; }
    Kind kind() const { return kind_; }
    bool SyncMaster() const { return syncMaster_; }
    void setSyncMaster(bool on) { syncMaster_ = on; }
    bool Synched() const { return false; }
    void setSynched(bool) {}
    const QImage& picture() const { return picture_; }

    QLabel* picPlayer = nullptr;
    QLabel* lblInfo = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showRecording(mrv::brennix::CRecording& rec, const QString& name, std::int16_t type);

    Kind kind_;
    std::int32_t recId_ = -1;
    std::unique_ptr<mrv::brennix::CRecording> rec_;
    QImage picture_;
    QString loadError_;
    std::int64_t position_ = 0;
    bool syncMaster_ = false;
};

} // namespace mrv::player
