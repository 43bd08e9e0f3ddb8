#pragma once
// The rewriting that remote statements and queries get before they run:
// empty items of value lists (",," and ", ,") and empty text literals ('')
// become NULL, since text columns of the shared database were made to refuse
// zero-length texts. Only whole empty items and whole empty literals are
// touched: text inside quotes is left alone, so 'O''Hara' stays O'Hara.
#include <QString>

namespace mrv::lindqvar {

QString rewriteEmptyValues(const QString& sql);

} // namespace mrv::lindqvar
