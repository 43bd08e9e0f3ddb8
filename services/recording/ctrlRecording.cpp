// One camera task's life in one file: its start from the task's row, the
// recording it opens and closes, and the frame intake that feeds it share
// the task's state and run one after another on the owner's event loop, so
// they are read together. What stands on its own is apart: the frame times
// (FrameStamps), the write rate (WriteRate), the writer's errors
// (WriteError), the control input (ControlInput), and the detection, text,
// companion files, pre-alarm and on-demand parts (ctrlRecording*.cpp).
#include "ctrlRecording.h"

#include "database/StatementRetry.h"

#include "InterruptedRecordings.h"
#include "RecordingExtras.h"

#include "RecPaths.h"
#include "recording/CActiveRecording.h"
#include "recording/CStennard.h"
#include "recording/ConfigHeader.h"
#include "recording/FrameClassifier.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"
#include "mrv/platform/SiteFiles.h"

#include <mrv/platform/ComError.h>

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <unistd.h>

namespace mrv::recording {

namespace {

namespace bt = brennix;

// The row id taken by another program first: a fresh id is tried, so often.
constexpr int kInsertTries = 10;
constexpr int kSqliteConstraint = 19;
// A recording that could not be set up is tried again this much later, not
// at every image; sooner when the database was only busy. A unit that only
// lacked room is looked at again at every image.
constexpr int kStartRetryMs = 5000;
std::int32_t nextHandle()
{
    // Unique per process and apart between processes that start in the same
    // second, as the handle is part of every recording's base name.
    static std::atomic<std::int32_t> counter{0};
    return static_cast<std::int32_t>((::getpid() % 100000) * 1000 + (counter++ % 1000));
}

// The row's frame-rate text: the writer's rate and its unit letter ("25s"),
// as every reader of the row and the archive header expect it.
QString frameRateText(const bt::CActiveRecording& rec)
{
    return QString::number(rec.FPS(0)) + QChar(rec.FPS(1));
}

} // namespace

std::int32_t ctrlRecording::flagsForMode(std::int32_t mode)
{
    static constexpr std::int32_t table[] = {2, 27, 1, 50, 66, 82, 90, 68, 84, 92, 2, 3, 27};
    return (mode >= 0 && mode <= 12) ? table[mode] : -1;
}

ctrlRecording::ctrlRecording(QString connectionName, QObject* parent)
    : QObject(parent), db_(std::move(connectionName)), hwnd_(nextHandle()),
      stamps_([] { return bt::recordingNow(bt::modUTC::LoadUTCFlag()); })
{
    tmrPostAlarm_.setInterval(1000);
    connect(&tmrPostAlarm_, &QTimer::timeout, this, &ctrlRecording::tmrPostAlarm_Timer);
    tmrLowFR_.setInterval(60000);
    connect(&tmrLowFR_, &QTimer::timeout, this, &ctrlRecording::tmrLowFR_Timer);
    tmrStartRetry_.setSingleShot(true);
    tmrStartRetry_.setInterval(kStartRetryMs);
    connect(&tmrStartRetry_, &QTimer::timeout, this, &ctrlRecording::tmrStartRetry_Timer);
}

ctrlRecording::~ctrlRecording()
{
    if (!recStopped_)
        StopRecording();
}

void ctrlRecording::setFrameSource(FrameSource* source)
{
    cam_ = source;
    if (!cam_)
        return;
    cam_->NewImage = [this] { OnNewImage(); };
    cam_->NewAudio = [this] { OnNewAudio(); };
    cam_->ConnectionBroken = [this] { OnConnectionBroken(); };
    cam_->ConnectionFailed = [this] { OnConnectionFailed(); };
    cam_->MetaData = [this](std::int16_t id, const QByteArray& d) { OnMetaData(id, d); };
}

void ctrlRecording::setRecordingMode(std::int32_t mode)
{
    mode_ = mode;
    const std::int32_t f = flagsForMode(mode);
    if (f >= 0)
        flags_ = f;
    insertMarkers_ = false;
}

QString ctrlRecording::tag() const
{
    return QString::number(prog_) + QLatin1Char('$') + QString::number(camera_);
}

QString ctrlRecording::tagWith(int error) const
{
    return tag() + QLatin1Char('$') + QString::number(error);
}

void ctrlRecording::writeLog(int number, const QString& text, bool error, const QString& t) const
{
    if (error && text.trimmed().isEmpty())
        return;
    if (log_)
        log_(number, text, error, t);
    else
        qInfo().noquote() << (error ? "error" : "info") << number << text << t;
}

void ctrlRecording::SetState(std::uint8_t s)
{
    if (s == state_)
        return;
    state_ = s;
    emit StateChanged();
}

bool ctrlRecording::execute(const QString& sql, const QVariantList& values, QString* error, int* sqliteCode) const
{
    const bt::StatementRetry::Outcome out = bt::StatementRetry::runOnce(db_, sql, values);
    if (out.ok)
        return true;
    dbBusy_ = dbBusy_ || out.busy;
    if (error)
        *error = out.error.isEmpty() ? QStringLiteral("database not open") : out.error;
    if (sqliteCode)
        *sqliteCode = out.code;
    return false;
}

void ctrlRecording::executeLater(const QString& sql, const QVariantList& values, const QString& failure,
                                 int number)
{
    QPointer<ctrlRecording> self(this);
    bt::StatementRetry::of(db_).post(sql, values, [self, failure, number](const bt::StatementRetry::Outcome& out) {
        if (!out.ok && self && !failure.isEmpty())
            self->writeLog(1049, failure + out.error, true, self->tagWith(number));
    });
}

int ctrlRecording::VideoFormatOfStreamType(int type, const QString& brand, bool* unicast)
{
    switch (type) {
    case 0: *unicast = true; return 0;
    case 3: case 4: *unicast = type == 3; return brand == QLatin1String("BOSCH") ? 2 : 1;
    case 5: case 6: *unicast = type == 5; return 3;
    case 7: case 8: *unicast = type == 7; return 4;
    case 9: case 10: *unicast = type == 9; return 5;
    default: return -1;
    }
}

std::int16_t ctrlRecording::StartProc(std::int32_t p_prog, std::int32_t p_Cam, bool p_wm, std::int32_t p_wmsc,
                                      std::int32_t p_cadtime)
{
    recType_ = 255;
    input_.reset();
    preAlarmSecs_ = 10;
    postAlarmSecs_ = 20;
    camera_ = -1;
    prog_ = -1;
    camName_.clear();
    recId_ = -1;

    const bool noProgram = mode_ == 3 || mode_ == 10;
    QSqlQuery q(QSqlDatabase::database(db_, false));
    const QString common = QStringLiteral(
        "cxprofiles.qu, ref.brnd, ref.mdl, ref.num, ref.nm, ref.ip, ref.usr, ref.pwd, ref.port, cxprofiles.comp, "
        "cxprofiles.stream, ref.rs, ");
    if (noProgram) {
        q.prepare(QStringLiteral("select cxprofiles.fs, ref.pth, ") + common +
                  QStringLiteral("ref.audio, ref.cod, ref.um, cxprofiles.dispatch, cxprofiles.flags "
                                 "from ref, cxprofiles where ref.cod = ? and cxprofiles.camid = ? "
                                 "and cxprofiles.id = 0"));
        q.addBindValue(p_Cam);
        q.addBindValue(p_Cam);
    } else {
        q.prepare(QStringLiteral("select cxprofiles.fs, progcam.pth, ") + common +
                  QStringLiteral("progcam.audio, prog.nm, ref.um, cxprofiles.dispatch, progcam.actionopts, "
                                 "cxprofiles.flags from progcam, ref, prog, cxprofiles where prog.cod = ? "
                                 "and progcam.cpr = ? and progcam.ccam = ? and ref.cod = progcam.ccam "
                                 "and cxprofiles.id = progcam.profileid and cxprofiles.camid = ?"));
        q.addBindValue(p_prog);
        q.addBindValue(p_prog);
        q.addBindValue(p_Cam);
        q.addBindValue(p_Cam);
    }
    if (!q.exec()) {
        writeLog(1049, QStringLiteral("in %1: StartProc 0 : %2").arg(camName_, q.lastError().text()), true, tagWith(0));
        SetState(Failed);
        return -1;
    }
    if (!q.next()) {
        SetState(Failed);
        return -1;
    }
    resolution_ = static_cast<std::uint8_t>(q.value(2).toInt());
    compression_ = static_cast<std::uint8_t>(q.value(11).toInt());
    brand_ = q.value(3).toString();
    motionThreshold_ = q.value(16).toFloat();
    extras().useDispatcher = q.value(17).toInt() != 0;
    if (!noProgram) {
        const QString opts = q.value(18).toString();
        const qsizetype bar = opts.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            virtInput_ = opts.left(bar);
            const QStringList secs = opts.mid(bar + 1).split(QLatin1Char('#'));
            bool ok1 = false, ok2 = false;
            const int pre = secs.value(0).trimmed().toInt(&ok1);
            const int post = secs.size() > 1 ? secs.value(1).trimmed().toInt(&ok2) : 0;
            if (!ok1 || !ok2) {
                writeLog(1049, QStringLiteral("in %1: StartProc 13 : bad action options").arg(q.value(6).toString()),
                         true, tagWith(13));
                SetState(Failed);
                return -1;
            }
            preAlarmSecs_ = pre;
            postAlarmSecs_ = post;
        } else {
            virtInput_ = opts;
        }
    }
    // Stream type in the low four bits, stream index above.
    const int stream = q.value(12).toInt();
    const int type = stream & 0x0F;
    const int format = VideoFormatOfStreamType(type, brand_, &unicast_);
    camName_ = q.value(6).toString();
    if (format < 0) {
        // A profile without a recordable format must not record with the
        // format of the element's previous task.
        writeLog(1049, QStringLiteral("in %1: StartProc 0 : stream type %2 has no video format").arg(camName_).arg(type),
                 true, tagWith(0));
        SetState(Failed);
        return -1;
    }
    videoFormat_ = static_cast<std::int16_t>(format);
    streamIndex_ = stream / 16;
    camera_ = p_Cam;
    rs_ = q.value(13).toString();
    prog_ = p_prog;
    wm_ = p_wm;
    wmCode_ = p_wm ? p_wmsc : 0;
    audioEnabled_ = q.value(14).toString() == QLatin1String("1");
    nmx_ = noProgram ? QString() : q.value(15).toString();
    bool fsNumeric = false;
    const int fs = q.value(0).toInt(&fsNumeric);
    // Snapshot polling is for MJPEG profiles; a stream of another format is
    // streamed whatever the profile's rate flags say.
    if (!setSnapMode(q.value(0), q.value(QStringLiteral("flags")).toInt())) {
        writeLog(1049, QStringLiteral("in %1: StartProc 11 : a snapshot rate of 0").arg(camName_), true, tagWith(11));
        SetState(Failed);
        return -1;
    }
    if (videoFormat_ != 0)
        snapMode_ = false;
    frameRate_ = fsNumeric ? static_cast<std::uint8_t>(fs) : 5;
    // Recording folder: a placeholder, share and login aware rule.
    const QString folder = folder_.isEmpty() ? recordingFolder(q.value(1).toString()) : folder_;
    filePath_ = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    retentionHours_ = p_cadtime;
    model_ = q.value(4).toString();
    camNum_ = q.value(5).toInt();
    if (StartProcInt() != 0)
        return -1;
    if (prog_ != -1) {
        writeLog(1100, ModeText() + QLatin1Char('\t') + nmx_ + QLatin1Char('\t') + camName_, false, tag());
        if (settings_.audio)
            writeLog(0,
                     QStringLiteral("CIMG Audio configuration in %1: Audio=True Mute=%2")
                         .arg(camName_, settings_.mute ? QStringLiteral("True") : QStringLiteral("False")),
                     false, QStringLiteral("-1"));
    }
    input_.reset();
    return 0;
}

