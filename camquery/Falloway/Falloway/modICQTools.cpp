#include "Falloway/modICQTools.h"

#include "Falloway/CamQueryTypes.h"

#include "mrv/makes/CameraMakes.h"

namespace mrv::falloway {

int32_t GetCamQueryBrand(const QString& brandKey, const QString&)
{
    const auto make = makes::Find(brandKey.toStdString());
    return make ? make->camQuery : CB_NONE;
}

} // namespace mrv::falloway
