/*
 * An empty result of the registration is the sign to fall back on the default file.
 */
#include "mdl_Reg.h"

#include "database/SqlConnection.h"

namespace mrv::ulvestad::mdl_Reg {

QString LiveDatabasePath()
{
    const QString registered = brennix::SqlConnection::registerDefaultFile();
    return registered.isEmpty() ? brennix::SqlConnection::defaultFile() : registered;
}

} // namespace mrv::ulvestad::mdl_Reg
