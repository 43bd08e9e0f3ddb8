#pragma once
// The database locator of the database programs: the registry value FILE of
// the suite key, written with "vureda.ddd" in the installation folder when
// it is missing or blank; that default, unwritten, when the registry cannot
// be written.
#include <QString>

namespace mrv::ulvestad::mdl_Reg {

QString LiveDatabasePath();

} // namespace mrv::ulvestad::mdl_Reg
