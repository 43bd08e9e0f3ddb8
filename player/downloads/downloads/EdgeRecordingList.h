#pragma once
// The recording list an Axis camera gives of its own storage
// ("/axis-cgi/record/list.cgi?recordingid=all"), read as the edge storage
// wizard lists it: one entry per recording with a video of a known kind, in
// the answer's order.
#include <QByteArray>
#include <QString>

#include <vector>

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::player {

// The HTTP base of an Axis camera's requests ("http://host:port", through
// the relay prefix where the camera uses one), without its login, which
// goes beside the requests.
QString EdgeBaseUrl(const mrv::brennix::C_DBCam& camera);

struct EdgeRecording {
    QString id;
    int type = 0;         // 1 on demand, 2 continuous, 3 triggered, 0 other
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

// "YYYY-MM-DDTHH:MM:SS..." as a local OLE date; false when not in that form.
bool ParseEdgeListTime(const QString& text, double& date);

} // namespace mrv::player
