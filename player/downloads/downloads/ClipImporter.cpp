#include "downloads/ClipImporter.h"

#include "camera/RecordValues.h"
#include "camera/WriteTransaction.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "CHawkridge.h"
#include "camhttp/HttpConnection.h"
#include "mrv/platform/FileTime.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrvrecovery/NewRecsId.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QtEndian>

#include <cmath>

namespace mrv::player {

namespace bx = mrv::brennix;

namespace {

constexpr int kIndexEntry = 22;

std::optional<double> entryDate(const QByteArray& digits)
{
    static const QRegularExpression form(QStringLiteral("^\\d{14}$"));
    const QString text = QString::fromLatin1(digits);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate d(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    const int h = text.mid(8, 2).toInt(), m = text.mid(10, 2).toInt(), s = text.mid(12, 2).toInt();
    if (!d.isValid() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return mrv::platform::toOleDate({d.year(), d.month(), d.day(), h, m, s, 0});
}

std::int64_t secondsOf(double oleDate)
{
    return std::llround(oleDate * 86400.0);
}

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
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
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
        c.port = rcd.Values(3).toInt();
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

QStringList ClipImporter::ClipNames(const QByteArray& list, bool* closed)
{
    QList<QByteArray> lines = list.split('\n');
    const QByteArray tail = lines.takeLast(); // after the last line feed: no clip
    if (closed)
        *closed = !list.isEmpty() && tail.count(' ') == tail.size();
    QStringList names;
    // A line is taken as it stands (a carriage return belongs to it); one
    // of blanks only is no clip.
    for (const QByteArray& line : lines)
        if (line.count(' ') != line.size())
            names << QString::fromLatin1(line);
    return names;
}

std::optional<QString> ClipImporter::LocalClipName(const QString& listed)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    QString name = listed;
    name.remove(QStringLiteral("stored/"));
    if (!plain.match(name).hasMatch() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return name;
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
    const qsizetype count = entries.size() / kIndexEntry;
    if (count < 1)
        return std::nullopt;
    const auto first = entryDate(entries.mid(8, 14));
    const auto last = entryDate(entries.mid((count - 1) * kIndexEntry + 8, 14));
    if (!first || !last || *last < *first)
        return std::nullopt;
    const qint32 length = qFromLittleEndian<qint32>(entries.constData() + 4);
    QFile data(datPath);
    if (length < 0 || !data.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray frame = data.read(length);
    if (frame.size() != length)
        return std::nullopt;

    AlarmClip clip;
    clip.start = *first;
    clip.end = *last;
    clip.frames = static_cast<std::int32_t>(count);
    clip.wm = frame.endsWith(QByteArray("\xFF\xD9", 2)) ? 0 : 1;
    const std::int64_t span = secondsOf(*last) - secondsOf(*first);
    const std::int64_t hours = span / 3600, minutes = span % 3600 / 60, seconds = span % 60;
    if (hours > 32767)
        return std::nullopt;
    clip.duration = static_cast<std::int32_t>(hours * 65536 + minutes * 256 + seconds);
    const double rate = clip.duration == 0 ? 1.0 : double(count) / double(span);
    clip.fr = rate >= 1 ? QStringLiteral("%1s").arg(std::floor(rate + 0.5))
                        : QStringLiteral("%1m").arg(std::floor(rate * 60 + 0.5));
    return clip;
}

std::optional<QByteArray> ClipImporter::fetch(const AlarmCamera& camera, const QString& path) const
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
    mrv::camhttp::HttpConnection::Response response;
    // An answer counts when it came whole and says success; one sent in
    // chunks has no length header and is as good.
    if (http.perform(request, response) != 0 || response.status < 200 || response.status > 299)
        return std::nullopt;
    return QByteArray::fromStdString(response.body);
}

bool ClipImporter::enterClip(const AlarmCamera& camera, const QString& datPath, bool* dbFailed)
{
    const std::optional<AlarmClip> clip = ReadClip(datPath);
    if (!clip)
        return false;
    bx::C_Rcd rcd;
    if (rcd.OpenRcd(bx::Sql("select rs,rtm from ref where cod=?") << camera.code, db_) != 0 || rcd.RECEOF()) {
        *dbFailed = true;
        return false;
    }
    const QString rs = rcd.Values(0).toString();
    const double rtm = rcd.Values(1).toDouble();
    rcd.CloseRcd();
    const double cadtime = rtm != 0 ? clip->start + rtm / 24.0 : 0.0;
    const bool privileges = bx::CGlobal::version() >= 70;
    QString error;
    const auto id = mrv::recovery::WriteWithNewRecsId(
        db_,
        [&](bx::WriteTransaction& t, std::int32_t newId) {
            if (privileges)
                t.exec(bx::Sql("delete from objpriv where idObj=? and ObjType=6") << newId);
            t.exec(bx::Sql("insert into recs (id,camid,rectype,inittime,endtime,duration,cadtime,fr,frames,[file],wm,rs) "
                           "values (?,?,2,?,?,?,?,?,?,?,?,?)")
                   << newId << camera.code << clip->start << clip->end << clip->duration << cadtime
                   << textColumn(clip->fr) << clip->frames << textColumn(datPath) << clip->wm << textColumn(rs));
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
    if (!QDir().mkpath(folder)) {
        out.aborted = true;
        return out;
    }
    const std::optional<QByteArray> list = fetch(camera, RequestPath(camera, channels_, QStringLiteral("recordings.txt")));
    if (!list)
        return out;
    out.listFetched = true;
    bool closed = false;
    const QStringList names = ClipNames(*list, &closed);
    for (const QString& listed : names) {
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
        const std::optional<QByteArray> index = fetch(camera, RequestPath(camera, channels_, listed + ".hhh"));
        const QString base = QDir(folder).filePath(*local);
        if (!index || !writeFile(base + ".hhh", *index)) {
            out.failed = true;
            continue;
        }
        const std::optional<QByteArray> data = fetch(camera, RequestPath(camera, channels_, listed + ".dat"));
        if (!data || !writeFile(base + ".dat", *data)) {
            out.failed = true;
            continue;
        }
        bool dbFailed = false;
        if (enterClip(camera, base + ".dat", &dbFailed))
            ++out.entered;
        if (dbFailed) {
            out.aborted = true;
            return out;
        }
    }
    // The camera forgets its clips only when every one of them is a
    // recording here.
    if (closed && !out.failed && out.entered == out.clips) {
        fetch(camera, RequestPath(camera, channels_, QString(), true));
        out.cleared = true;
    }
    return out;
}

} // namespace mrv::player
