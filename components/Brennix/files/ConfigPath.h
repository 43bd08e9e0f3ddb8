#pragma once
// Recording folders as stored may hold placeholders "##name##" that each
// installation defines for itself in section [general] of its config.ini
// (for example "##recpath##\cam1" with "recpath=\\server\share"). Every
// program that reads such a folder expands it here, by one rule.
#include <QString>

namespace mrv::brennix {

// The path with each "##name##" replaced by the value of key `name` of
// [general] (keys without case; "\n" in a value stands for CR LF; at most
// 2047 characters of a value; a missing key gives empty text). A path without
// "##" comes back unchanged; one with placeholders is empty when config.ini
// (in `iniFile`, default: the installation folder's) is missing.
QString ExpandConfigPath(const QString& path, const QString& iniFile = QString());

} // namespace mrv::brennix
