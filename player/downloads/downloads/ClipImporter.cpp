#include "downloads/ClipImporter.h"

#include "camera/RecordValues.h"
#include "camera/WriteTransaction.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "CHawkridge.h"
#include "camhttp/HttpConnection.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrvrecovery/NewRecsId.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/ComError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace mrv::player {

namespace bx = mrv::brennix;

namespace {

// A text column: NULL when empty or a single blank.
QVariant textColumn(const QString& text)
{
    return text == QLatin1String(" ") ? bx::textOrNull(QString()) : bx::textOrNull(text);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Written beside the target and renamed over it: a link in its place
    // is replaced, not followed.
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && mrv::platform::setSiteMode(f.handle()) && f.write(bytes) == bytes.size() &&
           f.commit();
}

} // namespace

std::vector<AlarmCamera> ClipImporter::LoadCameras(bx::C_DBConnection& db)
{
    std::vector<AlarmCamera> out;
    bx::C_Rcd rcd;
    if (rcd.OpenRcd(bx::Sql("select cod,nm,ip,port,usr,pwd,brnd,mdl,rs,num from ref where cod>-1"), db) != 0)
        return out;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        AlarmCamera c;
        c.code = rcd.Values(0).toInt();
        c.name = rcd.Values(1).toString();
        c.address = rcd.Values(2).toString();
        // A port above 32767 is kept in its 16-bit signed form (40000 as
        // -25536); a value that is no port is asked on the HTTP port.
        try {
            c.port = bx::nullAsDefault(rcd.Values(3), bx::column_default::kHttpPort, bx::portFromColumn);
        } catch (const mrv::platform::ComError&) {
            c.port = bx::column_default::kHttpPort;
        }
        c.user = rcd.Values(4).toString();
        c.password = rcd.Values(5).toString();
        c.brand = rcd.Values(6).toString();
        c.model = rcd.Values(7).toString();
        c.accessPassword = rcd.Values(8).toString();
        bool numeric = false;
        const int num = rcd.Values(9).toString().trimmed().toInt(&numeric);
        c.channel = numeric && num >= 0 && num <= 255 ? static_cast<std::uint8_t>(num) : 0;
        out.push_back(c);
    }
    rcd.CloseRcd();
    return out;
}

QString ClipImporter::RequestPath(const AlarmCamera& camera, int channels, const QString& what, bool clear)
{
    const QString channel = QString::number(camera.channel);
    if (clear)
        return channels >= 2 ? QStringLiteral("/cgi-bin/recordings/cleanrecs.cgi?") + channel
                             : QStringLiteral("/cgi-bin/recordings/cleanrecs.cgi");
    return channels >= 2 ? QStringLiteral("/recordings/") + channel + QLatin1Char('/') + what
                         : QStringLiteral("/recordings/") + what;
}

QString ClipImporter::ClipFolder(std::int32_t cameraCode)
{
    const QString root = QString::fromStdString(mrv::platform::InstallationFolder::root().string());
    return QDir(root).filePath(QStringLiteral("CamAlarms/%1").arg(cameraCode));
}

