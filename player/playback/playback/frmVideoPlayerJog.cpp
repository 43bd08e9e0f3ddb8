// The jog dial in the playback window: while the window is in front the
// program's one dial is attached to it; its wheel adds steps that the jog
// timer applies, and its buttons run the text entry and the keys.
#include "playback/frmVideoPlayer.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include <QAction>
#include <QToolButton>

namespace mrv::player {

void frmVideoPlayer::connectJogDial(QObject* dial)
{
    auto* jog = qobject_cast<mrv::controls::MRVJoystickControl*>(dial);
    if (!jog)
        return;
    connect(jog, &mrv::controls::MRVJoystickControl::JogButtonDown, this, &frmVideoPlayer::JogButtonDown);
    connect(jog, &mrv::controls::MRVJoystickControl::JogJogMove, this, &frmVideoPlayer::JogJogMove);
    connect(jog, &mrv::controls::MRVJoystickControl::JogShuttleMove, this, &frmVideoPlayer::JogShuttleMove);
}

void frmVideoPlayer::JogButtonDown(std::int32_t, std::int32_t button)
{
    switch (button) {
    case 2:
        if (!imgTextOK->isHidden())
            SaveText();
        else
            StartText();
        break;
    case 3:
        key(QStringLiteral("prevtxt"))->trigger();
        break;
    case 4:
        key(key(QStringLiteral("play"))->isEnabled() ? QStringLiteral("play") : QStringLiteral("pause"))->trigger();
        break;
    case 5:
        key(QStringLiteral("nexttxt"))->trigger();
        break;
    default:
        break;
    }
}

void frmVideoPlayer::JogJogMove(std::int32_t, std::int32_t steps)
{
    PendingJogSteps += steps;
}

} // namespace mrv::player
