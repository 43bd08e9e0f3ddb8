#pragma once
// Variant conventions of the library: an invalid QVariant is Empty (no
// value at all), a valid null QVariant is Null (the database's NULL).
#include <QVariant>

#include <cstdint>

namespace mrv::brennix {

inline QVariant emptyVariant() { return QVariant(); }
inline QVariant nullVariant() { return QVariant(QMetaType::fromType<std::nullptr_t>()); }
inline bool isEmptyVariant(const QVariant& v) { return !v.isValid(); }
inline bool isNullVariant(const QVariant& v) { return v.isValid() && v.isNull(); }

// Variant type numbers of the suite's files and replies.
enum VarType : std::int16_t {
    vtEmpty = 0, vtNull = 1, vtInteger = 2, vtLong = 3, vtSingle = 4, vtDouble = 5, vtCurrency = 6,
    vtDate = 7, vtString = 8, vtBoolean = 11, vtByte = 17, vtByteArray = 8209,
};

// The type number of a value; -1 for a type that has none.
std::int16_t varTypeOf(const QVariant& value);

} // namespace mrv::brennix
