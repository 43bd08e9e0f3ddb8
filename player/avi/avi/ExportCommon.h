#pragma once
// What both AVI exports share: the failure that ends an export with what to
// tell the user, the bitmap header of a video stream and the progress of a
// time between the marks' times.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace mrv::avi {

struct ExportFailure {
    QString message;
};

[[noreturn]] inline void failWith(const QString& message)
{
    throw ExportFailure{message};
}

// The 40-byte bitmap information header (24 bits, `compression` its code),
// followed by the codec's set-up data when it has some.
QByteArray BitmapInfoHeader(std::int32_t width, std::int32_t height, std::uint32_t compression,
                            const QByteArray& extra = {});

// 100 x (t - first) / (last - first) to the nearest whole number (halves to
// even); 0 for a span of one moment.
int ProgressOf(std::int64_t t, std::int64_t first, std::int64_t last);

} // namespace mrv::avi
