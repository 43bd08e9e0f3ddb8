#pragma once
// A box that offers its whole text to be typed over whenever it takes the
// focus, by Tab, by a click or from the program.
class QLineEdit;

namespace mrv::kestrani {

void SelectAllOnFocus(QLineEdit* box);

} // namespace mrv::kestrani