std::int16_t ctrlRecording::StartProcInt()
{
    rec_.reset();
    if (hasWriter())
        rec_ = std::make_unique<bt::CActiveRecording>();
    if (rec_)
        rec_->NewFrameRate = [this] {
            // The measured rate replaces the one the row was written with.
            if (!recStopped_ && recId_ != -1)
                executeLater(QStringLiteral("update recs set fr = ? where id = ?"),
                             {frameRateText(*rec_), recId_});
        };
    input_.reset();
    stopPending_ = false;
    recStopped_ = true;
    tmrStartRetry_.stop();
    startFailing_ = false;
    refusedImages_ = 0;
    waitingForRoom_ = false;
    roomNeeded_ = kMinFreeBytes;
    flushPending_ = false;
    streamRestarts();
    startStopCnt_ = 1;
    SetState(Starting);
    hasConfigFrame_ = false;
    configFrame_.clear();
    paused_ = false;
    alarmActive_ = false;
    recAudio_ = audioEnabled_;
    if (!cam_) {
        writeLog(1049, QStringLiteral("in %1: StartProcInt 0 0 : no camera control").arg(camName_), true, tagWith(0));
        SetState(Failed);
        return -1;
    }
    if (streamIndex_ * 16 + camNum_ > 255) {
        writeLog(1049, QStringLiteral("in %1: StartProcInt 0 6 : channel out of range").arg(camName_), true, tagWith(6));
        StopCamera();
        SetState(Failed);
        return -1;
    }
    QString error;
    if (!setUpCamera(&error)) {
        writeLog(1049, QStringLiteral("in %1: StartProcInt 0 0 : %2").arg(camName_, error), true, tagWith(0));
        StopCamera();
        SetState(Failed);
        return -1;
    }
    if (hasWriter() && !mrv::platform::makeSiteFolders(QFile::encodeName(filePath_).constData())) {
        writeLog(1049, QStringLiteral("in %1: StartProcInt 0 75 : cannot make %2").arg(camName_, filePath_), true,
                 tagWith(75));
        SetState(Failed);
        return -1;
    }

    if (((flags_ & FLAG_RECORD) && !(flags_ & FLAG_CONTROL_INPUT)) || (flags_ & FLAG_PREBUFFER) || mode_ == 2) {
        if (flags_ & FLAG_PREBUFFER) {
            rec_->PreInitialize(videoFormat_);
            rec_->InitializeBuffer(-1, preAlarmSecs_);
            if ((flags_ & FLAG_CONTROL_INPUT) && (flags_ & FLAG_EVENT_RECORD))
                rec_->setBuffering(true);
            if ((flags_ & FLAG_CONTROL_INPUT) && (flags_ & FLAG_RECORD))
                restartCountdown(postAlarmSecs_);
        }
        StartCamera();
    } else {
        SetState(Running);
    }
    startPreAlarm();
    input_.reset();
    return 0;
}