std::optional<AlarmClip> ClipImporter::ReadClip(const QString& datPath)
{
    QString hhhPath = datPath;
    hhhPath.chop(4);
    hhhPath += QStringLiteral(".hhh");
    QFile index(hhhPath);
    if (!index.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray entries = index.readAll();
    const qint32 length = FirstFrameLength(entries);
    QFile data(datPath);
    if (length < 0 || !data.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first frame is read, and never more than the file holds.
    return ParseClip(entries, data.read(std::min<qint64>(length, data.size())));
}

std::optional<QByteArray> ClipImporter::fetch(const AlarmCamera& camera, const QString& path, qint64 maxBytes) const
{
    mrv::camhttp::HttpConnection http;
    mrv::camhttp::HttpConnection::Request request;
    request.host = camera.address.trimmed().toStdString();
    request.port = static_cast<std::uint16_t>(camera.port > 0 && camera.port < 65536 ? camera.port : 80);
    request.path = QUrl::toPercentEncoding(path, "/?").toStdString();
    // The credentials go in the request's own fields, never into a URL text.
    if (!camera.user.trimmed().isEmpty()) {
        request.user = camera.user.toStdString();
        request.password = camera.password.toStdString();
    }
    request.timeoutMs = timeoutMs;
    request.maxBodyBytes = static_cast<std::size_t>(std::max<qint64>(maxBytes, 0));
    mrv::camhttp::HttpConnection::Response response;
    // An answer counts when it came whole and says success; one sent in
    // chunks has no length header and is as good.
    if (http.perform(request, response) != 0 || response.status < 200 || response.status > 299)
        return std::nullopt;
    return QByteArray::fromStdString(response.body);
}

bool ClipImporter::enterClip(const AlarmCamera& camera, const QString& datPath, const AlarmClip& clip, bool* dbFailed)
{
    bx::C_Rcd rcd;
    if (rcd.OpenRcd(bx::Sql("select rs,rtm from ref where cod=?") << camera.code, db_) != 0 || rcd.RECEOF()) {
        *dbFailed = true;
        return false;
    }
    const QString rs = rcd.Values(0).toString();
    const double rtm = rcd.Values(1).toDouble();
    rcd.CloseRcd();
    const double cadtime = rtm != 0 ? clip.start + rtm / 24.0 : 0.0;
    const bool privileges = bx::CGlobal::version() >= 70;
    QString error;
    const auto id = mrv::recovery::WriteWithNewRecsId(
        db_,
        [&](bx::WriteTransaction& t, std::int32_t newId) {
            if (privileges)
                t.exec(bx::Sql("delete from objpriv where idObj=? and ObjType=6") << newId);
            t.exec(bx::Sql("insert into recs (id,camid,rectype,inittime,endtime,duration,cadtime,fr,frames,[file],wm,rs) "
                           "values (?,?,2,?,?,?,?,?,?,?,?,?)")
                   << newId << camera.code << clip.start << clip.end << clip.duration << cadtime
                   << textColumn(clip.fr) << clip.frames << textColumn(datPath) << clip.wm << textColumn(rs));
        },
        &error);
    if (!id) {
        *dbFailed = true;
        return false;
    }
    if (onNewRecording)
        onNewRecording();
    return true;
}

ClipImporter::Outcome ClipImporter::ImportCamera(const AlarmCamera& camera)
{
    Outcome out;
    // The channel count is the camera model database's for the model as an
    // AXIS one, whatever the camera's own make.
    mrv::hawkridge::CHawkridge model;
    model.setBrand("AXIS");
    model.setModel(camera.model.toStdString());
    model.LoadProperties();
    channels_ = model.NumOfCams();

    const QString folder = ClipFolder(camera.code);
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(folder).constData())) {
        out.aborted = true;
        return out;
    }
    // What one import takes from a camera is bounded: the list, the number
    // of clips and the bytes of their files. Past a bound the rest stays
    // on the camera for a later import.
    qint64 budget = kMaxImportBytes;
    const auto fetchBounded = [&](const QString& path, qint64 most) {
        std::optional<QByteArray> body = fetch(camera, path, std::min(most, budget));
        if (body)
            budget -= body->size();
        return body;
    };
    const std::optional<QByteArray> list =
        fetchBounded(RequestPath(camera, channels_, QStringLiteral("recordings.txt")), kMaxListBytes);
    if (!list)
        return out;
    out.listFetched = true;
    bool closed = false;
    const QStringList names = ClipNames(*list, &closed);
    for (const QString& listed : names) {
        if (out.clips == kMaxClips || budget <= 0) {
            out.bounded = true;
            break;
        }
        ++out.clips;
        if (onClip)
            onClip(out.clips);
        // The name becomes a local file name: one that could lead out of the
        // camera's folder is not fetched.
        const std::optional<QString> local = LocalClipName(listed);
        if (!local) {
            out.failed = true;
            continue;
        }
        const std::optional<QByteArray> index =
            fetchBounded(RequestPath(camera, channels_, listed + ".hhh"), kMaxClipFileBytes);
        if (!index) {
            out.failed = true;
            continue;
        }
        const std::optional<QByteArray> data =
            fetchBounded(RequestPath(camera, channels_, listed + ".dat"), kMaxClipFileBytes);
        if (!data) {
            out.failed = true;
            continue;
        }
        // Files that make no clip are not entered, and not kept either.
        const std::optional<AlarmClip> clip = ParseClip(*index, *data);
        if (!clip)
            continue;
        const QString base = QDir(folder).filePath(*local);
        const auto removeFiles = [&] {
            QFile::remove(base + ".hhh");
            QFile::remove(base + ".dat");
        };
        if (!writeFile(base + ".hhh", *index) || !writeFile(base + ".dat", *data)) {
            removeFiles();
            out.failed = true;
            continue;
        }
        bool dbFailed = false;
        if (enterClip(camera, base + ".dat", *clip, &dbFailed)) {
            ++out.entered;
        } else {
            removeFiles();
        }
        if (dbFailed) {
            out.aborted = true;
            return out;
        }
    }
    // The camera forgets its clips only when every one of them is a
    // recording here.
    if (closed && !out.failed && !out.bounded && out.entered == out.clips) {
        fetch(camera, RequestPath(camera, channels_, QString(), true), kMaxListBytes);
        out.cleared = true;
    }
    return out;
}

} // namespace mrv::player
