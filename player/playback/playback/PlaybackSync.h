#pragma once
// The playback windows played together: of the main window's list of player
// windows one may be the master, whose moves the windows set to follow go
// along with. The list holds windows of several kinds (playback, mosaic,
// mosaic cell, smart search), each offering only some of the members asked
// here; they are asked by name, and a member a kind lacks counts as false.
#include <QList>

class QWidget;

namespace mrv::player {

class PlaybackSync {
public:
    explicit PlaybackSync(QList<QWidget*> windows) : windows_(std::move(windows)) {}

    // Whether a master of the list plays.
    bool masterPlaying() const;
    // The first master of the list (null for none).
    QWidget* master() const;
    // The first master is asked to pause or to play on; a master without
    // these requests is left alone.
    void pauseMaster() const;
    void resumeMaster() const;
    // There is one master: every window of the list but `self` that can be
    // one lets go.
    void releaseMastersBut(const QWidget* self) const;

private:
    QList<QWidget*> windows_;
};

} // namespace mrv::player
