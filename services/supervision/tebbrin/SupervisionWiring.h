#pragma once
// Where the service's parts meet: the supervision channel, the recording
// process states and the SMS alerts are made here and hooked into the host
// (frmcontainer::hooks()), with the state table, the settings and the
// launcher handed to them. The holder keeps them alive for the run.
#include <memory>

namespace mrv::tebbrin {

class frmcontainer;

struct SupervisionParts;
struct SupervisionPartsDeleter {
    void operator()(SupervisionParts* p) const;
};
using SupervisionPartsPtr = std::unique_ptr<SupervisionParts, SupervisionPartsDeleter>;

SupervisionPartsPtr WireSupervision(frmcontainer& host);

} // namespace mrv::tebbrin
