#pragma once
// Small routines of the scheduler: the text of a system error number, a
// picture from bytes or from the program's own pictures, the first query
// that proves the database (local or remote) answers, and the folder part
// of a path.
#include <QByteArray>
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
// The text left of the last "/" (or "\"); empty when there is none.
QString GetFolderOfPath(const QString& path);

} // namespace mrv::scheduler::mdl_funcs