void ctrlRecording::restartCountdown(std::int32_t seconds)
{
    tmrPostAlarm_.stop();
    tmrPostAlarm_.setInterval(1000);
    postAlarmCount_ = seconds;
    tmrPostAlarm_.start();
}

void ctrlRecording::Pause()
{
    if (state_ == Running) {
        SetState(Paused);
        paused_ = true;
        if (rec_)
            rec_->ReSync();
    } else if (state_ == Paused) {
        paused_ = false;
        SetState(Running);
    }
}

void ctrlRecording::StopProc()
{
    input_.clear();
    tmrLowFR_.stop();
    paused_ = true;
    if (flags_ & FLAG_MOTION) {
        tmrPostAlarm_.stop();
        RemoveMotionDetection();
    }
    if (flags_ & FLAG_AUDIO_DETECT) {
        tmrPostAlarm_.stop();
        RemoveAudioDetection();
    }
    if (mode_ == 3)
        tmrPostAlarm_.stop();
    tmrStartRetry_.stop();
    flushPending_ = false;
    StopCamera();
    StopRecording();
    dropReservedRow();
    dropPendingClip();
    streaming_ = false;
    if (camera_ != -1 && prog_ != -1)
        writeLog(1054, ModeText() + QLatin1Char('\t') + nmx_ + QLatin1Char('\t') + camName_, false, tag());
    SetState(Idle);
}

