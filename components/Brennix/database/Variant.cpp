#include "database/Variant.h"

#include <limits>

namespace mrv::brennix {

std::int16_t varTypeOf(const QVariant& value)
{
    if (!value.isValid())
        return vtEmpty;
    if (value.isNull() && value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return vtNull;
    switch (value.typeId()) {
    case QMetaType::Short:
        return vtInteger;
    case QMetaType::Int:
        return vtLong;
    case QMetaType::Float:
        return vtSingle;
    case QMetaType::Double:
        return vtDouble;
    case QMetaType::QDateTime:
        return vtDate;
    case QMetaType::QString:
        return value.isNull() ? vtNull : vtString;
    case QMetaType::Bool:
        return vtBoolean;
    case QMetaType::UChar:
        return vtByte;
    case QMetaType::QByteArray:
        return value.isNull() ? vtNull : vtByteArray;
    case QMetaType::LongLong: {
        const qlonglong v = value.toLongLong();
        return (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                   ? vtLong
                   : vtDouble;
    }
    default:
        return -1;
    }
}

} // namespace mrv::brennix
