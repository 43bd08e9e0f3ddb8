#pragma once
// Pictures from the bytes of an image file and from the client's own JPEG
// pictures ("MWBACK", "MWBACK2", "CVBACK", "CVBACKNV", "CVBACKNC",
// "GROUPPROPS", "HAWKRIDGE", "ZEMBPROPS", and the splash and about pictures
// "SPLASH" and "ABOUT"), compiled into this library.
#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace mrv::client::mdl_ResJPG {

// A null pixmap when the bytes are empty or no picture.
QPixmap PictureFromBytes(const QByteArray& bytes);
// A null pixmap for a name the client has no picture of.
QPixmap PictureFromResource(const QString& name);
// The file bytes of a picture; empty for an unknown name.
QByteArray ResourceBytes(const QString& name);

} // namespace mrv::client::mdl_ResJPG