// ---- Recording start and stop ------------------------------------------------

std::int32_t ctrlRecording::whenExpired() const
{
    QSqlQuery q(QSqlDatabase::database(db_, false));
    const bool fromCamera = mode_ == 3 || mode_ == 10;
    q.prepare(fromCamera ? QStringLiteral("select whenexpired from ref where cod = ?")
                         : QStringLiteral("select whenexpired from prog where cod = ?"));
    q.addBindValue(fromCamera ? camera_ : prog_);
    if (!q.exec() || !q.next())
        return -1;
    bool ok = false;
    const int v = q.value(0).toInt(&ok);
    return ok && !q.value(0).isNull() ? static_cast<std::int16_t>(v) : -1;
}

std::int16_t ctrlRecording::StartRecording()
{
    if (!recStopped_)
        return 0;
    if (tmrStartRetry_.isActive())
        return -1; // the failed set-up is tried again when its timer ends
    const double now = bt::modTimeZones::NowTZ();
    const bool utc = bt::modUTC::LoadUTCFlag();
    // The alarm time runs from the first try: set-ups tried again do not
    // prolong it.
    if (mode_ == 3 && !startFailing_)
        restartCountdown(recTime_);
    const QDateTime stamp = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                .addMSecs(static_cast<qint64>(std::llround(now * 86400000.0)));
    recFile_ = filePath_ + QString::number(hwnd_) + stamp.toString(QStringLiteral("yyMMddHHmmss"));
    // A second recording of this task within the same second must not
    // overwrite the first one's files.
    const QString plain = recFile_;
    for (int n = 1; QFile::exists(recFile_ + QStringLiteral(".dsc")); ++n)
        recFile_ = plain + QLatin1Char('_') + QString::number(n);
    // A unit without room gets no recording (nor a row) until it has some.
    // Its room is looked at again with every image (a statvfs), so the
    // recording starts as soon as retention has made room, not after a
    // fixed wait.
    double freeBytes = 0, totalBytes = 0;
    const double needed = waitingForRoom_ ? roomNeeded_ : kMinFreeBytes;
    if (GetPathSpace(filePath_, &freeBytes, &totalBytes) && freeBytes < needed) {
        if (unitFull_)
            unitFull_(false);
        streaming_ = false;
        waitingForRoom_ = true;
        return startFailed(QStringLiteral("no space left on the recording unit of %1").arg(filePath_), true);
    }
    waitingForRoom_ = false;
    roomNeeded_ = kMinFreeBytes;
    rec_->setFileName(recFile_.toStdString());
    streaming_ = false;
    if (rec_->Initialize(camName_, videoFormat_, -1, recAudio_ && cam_ ? cam_->GetAudioFormat() : std::int16_t(-1),
                         wmCode_) != 0) {
        // No writer, no row: nothing of this recording is written (an id
        // reserved by the caller stays reserved for the next try).
        return startFailed(QStringLiteral("cannot set up the recording writer for %1").arg(recFile_));
    }
    if (videoFormat_ == 1 || videoFormat_ == 3 || videoFormat_ == 5)
        rec_->SetConfigFrame(configFrame_);
    startTextEvents();
    double expiry = 0;
    if (retentionHours_ > 0) {
        expiry = bt::modTimeZones::NowTZ() + retentionHours_ / 24 + (retentionHours_ % 24) / 24.0;
        if (utc)
            expiry = bt::modTimeZones::LocalToUTC(expiry);
    }
    const std::int32_t whenexpired = whenExpired();
    QString error;
    if (recType_ == 255) {
        switch (mode_) {
        case 2: case 3: case 7: case 8: case 9: recType_ = 2; break;
        case 10: recType_ = 0; break;
        default: recType_ = 1; break;
        }
    }
    // Companions the unit refuses (read-only, no room) mean it takes no
    // recording either: no row is written for one.
    const bool companions = writeCompanionFiles(expiry, whenexpired, &error);
    double init = rec_->StartTime();
    rowStart_ = init;
    if (utc)
        init = -init;
    if (utc)
        expiry = -expiry;
    const QString rsText = rs_.trimmed();
    // The row id is the largest id plus one; another program may take the
    // same id first, so a failed insert takes a fresh one, a bounded number
    // of times.
    int code = 0;
    dbBusy_ = false;
    for (int attempt = 0; companions && attempt < kInsertTries; ++attempt) {
        if (recId_ == -1 || attempt > 0) {
            QSqlQuery q(QSqlDatabase::database(db_, false));
            if (!q.exec(QStringLiteral("select max(id) from recs"))) {
                error = q.lastError().text();
                break;
            }
            recId_ = (q.next() && !q.value(0).isNull()) ? q.value(0).toInt() + 1 : 0;
        } else {
            execute(QStringLiteral("delete from recs where id = ?"), {recId_});
        }
        if (!copyPrivileges(&error)) {
            recId_ = -1;
            break; // a database that takes no rows: the start is tried again later
        }
        const QVariantList values{recId_,
                                  camera_,
                                  recType_,
                                  init,
                                  expiry,
                                  frameRateText(*rec_),
                                  recFile_ + QStringLiteral(".dsc"),
                                  wm_ ? 1 : 0,
                                  rsText.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(rs_),
                                  whenexpired,
                                  nmx_.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(nmx_)};
        if (execute(QStringLiteral("insert into recs (id, camid, rectype, inittime, endtime, duration, cadtime, fr, "
                                   "file, wm, rs, whenexpired, nmx) values (?, ?, ?, ?, NULL, NULL, ?, ?, ?, ?, ?, ?, ?)"),
                    values, &error, &code)) {
            error.clear();
            streaming_ = true;
            recStopped_ = false;
            openBytes_ = 0;
            if (std::exchange(startFailing_, false)) {
                writeLog(0,
                         QStringLiteral("in %1: StartRecording works again after %2 images that could not be recorded")
                             .arg(camName_)
                             .arg(refusedImages_),
                         false, tag());
                if (state_ == Failed)
                    SetState(Running);
            }
            refusedImages_ = 0;
            return 0;
        }
        recId_ = -1;
        if (code != kSqliteConstraint)
            break; // not a taken id: a fresh one cannot help
    }
    // No row: nothing is written into this file set; the writer is closed and
    // its files removed, and the set-up is tried again later.
    rec_->finish();
    stopTextEvents();
    mrv::brennix::RemoveRecordingSet(QFile::encodeName(recFile_).toStdString());
    recId_ = -1;
    streaming_ = false;
    return startFailed(error);
}

