#pragma once
// ANSI texts at the boundary are Windows-1252; inside they are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::platform {

// Windows-1252 bytes to UTF-8. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 ... U+009D, as Windows does, so
// every byte string survives a round trip.
std::string cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252. Characters with no Windows-1252 form become '?'
// unless *lossless is given, which is then set to false. U+0081, U+008D,
// U+008F, U+0090, U+009D map back to their single bytes.
std::string utf8ToCp1252(std::string_view utf8, bool* lossless = nullptr);
// Whether every byte is ASCII: such a text is the same in both forms.
bool isAscii(std::string_view text);

// Byte-exact carrying of raw bytes in a text: each byte b becomes the
// character U+00b (Latin-1), so binary payloads kept in texts never change.
std::string bytesToLatin1Utf8(std::string_view bytes);
std::string latin1Utf8ToBytes(std::string_view utf8);

// Case-insensitive compare of UTF-8 texts for Latin letters, accented ones
// included (the way the shared database and INI files compare); Greek and
// Cyrillic letters fold too. Bytes that are not UTF-8 are taken as
// Windows-1252 when comparing and left unchanged by toUpper/toLower. The
// order is that of the code points of the lower-case forms.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string toUpper(std::string_view utf8);
std::string toLower(std::string_view utf8);

// Numbers for a peer, a file or the database in code without Qt: "." as the
// decimal separator and no grouping whatever the process's locale. A desktop
// program runs in the operator's locale (its Qt start takes the
// environment's), where the C library's printf and strtod use ",". The text
// has `decimals` digits after the point ("0.50" for 0.5 and 2).
std::string fixedNumberText(double value, int decimals);
// The whole text as a number with "." as the separator (an exponent may
// follow; a leading "+" is taken); nullopt for anything else.
std::optional<double> readNumberText(std::string_view text);

} // namespace mrv::platform
