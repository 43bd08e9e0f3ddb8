#pragma once
// What the parts of the playback window share (opening, showing, playing):
// the time units, a frame's time, how a person reads a time, the user log.
// Private to player/playback.
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "recording/CRecording.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cmath>
#include <cstdint>

namespace mrv::player::video_parts {

using mrv::brennix::C_Rcd;
using mrv::brennix::CRecording;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

inline constexpr std::int64_t kTicksPerMs = 10000;
inline constexpr std::uint8_t kAsRecorded = 255; // scale and quality: the stored bytes

inline void writeUserLog(std::int32_t id, const QString& text)
{
    mrv::userlog::gbl_funcs::WriteUserLog(id, text);
}

// A UTC FILETIME as the local date and time a person reads.
QString localText(std::int64_t utc);
// A UTC FILETIME as local time.
QDateTime localTime(std::int64_t utc);

inline std::int64_t frameTime(mrv::brennix::CRecording& rec, std::int32_t n)
{
    std::int32_t size = 0;
    std::int64_t date = 0;
    rec.GetImageDataUTC(n, size, date);
    return date;
}

// Rounds halves to even, as the slider range and the window sizes do.
inline int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

inline QList<QWidget*> playerWindows()
{
    return session::PlayerWindows();
}

} // namespace mrv::player::video_parts
