#pragma once
// The camera control's saved form on a stream, as a host keeps it with its
// own layout: the extent (_cx, _cy in HIMETRIC) and then MediaUserName,
// MediaPassword, MediaURL, NetworkTimeout, PTZControlURL, AutoStart,
// Reconnect, Brand, Audio, AudioReceiveURL, FlipVertical, Volume, Mute,
// Overlay, RenderMode, AudioPlayback, in this order, each a text, a 32-bit
// or a 16-bit number.
#include <QDataStream>
#include <QVariantMap>

namespace mrv::camctrl {

class SavedForm {
public:
    // The named values of `bag` in the form's order (a missing one as 0 or
    // an empty text).
    static void write(QDataStream& out, const QVariantMap& bag);
    // Every value of the form into `bag`; false when the data is cut short
    // or unreadable.
    static bool read(QDataStream& in, QVariantMap& bag);
};

} // namespace mrv::camctrl
