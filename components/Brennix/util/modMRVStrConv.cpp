#include "util/modMRVStrConv.h"

#include "channel/RemoteChannel.h"

namespace mrv::brennix::modMRVStrConv {

QVariant ConvertString(const QVariant& value, std::int16_t conversion)
{
    if (conversion == vbFromUnicode && value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return toAnsi(value.toString());
    if (conversion == vbUnicode && value.typeId() == QMetaType::QByteArray && !value.toByteArray().isEmpty())
        return fromAnsi(value.toByteArray());
    return QString();
}

} // namespace mrv::brennix::modMRVStrConv
