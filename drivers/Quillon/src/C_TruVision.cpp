#include "Quillon/C_TruVision.h"

namespace mrv::quillon {

C_TruVision::C_TruVision()
    : C_Hikvision(QStringLiteral("TRUVISION"), Forms::Fixed)
{
}

} // namespace mrv::quillon
