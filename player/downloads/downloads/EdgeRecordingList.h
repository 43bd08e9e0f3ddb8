#pragma once
// The recording list an Axis camera gives of its own storage
// ("/axis-cgi/record/list.cgi?recordingid=all"), read as the edge storage
// wizard lists it: one entry per recording with a video of a known kind, in
// the answer's order.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::player {

// The HTTP base of an Axis camera's requests ("http://host:port", through
// the relay prefix where the camera uses one), without its login, which
// goes beside the requests.
QString EdgeBaseUrl(const mrv::brennix::C_DBCam& camera);

// The kind of an edge recording ("recordingtype"), numbered as the edge
// storage wizard lists and pictures it.
enum EdgeKind : int { kEdgeOther = 0, kEdgeOnDemand = 1, kEdgeContinuous = 2, kEdgeTriggered = 3 };
EdgeKind EdgeKindOf(const QByteArray& recordingType);
// The recs.rectype a fetched recording of that kind is stored with:
// continuous 1 (scheduled), triggered 2 (alarm), on demand 3, other 0.
std::int16_t EdgeRecType(EdgeKind kind);

// A time of the camera's list and descriptions: YYYY-MM-DDTHH:MM:SS, a
// fraction of the second or none, then the zone, which is not applied.
// Broken into its parts, milliseconds from the fraction; false when not in
// that form or not a date.
struct EdgeTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
bool ParseEdgeTime(const QString& text, EdgeTime& out);

struct EdgeRecording {
    QString id;
    EdgeKind type = kEdgeOther;
    double start = 0;     // local OLE date of the camera's clock (fraction and zone dropped)
    double stop = 0;      // 0 while the recording is being made
    bool completed = false; // the status says "completed": the stop is shown
    QString codec;        // "MJPEG", "MPEG-4" or "H.264"
    QString frameRate;    // the part before the first ':' of the frame rate
};

// Nothing for an answer that is not XML or has no "recordings" element; a
// recording without a video of a known kind, or whose times cannot be read,
// is left out.
std::vector<EdgeRecording> ParseEdgeRecordingList(const QByteArray& xml);

// ParseEdgeTime as a local OLE date to the second.
bool ParseEdgeListTime(const QString& text, double& date);

} // namespace mrv::player
