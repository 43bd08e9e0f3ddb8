#pragma once
// C_Neocom: the driver of brand key "NEOCOM". The Foscam stream, snapshot,
// parameter, status and restart requests, a model page of its own, and a
// resolution code for 160x120 too; no PTZ, preset or light request.
#include "Quillon/FoscamForms.h"

namespace mrv::quillon {

class C_Neocom : public FoscamForms {
public:
    C_Neocom();

    QString ModelConectionString() const override;

protected:
    QString resolutionCode(const QString& value) const override;
};

} // namespace mrv::quillon
