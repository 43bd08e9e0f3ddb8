#pragma once
// The pictures of every desktop program: toolbar keys, window icons, the
// programs' own icons and the skin's small button pictures, from one table.
// A row names either a freedesktop.org icon name, looked up in the desktop's
// icon theme (Breeze when the desktop names none), or one of the suite's own
// SVG pictures (":/mrvwindows/icons/NAME.svg") for what no theme has. A new
// key is a new row of IconTable.cpp, no code.
//
// Names are the keys the windows already use ("cams", "find", "del" ...); a
// program whose key means something else than the same key elsewhere adds a
// row "<program>/<key>", which is looked up first. The programs' own icons
// are the rows "app/<program>".
#include <QIcon>
#include <QString>

#include <span>

namespace mrv::windows {

struct IconRow {
    const char* name;
    // Exactly one of the two is set.
    const char* themeName;
    const char* ownFile; // file name inside the suite's icon folder
};

namespace IconTable {

std::span<const IconRow> rows();

// The folder of the suite's own pictures inside the program's resources.
QString ownFolder();

// The picture of a key: the row "<program>/<key>" when there is one, else
// the row "<key>"; a null icon for a name with no row. Disabled keys draw
// it greyed (QIcon's disabled mode).
QIcon icon(const QString& key, const QString& program = {});

// The icon of the program (row "app/<program>").
QIcon appIcon(const QString& program);

// Every window of the process gets the program's icon (windows without an
// icon of their own take the application's).
void useProgramIcon(const QString& program);

// Breeze as the fallback theme when the desktop names none. Done once by
// the first lookup; exposed for the programs' start.
void useFallbackTheme();

} // namespace IconTable
} // namespace mrv::windows
