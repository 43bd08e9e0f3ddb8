#include "Quillon/C_Neocom.h"

namespace mrv::quillon {

C_Neocom::C_Neocom()
    : FoscamForms(QStringLiteral("NEOCOM"))
{
}

// 160x120 asks for the code of 320x240.
QString C_Neocom::resolutionCode(const QString& value) const
{
    return FoscamForms::resolutionCode(value == QLatin1String("160x120") ? QStringLiteral("320x240") : value);
}

QString C_Neocom::ModelConectionString() const { return BaseURL() + "/get_model.cgi"; }

} // namespace mrv::quillon
