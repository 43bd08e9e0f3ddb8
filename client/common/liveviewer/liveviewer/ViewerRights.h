#pragma once
// What the user may do with the camera the live viewer shows: the privilege
// word of the user's entry on the camera (root holds every right, a user
// without an entry none), the right each toolbar key needs, and the keys a
// viewer without a picture never performs. The viewer asks at every action,
// not only when it sets its keys' states.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client::ViewerRights {

// The user has an entry on the camera (root always).
bool Listed(mrv::brennix::C_DBCam& record, const QString& user);
// The user's entry on the camera holds every bit of `bits` (root always).
bool Holds(mrv::brennix::C_DBCam& record, const QString& user, std::int32_t bits);

// The right (of frmCamViewerb::Right) a toolbar key needs beside the live
// right; 0 for a key that needs only the live right.
std::int32_t OfKey(const QString& key);

// The keys that need the picture: disabled and refused while the viewer
// shows the camera without it.
const QStringList& PictureKeys();
bool NeedsPicture(const QString& key);

} // namespace mrv::client::ViewerRights
