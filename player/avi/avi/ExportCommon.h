#pragma once
// What both AVI exports share: the failure that ends an export with what to
// tell the user, the bitmap header of a video stream and the progress of a
// time between the marks' times.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class CRecording;
}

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

// The frame an export shows at UTC time `t`: the reader's lookup by time.
// A recording kept in several sections has no frame between the last one of
// a section and the first of the next, where the lookup finds none: there
// the frame shown before (`shown`) stays until the clock reaches the next
// one, or with `update` the clock moves to it when it lies more than 5 s
// ahead. 0 when no frame follows.
std::int32_t FrameAt(mrv::brennix::CRecording& reader, std::int64_t& t, bool update, std::int32_t shown);

} // namespace mrv::avi
