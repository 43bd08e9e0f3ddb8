#pragma once
// Rules of the editors' boxes: a box that offers its whole text to be typed
// over whenever it takes the focus (by Tab, by a click or from the
// program), and a multi-line box that keeps no more than a limit.
class QLineEdit;
class QString;
class QPlainTextEdit;

namespace mrv::kestrani {

void SelectAllOnFocus(QLineEdit* box);
// Text typed or pasted beyond `limit` characters is cut off.
void LimitLength(QPlainTextEdit* box, int limit);
// What the locale reads as a number (sign, blanks, decimal separator and
// exponent allowed), but a finite one: "inf" and "nan" are words, not codes
// or ports the device could use.
bool ReadsAsNumber(const QString& text);

} // namespace mrv::kestrani