std::int16_t ctrlRecording::startFailed(const QString& why, bool atNextImage)
{
    // One line while the failure lasts, however often it is tried again, and
    // one when it ends (StartRecording).
    if (!startFailing_) {
        writeLog(1049, QStringLiteral("in %1: StartRecording %2").arg(camName_, why), true, tagWith(3146));
        refusedImages_ = 0;
    }
    startFailing_ = true;
    // Nothing is written until a start works: the process list says so,
    // not that the camera records.
    SetState(Failed);
    if (atNextImage) {
        dbBusy_ = false;
        return -1;
    }
    // A busy database is tried again soon, on the timer; anything else waits.
    tmrStartRetry_.start(std::exchange(dbBusy_, false) ? bt::StatementRetry::kRetryMs : kStartRetryMs);
    return -1;
}

void ctrlRecording::streamRestarts()
{
    stamps_.restart();
    receivingLogged_ = false;
}

void ctrlRecording::noteWritten(qsizetype bytes)
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    rate_.note(bytes, now);
    openBytes_ += bytes;
}

void ctrlRecording::tmrStartRetry_Timer()
{
    tmrStartRetry_.stop();
    // Tasks that open their recording at an image try again with the next
    // one; an activation that waits for its recording opens it now and hands
    // it the pre-alarm frames kept meanwhile.
    if (flushPending_ && StartRecording() == 0) {
        flushPending_ = false;
        endBuffering();
    }
}

void ctrlRecording::endBuffering()
{
    // Buffered frames go only into a recording that has its row.
    if (!rec_ || recStopped_)
        return;
    rec_->setBuffering(false);
    // The kept frames are written as live ones are: a failed write ends the
    // recording with what reached its files.
    try {
        rec_->FlushBuffer();
    } catch (const std::exception&) {
        writeFailed(QStringLiteral("FlushBuffer"), WriteError::of(std::current_exception()));
    }
}

