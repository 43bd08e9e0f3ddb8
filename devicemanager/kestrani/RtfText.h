#pragma once
// The rich text subset of the assistant files: paragraphs and line breaks,
// tabs, bold, italic and underline, Windows-1252 characters written as \'hh,
// Unicode characters written as \uN, and groups the text does not show (font
// and colour tables, style sheets, document information, pictures and every
// {\* ...} destination), which are skipped. Anything else is dropped.
#include <QString>

#include <string_view>

namespace mrv::kestrani {

// The text as HTML for a rich text box; empty for a text that does not
// start as rich text ("{\rtf").
QString RtfToHtml(std::string_view rtf);

} // namespace mrv::kestrani
