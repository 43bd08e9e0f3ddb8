#pragma once
// The events of a recording, collected once when it is bound to a window:
// from its own text track when it has one, else from the rows of table
// events of its camera (or of every camera, camid -1) within its span. Rows
// kept in local time are matched against the span shifted by the zone's
// standard and daylight offsets, so a row is found in either season. Times
// are UTC FILETIMEs; the list stands in time order (entries of equal time in
// the order read), a text track's in its own order.
#include <QList>
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class CRecording;
class C_DBConnection;
} // namespace mrv::brennix

namespace mrv::avi {

struct RecordingEvent {
    std::int64_t EventTime = 0; // UTC FILETIME
    QString EventText;          // at most kEventTextChars characters
};

class RecordingEvents {
public:
    static constexpr qsizetype kEventTextChars = 2048;

    // From the track when `rec` has one, else from the database; an error
    // ends the load, keeping what was read before it.
    void LoadRecordingEvents(mrv::brennix::CRecording& rec, std::int32_t recId, mrv::brennix::C_DBConnection& db);
    void LoadEventsFromTextTrack(mrv::brennix::CRecording& rec);
    // `limit`: the most rows taken (none: all).
    void LoadEventsFromDatabase(mrv::brennix::C_DBConnection& db, std::int32_t recId, bool utcRecording,
                                qsizetype limit = -1);

    const QList<RecordingEvent>& Events() const { return events_; }
    qsizetype EventCount() const { return events_.size(); }

private:
    QList<RecordingEvent> events_;
};

} // namespace mrv::avi
