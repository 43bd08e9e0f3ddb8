#pragma once
// Small helpers the client's windows share: values out of camera replies,
// page titles, hexadecimal pairs, text splitting, dates some hours ahead,
// the camera control's background picture by connection state and the
// common-controls version that decides flat toolbars.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::client::gbl_funcs {

// Multi-line "key=value" replies: from the first occurrence of `key`
// (without case; empty: the start), the text after the next `separator` up
// to the line feed, carriage returns removed; "" when key or separator are
// missing or the key lies beyond character 32767.
QString GetParam(const QString& text, const QString& key, const QString& separator);
// GetParam with an empty key on the text from `marker` on; "" without marker.
QString GetParamAfter(const QString& text, const QString& marker, const QString& separator);
// The text between <TITLE> and </TITLE> (without case); "" when missing.
QString GetHtmlTitle(const QString& text);
// Two characters as a byte: digits give their value, other characters the
// code of their upper case minus 55. Raises platform::ComError 6 (overflow)
// when a digit or the result falls outside 0..255.
std::uint8_t HexToByte(const QString& pair);
// Splits at each `separator` (without case). Returns the number of
// separators; the list gets the parts (a non-empty rest as the last one); an
// empty text leaves the list alone and gives 0; -1 on error.
std::int16_t SplitText(const QString& text, const QString& separator, QStringList& list);
// Now plus `hours` as a day number (OLE date); 0 hours give 0, and so does a
// negative count that is not a whole number of days.
double DateFromHours(std::int32_t hours);
// The background picture of a camera control by connection state: 0
// "CVBACK", 1 "CVBACKNV" (connection broken), 2 "CVBACKNC" (connection
// failed), anything else "CVBACK".
QByteArray CamBackgroundBytes(std::uint8_t state);
template <typename CameraControl>
void SetCamBackground(CameraControl& control, std::uint8_t state)
{
    const QByteArray bytes = CamBackgroundBytes(state);
    if (!bytes.isEmpty())
        control.SetImage(QVariant(bytes), static_cast<long>(bytes.size()));
}
// Records the common-controls version value (major * 10 + minor). The
// toolkit's item views play that part here: version 6.0.
void GetComctlVersion();
std::uint8_t ComctlVersion();
// Toolbars are drawn flat from a version value above 54 on.
inline bool FlatToolbars() { return ComctlVersion() > 54; }

} // namespace mrv::client::gbl_funcs
