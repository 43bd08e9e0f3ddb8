#pragma once
// Reading an I/O device's state lines ("INPUTS=5,-1" / "OUTPUTS=...": one
// decimal element per group of 8 ports, port 8k + b in bit b of element k,
// "-1" for a group without a state) into the text the trees compare and
// slice: two characters per group, the group's byte in upper-case hex or
// "-1".
#include <QString>

namespace mrv::client::iostate {

// The decoded line. An element that is no number adds nothing, so the
// groups after it move forward (as the devices' own readers do).
QString DecodeLine(const QString& line);

// The part of a decoded line that belongs to module `index`: `perModule` / 4
// characters from (index * perModule) / 4. Empty when perModule is below 4
// or the line is shorter.
QString ModuleSlice(const QString& decoded, int index, int perModule);

// "-1" once per group of 8 ports of a module: a slice equal to it has no
// state.
QString NoStateMarker(int perModule);

// Port `port` (0-based) of a module slice is on. Two characters that are no
// hex number (such as "-1") count as on; a port beyond the slice is off.
bool PortOn(const QString& slice, int port);

// The two lines of a state record, labels dropped and carriage returns
// removed; false when the record has fewer than two lines.
bool SplitRecord(const QString& record, QString* inputs, QString* outputs);

// The seeded last line of a tree: "-1" once per group of 8 ports of all
// modules (groups rounded half to even).
QString SeedTag(int perModule, int moduleCount);

} // namespace mrv::client::iostate
