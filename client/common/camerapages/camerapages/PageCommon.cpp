#include "camerapages/PageCommon.h"

#include "cameraprops/PageEditLogger.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

namespace mrv::client {

QIcon IconFor(const QString& key) { return mrv::windows::IconTable::icon(key, QStringLiteral("camerapages")); }

QIcon SkinPicture(const QString& key)
{
    if (auto* skin = mrv::windows::frmSkinAux::instance())
        return skin->imlImages(key);
    return mrv::windows::IconTable::icon(key);
}

void WritePageLog(std::int32_t id, const QStringList& parts)
{
    if (auto& writer = PageEditLogger::writer())
        writer(id, parts.join(u'\t'));
}

} // namespace mrv::client