void ctrlRecording::StopRecording()
{
    if (recStopped_) {
        writeLog(0, QStringLiteral("Recording already stopped"), false, QStringLiteral("-1"));
        return;
    }
    // The row gets the frames the files hold (the writer counts none whose
    // write failed) and an end time, also when closing the files failed.
    QString closeError;
    try {
        rec_->finish();
    } catch (const std::exception& e) {
        closeError = QString::fromUtf8(e.what());
    }
    stopTextEvents();
    // Taken before the camera stops: its resync starts the writer afresh.
    const double start = rec_->StartTime();
    double end = rec_->EndTime();
    double endUp = rec_->RowEndTime();
    lastFrames_ = rec_->TotalFrames();
    if (!closeError.isEmpty()) {
        writeLog(1049, QStringLiteral("in %1: StopRecording 1032 : %2").arg(camName_, closeError), true, tagWith(1032));
        if (end <= start)
            endUp = end = bt::modUTC::LoadUTCFlag() ? bt::modTimeZones::LocalToUTC(bt::modTimeZones::NowTZ())
                                                    : bt::modTimeZones::NowTZ();
    }
    if (!(flags_ & FLAG_CONTROL_INPUT))
        streaming_ = false;
    else if (!(flags_ & FLAG_PREBUFFER))
        StopCamera();
    const bool utc = bt::modUTC::LoadUTCFlag();
    const std::int64_t duration = PackedDuration(start, end);
    // The row's start is the time the writer was set up, while frames carry
    // camera times that run half a second behind the clock: a recording
    // stopped at once, or one that wrote no frame, would end before its row
    // begins. Readers take the row as the span from start to end.
    const double rowEnd = std::max(endUp, rowStart_);
    // The rate is measured again over the next recording's own frames.
    rate_.restart();
    // Written when the database takes it, also after this control is gone.
    executeLater(QStringLiteral("update recs set frames = ?, endtime = ?, duration = ?, whenexpired = ? where id = ?"),
                 {lastFrames_, utc ? -rowEnd : rowEnd, static_cast<double>(duration), whenExpired(), recId_},
                 QStringLiteral("in %1: StopRecording ").arg(camName_), 3146);
    recStopped_ = true;
    recId_ = -1;
}

// ---- Frame intake and triggers -------------------------------------------------

void ctrlRecording::OnNewImage()
{
    if (paused_)
        return;
    imageSeen_ = true;
    // Once per stream start, however many images wait for a configuration
    // frame or for a start that is refused.
    const auto receiving = [this] {
        if (!std::exchange(receivingLogged_, true))
            writeLog(1053, camName_, false, tag());
    };
    if (!streaming_) {
        receiving();
        if (hasWriter()) {
            if (!(videoFormat_ == 0 || videoFormat_ == 4 || hasConfigFrame_ ||
                  (brand_ == QLatin1String("BOSCH") && videoFormat_ == 2)))
                GetConfigFrame();
            // An image not written leaves no base for the stamps: the first
            // one written takes it, from its own arrival.
            if (!hasConfigFrame_ && !(videoFormat_ == 0 || videoFormat_ == 4 ||
                                      (brand_ == QLatin1String("BOSCH") && videoFormat_ == 2))) {
                stamps_.restart();
                return;
            }
            if (!((flags_ & FLAG_EVENT_RECORD) && (flags_ & FLAG_PREBUFFER)) && StartRecording() != 0) {
                // No row, no frames: the next image tries again.
                stamps_.restart();
                ++refusedImages_;
                return;
            }
        }
        streaming_ = true;
        SetState(Running);
        if (flags_ & FLAG_MOTION)
            LoadMotionDetection();
        if (flags_ & FLAG_AUDIO_DETECT)
            LoadAudioDetection();
        connLost_ = false;
    } else if (connLost_) {
        streaming_ = true;
        SetState(Running);
        receiving();
        connLost_ = false;
    }
    // An activation whose recording could not start for lack of room tries
    // again as soon as the unit has some.
    if (flushPending_ && waitingForRoom_ && StartRecording() == 0) {
        flushPending_ = false;
        endBuffering();
    }
    if (hasWriter())
        ProcessFrame();
}

void ctrlRecording::OnConnectionBroken()
{
    if (rec_)
        rec_->ReSync();
    // A snapshot connection ends after each picture.
    if (snapMode_ && imageSeen_)
        return;
    streamRestarts();
    SetState(Starting);
    writeLog(1051, camName_, true, tag());
    connLost_ = true;
}

void ctrlRecording::OnConnectionFailed()
{
    writeLog(1118, camName_, true, tag());
    if (rec_)
        rec_->ReSync();
}

void ctrlRecording::OnNewAudio()
{
    if (audioEnabled_ && streaming_ && rec_ && !paused_ && cam_ && !recStopped_) {
        try {
            rec_->AddAudio(cam_->GetCurrentAudio());
        } catch (...) {
        }
    }
}

