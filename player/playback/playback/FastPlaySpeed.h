#pragma once
// The speeds of a playback window's fast play: the choices of the fast keys'
// menu ("PlaySpeed#4", "PlaySpeed#1/8"), the speed a choice or a position of
// the jog dial's shuttle gives (each step from rest a doubling), and the
// label that shows a speed ("X4", "X1/8").
#include <QList>
#include <QString>

#include <optional>

namespace mrv::player {

class FastPlaySpeed {
public:
    struct Choice {
        QString caption; // "X4"; "-" for the menu's separator
        QString key;     // "PlaySpeed#4"; empty for the separator
    };
    // The menu's choices, fastest forward first: X2 to X32, then X1/2 to X1/32.
    static QList<Choice> menu();
    // The speed a menu key names; nothing for a key of no speed.
    static std::optional<float> ofMenuKey(const QString& key);
    // The speed of a shuttle position away from rest (either side): 1, 2,
    // 4 ... as it turns further.
    static float ofShuttle(int state);
    static QString label(float speed);
};

} // namespace mrv::player
