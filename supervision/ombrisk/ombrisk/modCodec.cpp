#include "ombrisk/modCodec.h"

#include "ombrisk/mdl_main.h"

#include "database/PrmSettings.h"

namespace mrv::ombrisk::modCodec {

QString GetPrmDef(const QString& name, const QString& def)
{
    return mrv::brennix::GetPrmDef(mdl_main::Db(), name, def);
}

bool SetPrm(const QString& name, const QString& value) { return mrv::brennix::SetPrm(mdl_main::Db(), name, value) != 0; }

QStringList FieldsOrDefault(const QString& value, const QString& def)
{
    const QStringList defaults = def.split(QLatin1Char('#'));
    const QStringList fields = value.split(QLatin1Char('#'));
    return fields.size() == defaults.size() ? fields : defaults;
}

QStringList ReadFields(const QString& name, const QString& def) { return FieldsOrDefault(GetPrmDef(name, def), def); }

} // namespace mrv::ombrisk::modCodec