void ctrlRecording::OnMetaData(std::int16_t Id, const QByteArray& Data)
{
    if (Data.size() < 4)
        return;
    float level = 0;
    std::memcpy(&level, Data.constData(), 4);
    if (Id == 7) {
        if (!(level / 10.0f > motionThreshold_))
            return;
    } else if (Id == 20) {
        if (!(level > audioThreshold_))
            return;
    }
    if (mode_ == 0 || mode_ == 11)
        return;
    restartCountdown(postAlarmSecs_);
    if (!alarmActive_) {
        if (rec_) {
            endBuffering();
        } else if (mode_ == 2 && !virtInput_.isEmpty()) {
            switchVirtualInput(true);
        }
    }
    alarmActive_ = true;
}

void ctrlRecording::tmrPostAlarm_Timer()
{
    // A countdown started at 0 or below ends at its first tick.
    if (--postAlarmCount_ > 0)
        return;
    if (mode_ == 3) {
        tmrPostAlarm_.stop();
        const C_PreAlarm* p = PreAlarm();
        if (doPreAlarm_ && p && p->state() != 3 && p->state() != 5) {
            stopPending_ = true; // the stop waits for the camera's clip
            return;
        }
        stopPending_ = false;
        StopProc();
        return;
    }
    if ((flags_ & FLAG_CONTROL_INPUT) && (flags_ & FLAG_POST_INPUT)) {
        flushPending_ = false;
        if (flags_ & FLAG_EVENT_RECORD)
            StopRecording();
        if (flags_ & FLAG_PREBUFFER)
            rec_->setBuffering(true);
        else
            StopCamera();
    } else {
        if (rec_)
            rec_->setBuffering(true);
        else if (mode_ == 2 && !virtInput_.isEmpty())
            switchVirtualInput(false);
        alarmActive_ = false;
    }
    tmrPostAlarm_.stop();
}

void ctrlRecording::ProcessFrame()
{
    if (!cam_ || !rec_)
        return;
    std::uint32_t t = 0;
    const QByteArray frame = cam_->GetCurrentImageWithTimestamp(&t);
    // The base is the time the frame came, not when this thread got to it:
    // a thread busy starting other cameras would otherwise put every stamp
    // of the stream ahead by its delay, until the drift check moves them
    // back.
    const auto late = std::chrono::steady_clock::now() - cam_->GetCurrentArrival();
    bool synchronized = false;
    const std::int64_t frameTime =
        stamps_.timeOf(t, std::chrono::duration_cast<std::chrono::milliseconds>(late).count(), &synchronized);
    if (synchronized)
        writeLog(0, QStringLiteral("TimeStamp synchronized in ") + camName_, false, QStringLiteral("-1"));
    if (frame.isEmpty())
        return;
    if (recStopped_ && !rec_->Buffering())
        return; // no open file set to write into
    if (cutPending_) {
        cutBefore(frame);
        if (recStopped_)
            return; // the next recording could not start: the next images try
    }
    std::int32_t result = -1;
    WriteError error{QStringLiteral("frame not written"), 0, false};
    try {
        result = rec_->AddVideo(frame, frameTime);
    } catch (const std::exception&) {
        error = WriteError::of(std::current_exception());
    }
    if (result != -1) {
        noteWritten(frame.size());
        setPreAlarmEnd();
        if (state_ == Failed) {
            writeLog(0, QStringLiteral("Process restored in ") + camName_, false, QStringLiteral("5340$") + tag());
            SetState(Running);
        }
        return;
    }
    writeFailed(QStringLiteral("ProcessFrame"), error);
}

void ctrlRecording::writeFailed(const QString& where, const WriteError& error)
{
    if (error.endsRecording() && !recStopped_) {
        endForFailedWrite(QStringLiteral("%1 %2: %3").arg(where).arg(error.number).arg(error.why), error.noSpace);
        return;
    }
    if (state_ == Failed)
        return;
    writeLog(1049, QStringLiteral("in %1: %2 %3: %4").arg(camName_, where).arg(error.number).arg(error.why), true,
             tagWith(error.number));
    SetState(Failed);
}

void ctrlRecording::endForFailedWrite(const QString& why, bool noSpace)
{
    const QString file = recFile_;
    StopRecording();
    // Asked once the recording is closed: it may be what retention deletes.
    if (noSpace && unitFull_)
        unitFull_(true);
    writeLog(1049, QStringLiteral("in %1: %2; the recording %3 ends with %4 frames").arg(camName_, why, file).arg(lastFrames_),
             true, tagWith(1032));
    // After a full unit the next recording starts at the first image that
    // finds room for a few seconds of this camera on the unit (a start
    // refused meanwhile is logged once, however often it is tried); after
    // any other failure the next image tries, and a unit that still takes
    // no file refuses it until the retry.
    if (noSpace) {
        waitingForRoom_ = true;
        roomNeeded_ = std::max(kMinFreeBytes, rate_.bytesPerSecond() * kRoomSeconds);
    }
    if (state_ != Failed)
        SetState(Failed);
}

