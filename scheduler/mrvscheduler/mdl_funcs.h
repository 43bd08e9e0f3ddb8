#pragma once
// Small routines of the scheduler: the text of a system error number, a
// picture from bytes or from the program's own pictures, the first query
// that proves the database (local or remote) answers, and the folder part
// of a path.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::scheduler::mdl_funcs {

// The system's text for error number `code` (at most 255 characters); empty
// when the system has none.
QString GetSysErrorText(std::int32_t code);
// A picture made from the bytes of a picture file; a null image for none.
QImage PictureFromBytes(const QByteArray& bytes);
// One of the program's own pictures by name ("PROGPROPS"); null when there
// is none.
QImage LoadJpgResource(const QString& name);
// Opens "select max(cod) from ref": 0 opened, -1 failed, -2 refused by the
// remote server.
std::int16_t ProbeDatabase(mrv::brennix::C_DBConnection& connection);
// The version of the window toolkit that draws the common controls, as
// major x 10 + minor ("6.4.2" gives 64, "5.81" gives 131); `previous` when
// the text has no such version or its code would pass 255.
std::uint8_t CommonControlsVersionCode(const QString& version, std::uint8_t previous);
// Sets the program's common-controls version from the running toolkit.
void GetCommonControlsVersion();
// The text left of the last "/" (or "\"); empty when there is none.
QString GetFolderOfPath(const QString& path);

// A camera's profile name as the operator reads it: the default profile's
// stored mark (a camera the camera manager has not renamed yet) is the
// language's text for it.
QString ProfileCaption(const QString& stored);
// The small picture of a camera model, from the process's store of model
// pictures: the model library's icon number for the brand and model (its
// default number for a model it does not know).
QIcon CameraModelIcon(const QString& brand, const QString& model);
// That icon number.
int CameraModelIconNumber(const QString& brand, const QString& model);

} // namespace mrv::scheduler::mdl_funcs
