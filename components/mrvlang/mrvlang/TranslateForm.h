#pragma once
// Language texts on Qt windows: numeric captions become the texts of their
// numbers, and the language load of desktop programs reports its failure in
// a message box.
#include <QString>

#include <cstdint>

class QWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::lang::mdl_ml {

// Replaces every numeric caption and tooltip of the window and of its
// buttons (push, check, option and tool buttons), labels, group boxes, menus
// and actions (toolbar buttons), tabs and column headers by the language
// text of that number (the form's own title also while it is docked in
// another window); on labels, "123:" becomes the text of 123 followed
// by ":". Any other caption stays as it is. A number the loaded texts lack
// takes the built-in English text (GetTextOrEnglish); a number without any
// text gives an empty caption.
void TranslateForm(QWidget* form);

// The caption as TranslateForm leaves it (`label`: a label's caption).
QString TranslateCaption(const QString& caption, bool label = false);

// LoadLanguage for desktop programs: on failure shows "Language library
// error." with the reason, the error icon and the program's title, and
// returns -1.
std::int16_t LoadLanguageShowingError(mrv::brennix::C_DBConnection& connection, const QString& title,
                                      QWidget* parent = nullptr);

} // namespace mrv::lang::mdl_ml
