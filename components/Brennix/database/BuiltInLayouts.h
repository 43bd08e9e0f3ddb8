#pragma once
// The layouts every database holds from its creation (ids 0 to 6): a new
// database gets them with its tables, the schema updater adds those an older
// database lacks.
#include <QStringList>

namespace mrv::brennix {

// The statements that add the built-in layouts (rgnm and rgns rows); with
// onlyMissing a layout id already there keeps its row, and its cells when it
// has any.
QStringList builtInLayoutStatements(bool onlyMissing);

} // namespace mrv::brennix
