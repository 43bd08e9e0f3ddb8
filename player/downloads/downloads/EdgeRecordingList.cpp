/*
 * Reads the XML list of recordings an Axis camera gives and turns it into entries whose times,
 * kind and codec have been checked. ParseEdgeRecordingList passes the time texts through
 * ParseEdgeListTime to ParseEdgeTime, and an entry that fails a check is dropped without ending
 * the list. The functions keep no state between calls. The time and kind readers also serve the
 * fetch of a single recording, so a change to them affects both the list and the stored row.
 */
#include "downloads/EdgeRecordingList.h"

#include "camera/C_DBCam.h"

#include "Quillon/C_Cam.h"
#include "mrv/platform/FileTime.h"
#include "mrv/url/Url.h"
#include "mrvclient/CameraTables.h"

#include <QDate>

#include <algorithm>

#include <pugixml.hpp>

namespace mrv::player {

// The AXIS driver, set up from the database camera, composes the base; the login is cut from the
// finished text.
QString EdgeBaseUrl(const mrv::brennix::C_DBCam& camera)
{
    auto driver = mrv::client::modICCTools::NewCam(QStringLiteral("AXIS"));
    driver->setModel(camera.Model());
    mrv::client::modICCTools::SetCamFromDBCam(camera, *driver);
    return QString::fromStdString(mrv::url::withoutCredentials(driver->BaseURL().toStdString()));
}

EdgeKind EdgeKindOf(const QByteArray& recordingType)
{
    if (recordingType == "triggered")
        return kEdgeTriggered;
    if (recordingType == "continuous")
        return kEdgeContinuous;
    if (recordingType == "ondemand")
        return kEdgeOnDemand;
    return kEdgeOther;
}

std::int16_t EdgeRecType(EdgeKind kind)
{
    switch (kind) {
    case kEdgeContinuous:
        return 1;
    case kEdgeTriggered:
        return 2;
    case kEdgeOnDemand:
        return 3;
    case kEdgeOther:
        break;
    }
    return 0;
}

// Works by fixed positions: the separators are checked first, then six groups of digits. After the
// seconds only a fraction is looked at, so whatever zone follows is accepted unread. The result is
// written only on success.
bool ParseEdgeTime(const QString& text, EdgeTime& out)
{
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return false;
    int v[6] = {};
    const int at[6][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
    for (int i = 0; i < 6; ++i) {
        const QString part = text.mid(at[i][0], at[i][1]);
        for (const QChar c : part)
            if (!c.isDigit())
                return false;
        v[i] = part.toInt();
    }
    if (!QDate(v[0], v[1], v[2]).isValid() || v[3] > 23 || v[4] > 59 || v[5] > 59)
        return false;
    // Cameras write six digits of fraction, or none at all.
    int ms = 0;
    if (text.size() > 19 && text[19] == '.') {
        int digits = 0;
        for (qsizetype i = 20; i < text.size() && text[i].isDigit(); ++i, ++digits)
            if (digits < 3)
                ms = ms * 10 + text[i].digitValue();
        if (digits == 0)
            return false;
        // Scales a short fraction to milliseconds: .5 is read as 5 and becomes 500, while .123456
        // stops at 123 and needs no padding.
        for (int d = std::min(digits, 3); d < 3; ++d)
            ms *= 10;
    }
    out = {v[0], v[1], v[2], v[3], v[4], v[5], ms};
    return true;
}

bool ParseEdgeListTime(const QString& text, double& date)
{
    EdgeTime t;
    if (!ParseEdgeTime(text, t))
        return false;
    // The fraction is cut, not rounded: 12:00:00.900 gives 12:00:00.
    date = mrv::platform::toOleDate({t.year, t.month, t.day, t.hour, t.minute, t.second, 0});
    return true;
}

std::vector<EdgeRecording> ParseEdgeRecordingList(const QByteArray& xml)
{
    std::vector<EdgeRecording> out;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())))
        return out;
    const pugi::xpath_node recordings = doc.select_node("//recordings");
    if (!recordings)
        return out;
    for (const pugi::xml_node rec : recordings.node().children("recording")) {
        EdgeRecording r;
        if (!ParseEdgeListTime(QString::fromUtf8(rec.attribute("starttimelocal").value()), r.start))
            continue;
        const QString stop = QString::fromUtf8(rec.attribute("stoptimelocal").value()).trimmed();
        // An empty stop leaves r.stop at 0; only a stop that is present but unreadable drops the
        // entry.
        if (!stop.isEmpty() && !ParseEdgeListTime(stop, r.stop))
            continue;
        r.id = QString::fromUtf8(rec.attribute("recordingid").value());
        r.type = EdgeKindOf(rec.attribute("recordingtype").value());
        const pugi::xml_node video = rec.child("video");
        if (!video)
            continue;
        const QByteArray mime = video.attribute("mimetype").value();
        if (mime == "video/x-mjpeg" || mime == "image/jpeg")
            r.codec = QStringLiteral("MJPEG");
        else if (mime == "video/x-h264")
            r.codec = QStringLiteral("H.264");
        else if (mime == "video/x-mpeg4")
            r.codec = QStringLiteral("MPEG-4");
        else
            continue;
        // A rate given as 25:1 is kept as the text 25.
        r.frameRate = QString::fromUtf8(video.attribute("framerate").value()).section(QLatin1Char(':'), 0, 0);
        r.completed = QByteArray(rec.attribute("recordingstatus").value()) == "completed";
        out.push_back(r);
    }
    return out;
}

} // namespace mrv::player
