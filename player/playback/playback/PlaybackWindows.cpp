/*
 * Keeps a process-wide table of window makers by kind and creates windows from it. Registering
 * again replaces a kind's maker, and an empty one removes it.
 */
#include "playback/PlaybackWindows.h"

#include "recording/CRecording.h"

#include <QHash>

namespace mrv::player {
namespace {

QHash<int, PlaybackWindowMaker>& makers()
{
    static QHash<int, PlaybackWindowMaker> m;
    return m;
}

} // namespace

void setPlaybackWindowMaker(frmPlayerWindow::Kind kind, PlaybackWindowMaker maker)
{
    if (maker)
        makers().insert(static_cast<int>(kind), std::move(maker));
    else
        makers().remove(static_cast<int>(kind));
}

PlaybackWindow* NewPlaybackWindow(frmPlayerWindow::Kind kind)
{
    // A maker that returns null also falls through to the plain window, so the caller gets a
    // window either way.
    if (const auto it = makers().constFind(static_cast<int>(kind)); it != makers().cend() && *it)
        if (PlaybackWindow* w = (*it)())
            return w;
    auto* plain = new frmPlayerWindow(kind);
    plain->setAttribute(Qt::WA_DeleteOnClose);
    return plain;
}

} // namespace mrv::player
