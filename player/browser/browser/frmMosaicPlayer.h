#pragma once
// The playback window docked in another window (the navigator's description
// panel): the same player as the stand-alone one, showing a recording its
// host keeps open. It never follows a synchronisation master (Synched reads
// false and setting it does nothing), though it may lead as master; it is not
// one of the main window's player windows, has no play-mode keys (its host
// has them) and never ends the program.
//
// Its frame-view key "stretch" moves it between the window it is docked in
// (MinParent) and the one it fills when undocked (MaxParent).
#include "playback/frmVideoPlayer.h"

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class frmMosaicPlayer : public frmVideoPlayer {
    Q_OBJECT
public:
    // Made a child of `dock`, which also becomes MinParent.
    explicit frmMosaicPlayer(QWidget* dock = nullptr);
    ~frmMosaicPlayer() override;

    // Binds an open recording that the host owns and keeps open for as long
    // as this player lives (or until it binds another); RecID first, for the
    // camera row. The player never closes it.
    void setRecDSC(mrv::brennix::CRecording& rec);
    using frmVideoPlayer::setRecDSC;

    // The narrowest width that shows every key and the frame's time.
    int MinWidth() const;

    // Whether it sits in MinParent (true) or fills MaxParent (false).
    bool Docked() const { return docked_; }
    // Moves it; undocking without a MaxParent does nothing.
    void setDocked(bool docked);

signals:
    // After a move between the two windows: the dock lays it out again.
    void DockChanged(bool docked);

protected:
    void fitKey() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool docked_ = true;
    QPointer<QWidget> undockedIn_;
};

} // namespace mrv::player
