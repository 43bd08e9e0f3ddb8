// The on-demand task: one camera recorded without a program, started by the
// publishing service for its clients. The recording's id is reserved first,
// so that the caller knows it as soon as the start returns.
#include "ctrlRecording.h"

#include "RecordingExtras.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace mrv::recording {

namespace {

// The resolved form of a folder that need not exist yet: its longest
// existing part with links followed, then the rest as written.
QString resolvedFolder(QString path)
{
    path = QDir::cleanPath(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    QString head = path, tail;
    while (!QFileInfo::exists(head)) {
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return {};
        tail = head.mid(cut) + tail;
        head = head.left(cut);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return canonical.isEmpty() ? QString() : QDir::cleanPath(canonical + tail);
}

// Whether `folder` lies inside one of the recording folders the cameras and
// programs are configured with.
bool insideRecordingFolders(const QString& connection, const QString& folder)
{
    const QString wanted = resolvedFolder(folder);
    if (wanted.isEmpty())
        return false;
    QSqlQuery q(QSqlDatabase::database(connection, false));
    for (const char* sql : {"select pth from ref where pth is not null", "select pth from prog where pth is not null",
                            "select pth from progcam where pth is not null"}) {
        if (!q.exec(QString::fromLatin1(sql)))
            continue;
        while (q.next()) {
            // A share folder may carry its credentials behind a TAB.
            const QString root = resolvedFolder(q.value(0).toString().section(QLatin1Char('\t'), 0, 0).trimmed());
            if (root.isEmpty())
                continue;
            if (wanted == root || wanted.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

} // namespace

std::int16_t ctrlRecording::StartProc2(std::int32_t p_Cam, std::uint8_t p_Res, std::uint8_t p_FR,
                                       std::uint8_t p_comp, bool p_audio, std::uint8_t p_StreamType,
                                       std::uint8_t p_RecType, const QString& p_Description, const QString& p_path,
                                       const QString& p_IKAudURL, bool p_UseDispatcher)
{
    // The audio address is the camera's own: a caller's address could make
    // the service connect anywhere.
    (void)p_IKAudURL;
    recType_ = p_RecType;
    input_.reset();
    virtInput_.clear();
    camera_ = -1;
    prog_ = -1;
    camName_.clear();
    recId_ = -1;
    QSqlDatabase db = QSqlDatabase::database(db_, false);

    auto fail = [&](int number, const QString& why) {
        if (!why.isEmpty())
            writeLog(1049, QStringLiteral("in %1: StartProc2 %2 : %3").arg(camName_).arg(number).arg(why), true,
                     tagWith(number));
        // The reserved id must not stay behind as a row of no recording.
        if (recId_ != -1) {
            executeLater(QStringLiteral("delete from recs where id = ? and camid = -2"), {recId_});
            executeLater(QStringLiteral("delete from objpriv where idObj = ? and ObjType = 6"), {recId_});
        }
        recId_ = -1;
        SetState(Failed);
        return std::int16_t(-1);
    };

    // Reserve the id: the largest one plus one, taken by a placeholder row.
    // One try: a database that takes no row fails the start at once (the
    // caller asks again), rather than holding the service's loop.
    QString error;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select max(id) from recs")))
            return fail(3146, q.lastError().text());
        bool numeric = false;
        const int top = q.next() ? q.value(0).toInt(&numeric) : 0;
        recId_ = numeric && !q.value(0).isNull() ? top + 1 : 0;
    }
    if (!copyPrivileges(&error))
        return fail(3146, QStringLiteral("no recording id: ") + error);
    if (!execute(QStringLiteral("insert into recs (id, camid) values (?, -2)"), {recId_}, &error)) {
        recId_ = -1; // the id may be another program's placeholder now
        return fail(3146, QStringLiteral("no recording id: ") + error);
    }

    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select cxprofiles.fs, ref.pth, cxprofiles.qu, ref.brnd, ref.mdl, ref.num, ref.nm, ref.ip, ref.usr, "
        "ref.pwd, ref.port, cxprofiles.comp, cxprofiles.stream, ref.rs, ref.audio, ref.cod, ref.um, ref.wm, "
        "ref.wmsc, ref.rtm from ref, cxprofiles where ref.cod = ? and cxprofiles.camid = ? and cxprofiles.id = 0"));
    q.addBindValue(p_Cam);
    q.addBindValue(p_Cam);
    if (!q.exec())
        return fail(3146, q.lastError().text());
    if (!q.next())
        return fail(0, QString());

    extras().useDispatcher = p_UseDispatcher;
    resolution_ = p_Res == 255 ? static_cast<std::uint8_t>(q.value(2).toInt()) : p_Res;
    compression_ = p_comp == 255 ? static_cast<std::uint8_t>(q.value(11).toInt()) : p_comp;
    brand_ = q.value(3).toString();
    motionThreshold_ = q.value(16).toFloat();
    const int type = p_StreamType & 0x0F;
    // The unicast flag matters to the streamed formats only, not to MJPEG.
    const int format = VideoFormatOfStreamType(type, brand_, &unicast_);
    camName_ = q.value(6).toString();
    if (format < 0)
        return fail(0, QStringLiteral("stream type %1 has no video format").arg(type));
    videoFormat_ = static_cast<std::int16_t>(format);
    streamIndex_ = q.value(12).toInt() / 16;
    camera_ = p_Cam;
    rs_ = q.value(13).toString();
    wm_ = q.value(17).toInt() != 0;
    wmCode_ = wm_ ? q.value(18).toInt() : 0;
    audioEnabled_ = p_audio;
    nmx_ = p_Description;
    frameRate_ = p_FR;
    snapMode_ = false;

    QString folder;
    if (!p_path.trimmed().isEmpty()) {
        // A folder named by a client must lie inside the recording folders.
        if (!insideRecordingFolders(db_, p_path.trimmed()))
            return fail(75, QStringLiteral("the folder lies outside the recording folders"));
        folder = resolvedFolder(p_path.trimmed());
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    } else {
        folder = recordingFolder(q.value(1).toString());
    }
    filePath_ = folder;
    retentionHours_ = q.value(19).toInt();
    model_ = q.value(4).toString();
    camNum_ = q.value(5).toInt();
    q.finish();
    if (StartProcInt() != 0) {
        dropReservedRow();
        return -1;
    }
    input_.reset();
    return 0;
}

} // namespace mrv::recording
