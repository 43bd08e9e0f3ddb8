#pragma once
// The picture of an object on a map or offered to one, by its kind: a
// camera's or an I/O device's model picture, a view's, the suite's own
// pictures of salvos and maps. A device or camera whose model has no
// picture of its own (the suite's virtual module among them) shows its
// kind's.
#include <QChar>
#include <QPixmap>

namespace mrv::client::maps {

// `letter` C camera, I I/O device, G view, S salvo, M map; `icon` the
// model's picture number; `size` 32 or 16 pixels square.
QPixmap MapObjectPicture(QChar letter, int icon, int size);

} // namespace mrv::client::maps