bool ctrlRecording::CutAtNextKeyFrame()
{
    // Alarm, activation and pre-alarm recordings keep their own ends.
    if (recStopped_ || !rec_ || mode_ == 3 || !(flags_ & FLAG_RECORD) ||
        (flags_ & (FLAG_CONTROL_INPUT | FLAG_EVENT_RECORD | FLAG_PREBUFFER)))
        return false;
    cutPending_ = true;
    return true;
}

void ctrlRecording::cutBefore(const QByteArray& frame)
{
    const std::int32_t type =
        bt::classifyFrame({reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<std::size_t>(frame.size())},
                          videoFormat_);
    if (type != bt::FT_KEY && type != bt::FT_CONFIG_KEY && type != bt::FT_JPEG && videoFormat_ != 0)
        return;
    cutPending_ = false;
    const QString file = recFile_;
    StopRecording();
    writeLog(0,
             QStringLiteral("in %1: the recording %2 ends with %3 frames for retention to make room on its unit; the "
                            "next one starts with the next frame")
                 .arg(camName_, file)
                 .arg(lastFrames_),
             false, QStringLiteral("-1"));
    if (unitFull_)
        unitFull_(true);
    StartRecording();
}

void ctrlRecording::GetConfigFrame()
{
    if (!cam_)
        return;
    const QByteArray f = cam_->GetCurrentImage();
    if (!f.isEmpty())
        hasConfigFrame_ = bt::ExtractConfigHeader(f, configFrame_, videoFormat_);
}

void ctrlRecording::StartCamera()
{
    streaming_ = false;
    streamRestarts();
    if (cam_)
        cam_->Play();
}

void ctrlRecording::StopCamera()
{
    if (cam_)
        cam_->Stop();
    if (streaming_)
        writeLog(1117, camName_, false, tag());
    streaming_ = false;
    if (rec_) {
        rec_->setSyncPending(true);
        rec_->ReSync();
    }
}

// ---- Control inputs and event rows ----------------------------------------------

void ctrlRecording::SetControlInput(std::int32_t ControlInput, bool InvertPolarity)
{
    input_.set(ControlInput, InvertPolarity);
    QSqlQuery q(QSqlDatabase::database(db_, false));
    q.prepare(QStringLiteral("select refactvs.nm from refactvs, netzemb where netzemb.nm = 'Morvane Virtual ZEMB' "
                             "and refactvs.ccam = -netzemb.cod - 1 and refactvs.actv = ?"));
    q.addBindValue(ControlInput);
    if (q.exec())
        input_.setName(q.next() ? q.value(0).toString() : QStringLiteral("Control"));
}

void ctrlRecording::insertEvent(const QString& text)
{
    const bool utc = bt::modUTC::LoadUTCFlag();
    double date = bt::modTimeZones::NowTZ();
    if (utc)
        date = -bt::modTimeZones::LocalToUTC(date);
    executeLater(QStringLiteral("insert into events (camid, eventdate, txt) values (?, ?, ?)"),
                 {static_cast<std::int16_t>(camera_), date, text},
                 QStringLiteral("in %1: SetZEMBState 0 : ").arg(camName_), 0);
    if (textInFile())
        sendTextEvent(text);
}

void ctrlRecording::SetZEMBState(const QString& pState)
{
    if (!(flags_ & FLAG_CONTROL_INPUT) || !input_.isSet() || pState.isEmpty())
        return;
    controlInputChanged(input_.take(pState));
}

void ctrlRecording::controlInputChanged(ControlInput::Change change)
{
    switch (change) {
    case ControlInput::Change::None:
        return;
    case ControlInput::Change::NoSuchInput:
        writeLog(1049, QStringLiteral("in %1: SetZEMBState 9 : input state without input %2").arg(camName_).arg(input_.input()),
                 true, tagWith(9));
        return;
    case ControlInput::Change::Off:
        if (flags_ & FLAG_POST_INPUT) {
            restartCountdown(postAlarmSecs_);
        } else {
            flushPending_ = false;
            if (flags_ & FLAG_EVENT_RECORD)
                StopRecording();
            if (!(flags_ & FLAG_PREBUFFER))
                StopCamera();
        }
        if (insertMarkers_)
            insertEvent(input_.name() + QStringLiteral(" OFF"));
        return;
    case ControlInput::Change::On:
        if (flags_ & FLAG_PREBUFFER) {
            // Without its recording the activation keeps buffering: the
            // frames wait in the ring for the set-up tried again.
            if ((flags_ & FLAG_EVENT_RECORD) && StartRecording() != 0)
                flushPending_ = true;
            else
                endBuffering();
        }
        if (flags_ & FLAG_POST_INPUT) {
            postAlarmCount_ = postAlarmSecs_;
            tmrPostAlarm_.stop();
        }
        if (!streaming_)
            StartCamera();
        if (insertMarkers_)
            insertEvent(input_.name() + QStringLiteral(" ON"));
        return;
    }
}

} // namespace mrv::recording
