#include "SupervisionWiring.h"

#include "frmcontainer.h"

namespace mrv::tebbrin {

struct SupervisionParts {
};

void SupervisionPartsDeleter::operator()(SupervisionParts* p) const { delete p; }

SupervisionPartsPtr WireSupervision(frmcontainer& host)
{
    (void)host;
    return SupervisionPartsPtr(new SupervisionParts);
}

} // namespace mrv::tebbrin
