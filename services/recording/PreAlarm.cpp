/*
 * Fetches from a camera the clip it recorded around an alarm and stores it as a pair of temporary
 * files, with the index rewritten for the recordings here. state_ drives it: in 0 the note naming
 * the clip is asked for, in 1 the index, in 2 the frames; 3 is done and 5 failed. Each request
 * ends in onInet, which picks the next step by state_, and each step starts the following request.
 * All of them share one InetTransfer, so an answer must be read out before the next request.
 * Failures go through fail, which removes the files.
 */
#include "PreAlarm.h"

#include "InetTransfer.h"

#include "recording/TimeHelpers.h"

#include <mrv/platform/InstallationFolder.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrv::recording {

namespace {

// 8 bytes that are kept as they are, then 14 digits of time: 8 + 14 = 22.
constexpr qsizetype kCameraEntry = 22;
constexpr int kMaxEntries = 32768;
constexpr std::int64_t kTicksPerSecond = 10000000;
// FILETIME of 1970-01-01 in ms.
constexpr std::int64_t kUnixEpochMs = 11644473600000LL;

// Whole seconds of "yyyymmddhhnnss"; false when they are not a valid time.
bool entryTime(const char* digits, QDateTime* out)
{
    // Digits are checked first because num does plain arithmetic on the characters; a sign or a
    // space would give a wrong number, not an error.
    for (int i = 0; i < 14; ++i)
        if (digits[i] < '0' || digits[i] > '9')
            return false;
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 10 + (digits[at + i] - '0');
        return v;
    };
    const QDate d(num(0, 4), num(4, 2), num(6, 2));
    const QTime t(num(8, 2), num(10, 2), num(12, 2));
    if (!d.isValid() || !t.isValid())
        return false;
    // Wall-clock fields taken as they stand, without any zone.
    *out = QDateTime(d, t, Qt::UTC);
    return true;
}

// Milliseconds since 1970 moved to the FILETIME origin, then times 10000 for 100 ns ticks. No zone
// is applied: the wall-clock fields stay as entryTime read them.
std::int64_t toFileTime(const QDateTime& wall) { return (wall.toMSecsSinceEpoch() + kUnixEpochMs) * 10000; }

// Only the body of a successful answer is the file asked for: a refusal or a
// "not found" comes with a page of the camera's own.
bool successful(long status) { return status >= 200 && status <= 299; }

} // namespace

C_PreAlarm::C_PreAlarm(QObject* parent) : QObject(parent)
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &C_PreAlarm::requestNote);
}

// The signal is disconnected before Cancel so that nothing reaches a half-destroyed object. The
// transfer itself is not deleted here. CleanUp also removes a finished clip that is still at its
// temporary paths, so a receiver has to be done with the files before this object goes.
C_PreAlarm::~C_PreAlarm()
{
    retry_.stop();
    if (inet_) {
        disconnect(inet_, nullptr, this, nullptr);
        inet_->Cancel();
    }
    CleanUp();
}

// Nothing is kept here: the login goes straight to the transfer, which must therefore have been
// given by setInetCtrl before.
void C_PreAlarm::setCredentials(const QString& user, const QString& password)
{
    if (inet_)
        inet_->setCredentials(user, password);
}

void C_PreAlarm::setInetCtrl(InetTransfer* inet)
{
    // The former transfer is let go first, or its late reports would still drive the state of this
    // object.
    if (inet_)
        disconnect(inet_, nullptr, this, nullptr);
    inet_ = inet;
    if (inet_)
        connect(inet_, &InetTransfer::StateChanged, this, &C_PreAlarm::onInet);
}

QString C_PreAlarm::FileName() const
{
    QString f = dataPath_;
    return f.remove(QStringLiteral(".dat"));
}

void C_PreAlarm::CleanUp()
{
    // Both files, also the index alone of a retrieval that ended before its
    // frames came.
    for (const QString& p : {dataPath_, indexPath_})
        if (!p.isEmpty() && QFile::exists(p))
            QFile::remove(p);
}

std::int32_t C_PreAlarm::AliveTm() const
{
    return static_cast<std::int32_t>((QDateTime::currentMSecsSinceEpoch() - startMs_) / 1000);
}

void C_PreAlarm::log(int number, const QString& text, bool error) const
{
    if (log_)
        log_(number, text, error, QString());
}

// The state is set before the signal, so receivers already see the new value.
void C_PreAlarm::setStateAndNotify(std::uint8_t s)
{
    state_ = s;
    emit StateChanged();
}

// The common end of failed retrievals: no retry and no request is left running when the files are
// removed, and receivers hear of state 5 last. Callers return at once afterwards.
void C_PreAlarm::fail()
{
    retry_.stop();
    if (inet_)
        inet_->Cancel();
    CleanUp();
    setStateAndNotify(5);
}

// A device with one camera keeps its clips directly in the folder; with two or more, camera 3 has
// "/recordings/3/".
QString C_PreAlarm::folderPath() const
{
    QString p = QStringLiteral("/recordings/");
    if (numCams_ >= 2)
        p += QString::number(camNum_) + QLatin1Char('/');
    return p;
}

void C_PreAlarm::Start()
{
    // Cleared on each start, so the begin of the live recording counts only when it is given after
    // Start and before the index is converted.
    endTime_ = 0;
    log(1062, cameraName_, false);
    startMs_ = QDateTime::currentMSecsSinceEpoch();
    nameRequests_ = 0;
    state_ = 0;
    if (!inet_) {
        log(1049, QStringLiteral("Start no transfer control"), true);
        setStateAndNotify(5);
        return;
    }
    requestNote();
}

void C_PreAlarm::requestNote()
{
    // The retry timer comes here too; a tick that arrives after the state has left 0 must not
    // replace the request then running.
    if (state_ != 0 || !inet_)
        return;
    ++nameRequests_;
    inet_->Execute(url_ + folderPath() + QStringLiteral("lastalarm.txt"));
}

void C_PreAlarm::onInet(int state)
{
    if (state == InetTransfer::icError) {
        // fail has already reported the end; a further error must not report it twice.
        if (state_ == 5)
            return;
        fail();
        return;
    }
    if (state != InetTransfer::icResponseCompleted)
        return;
    if (state_ == 0)
        GetCameraFileName();
    else if (state_ == 1 || state_ == 2)
        SaveTmpFile();
}

// Takes the last line that is not empty: "clip6\r\nclip7\r\n" gives "clip7". The name becomes part
// of a request address, so only letters, digits, underscore and hyphen are accepted, 64 at most; a
// last line "a/b" gives an empty result, without falling back to the line before.
QString C_PreAlarm::ClipName(const QByteArray& note)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    QString last;
    for (QByteArray line : note.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            last = QString::fromLatin1(line);
    }
    return plain.match(last).hasMatch() ? last : QString();
}

void C_PreAlarm::GetCameraFileName()
{
    QByteArray text;
    for (QByteArray chunk = inet_->GetChunk(1024); !chunk.isEmpty(); chunk = inet_->GetChunk(1024))
        text += chunk;
    // Cancel drops the answer, so the chunks are read before it; the status outlives it and can be
    // read after.
    inet_->Cancel();
    const long status = inet_->ResponseCode();
    if (!successful(status) && status != 404) {
        log(1049, QStringLiteral("GetCameraFileName HTTP status %1").arg(status), true);
        fail();
        return;
    }
    const QString s = QString::fromLatin1(text);
    // The text is searched as well, since a "not found" page or the "Rec..." note can come with a
    // status of success.
    if (status == 404 || s.contains(QStringLiteral("<TITLE>404"), Qt::CaseInsensitive) ||
        s.contains(QStringLiteral("Rec..."), Qt::CaseInsensitive)) {
        // The camera is still recording the clip, or has none yet: ask again
        // in a second, but not for ever.
        if (nameRequests_ >= kMaxNameRequests) {
            log(1049, QStringLiteral("GetCameraFileName no clip after %1 requests").arg(nameRequests_), true);
            fail();
            return;
        }
        retry_.start();
        // Raised at each retry although state_ is still 0, so receivers must not take every signal
        // for a step forward.
        emit StateChanged();
        return;
    }
    retry_.stop();
    if (text.isEmpty()) {
        fail();
        return;
    }
    clipName_ = ClipName(text);
    if (clipName_.isEmpty()) {
        log(1049, QStringLiteral("GetCameraFileName the camera named no valid clip"), true);
        fail();
        return;
    }
    state_ = 1;
    inet_->Execute(url_ + folderPath() + clipName_ + QStringLiteral(".hhh"));
    emit StateChanged();
}

// Creates both files empty to reserve one base name for index and frames. The two paths are set
// only when both exist, so CleanUp never gets a name that belongs to somebody else.
bool C_PreAlarm::reserveFiles(QString* error)
{
    // A private folder: nobody else can place or swap files in it.
    QString folder = tempFolder_;
    if (folder.isEmpty())
        folder = QString::fromStdString(mrv::platform::InstallationFolder::tmpDir().string()) +
                 QStringLiteral("/prealarm");
    const QByteArray f = QFile::encodeName(folder);
    // A folder that exists already is fine at this point; the checks below decide whether it can
    // be used.
    if (::mkdir(f.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // lstat does not follow links, so a link in the folder's place is refused, as is a folder of
    // another user.
    if (::lstat(f.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 is not a private folder").arg(folder);
        return false;
    }
    ::chmod(f.constData(), 0700);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("HHmmss"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // At 14:03:07, request 12 of camera 2 gives "14030712_2"; each further attempt raises the
        // 12 by one.
        const QString base = folder + QLatin1Char('/') + stamp + QString::number(inet_->RequestNumber() + attempt) +
                             QLatin1Char('_') + QString::number(camNum_);
        const QByteArray idx = QFile::encodeName(base + QStringLiteral(".hhh"));
        const QByteArray dat = QFile::encodeName(base + QStringLiteral(".dat"));
        // O_EXCL makes the test for a free name and the creation one step, so two processes cannot
        // both take it.
        const int a = ::open(idx.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (a < 0) {
            if (errno == EEXIST)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::close(a);
        const int b = ::open(dat.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (b < 0) {
            ::unlink(idx.constData());
            // The index file made a moment ago is removed before the next attempt, so no half pair
            // stays behind.
            if (errno == EEXIST)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::close(b);
        indexPath_ = base + QStringLiteral(".hhh");
        dataPath_ = base + QStringLiteral(".dat");
        return true;
    }
    *error = QStringLiteral("no free temporary name");
    return false;
}

// Runs once for the index and once for the frames. The index pass converts the file and asks for
// the frames; the frames pass ends the retrieval in state 3. Returns -1 after fail, else 0.
int C_PreAlarm::SaveTmpFile()
{
    if (state_ != 1 && state_ != 2)
        return 0;
    if (const long status = inet_->ResponseCode(); !successful(status)) {
        log(1049, QStringLiteral("SaveTmpFile HTTP status %1").arg(status), true);
        fail();
        return -1;
    }
    QString error;
    // Only the index pass reserves names; the frames go into the file that was created along with
    // it.
    if (state_ == 1 && !reserveFiles(&error)) {
        log(1049, QStringLiteral("SaveTmpFile ") + error, true);
        fail();
        return -1;
    }
    QFile file(state_ == 1 ? indexPath_ : dataPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        log(1049, QStringLiteral("SaveTmpFile ") + file.errorString(), true);
        fail();
        return -1;
    }
    bool written = false;
    for (QByteArray chunk = inet_->GetChunk(2048); !chunk.isEmpty(); chunk = inet_->GetChunk(2048)) {
        if (file.write(chunk) != chunk.size()) {
            log(1049, QStringLiteral("SaveTmpFile ") + file.errorString(), true);
            fail();
            return -1;
        }
        written = true;
    }
    // Closing writes out what is still buffered, which ConvertHHHFormat needs as it opens the file
    // again by name.
    file.close();
    inet_->Cancel();
    // An empty answer with a good status is still a failure: there is no clip in it.
    if (!written) {
        log(1049, QStringLiteral("Savetmpfile not Put"), true);
        fail();
        return -1;
    }
    if (state_ == 2) {
        log(1063, cameraName_, false);
        setStateAndNotify(3);
        return 0;
    }
    // Converted before the frames are requested, so an unusable index costs no download of the
    // larger file.
    if (ConvertHHHFormat() != 0) {
        fail();
        return -1;
    }
    state_ = 2;
    inet_->Execute(url_ + folderPath() + clipName_ + QStringLiteral(".dat"));
    emit StateChanged();
    return 0;
}

// Holds the whole index in memory, so the same file can be truncated and rewritten. A write that
// fails halfway leaves a broken index, which the caller's fail removes.
int C_PreAlarm::ConvertHHHFormat()
{
    QFile f(indexPath_);
    QString error;
    QByteArray converted;
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
    } else {
        const QByteArray camera = f.readAll();
        f.close();
        if (ConvertIndex(camera, endTime_, utc_, &converted, &error) == 0) {
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(converted) == converted.size()) {
                f.close();
                return 0;
            }
            error = f.errorString();
        }
    }
    log(1049, QStringLiteral("ConvertHHHFormat ") + error, true);
    return -1;
}

// Rewrites 22-byte camera entries as 16-byte ones. The camera's times have whole seconds only, so
// they serve to find a frame rate and a start, and the frames are then spaced evenly from there.
int C_PreAlarm::ConvertIndex(const QByteArray& cameraIndex, std::int64_t endTime, bool utc, QByteArray* converted,
                             QString* error)
{
    // Rounds to the nearest count: 45 bytes give 2 entries and the odd byte is ignored, while 40
    // bytes also round to 2 but are refused, as 44 would be needed.
    const qint64 count = static_cast<qint64>(std::nearbyint(static_cast<double>(cameraIndex.size()) / kCameraEntry));
    if (count < 1 || count * kCameraEntry > cameraIndex.size()) {
        *error = QStringLiteral("index too short");
        return -1;
    }
    if (count > kMaxEntries) {
        *error = QStringLiteral("more than %1 entries").arg(kMaxEntries);
        return -1;
    }
    const qint64 lMax = count - 1;
    if (lMax == 0) {
        *error = QStringLiteral("l_max = 0");
        return -1;
    }
    const char* raw = cameraIndex.constData();
    std::vector<QDateTime> times(static_cast<std::size_t>(count));
    for (qint64 j = 0; j < count; ++j) {
        if (!entryTime(raw + j * kCameraEntry + 8, &times[static_cast<std::size_t>(j)])) {
            *error = QStringLiteral("entry %1 has no valid time").arg(j);
            return -1;
        }
    }
    const QDateTime st = times.front();
    const qint64 d = st.secsTo(times.back());
    // Entries that all fall within one second leave nothing to divide by.
    if (d == 0) {
        *error = QStringLiteral("(DateDiff('s', l_sttime, l_endtime)) = 0");
        return -1;
    }
    // 50 entries over 10 seconds give 50 / 10 + 1 = 6 frames a second.
    const qint64 fr = static_cast<qint64>(std::nearbyint(static_cast<double>(count) / static_cast<double>(d) + 1.0));
    if (fr <= 0) {
        // Times that run backwards give no rate either.
        *error = QStringLiteral("l_fr = 0");
        return -1;
    }
    // How many entries lie before the first one at least a second later than the start; all of
    // them when there is none.
    qint64 k = count;
    for (qint64 j = 1; j <= lMax; ++j)
        if (st.secsTo(times[static_cast<std::size_t>(j)]) >= 1) {
            k = j;
            break;
        }
    std::int64_t t0 = 0;
    if (endTime != 0) {
        // The clip ends one frame interval before the live recording begins.
        t0 = endTime - static_cast<std::int64_t>(std::llround(static_cast<double>(count) * kTicksPerSecond / fr));
    } else {
        t0 = toFileTime(st);
        // A clip seldom starts on a full second. With a rate of 6 and 4 entries in the first
        // second, the start moves by 1000 - 4 * 166.67, about 333 ms, so those 4 fill the rest of
        // that second.
        if (k <= fr)
            t0 += static_cast<std::int64_t>(std::nearbyint(1000.0 - (1000.0 / fr) * k)) * 10000;
        // The camera writes its own local time; a recording kept in UTC
        // needs UTC times.
        if (utc)
            t0 = brennix::fileTimeLocalToUtc(t0);
    }
    // At 6 frames a second the step is 1666667 ticks.
    const std::int64_t step = std::llround(static_cast<double>(kTicksPerSecond) / fr);
    converted->clear();
    converted->reserve(count * 16);
    for (qint64 j = 0; j < count; ++j) {
        const std::int64_t t = t0 + j * step;
        // The time is written in the byte order of this machine.
        converted->append(reinterpret_cast<const char*>(&t), 8);
        converted->append(raw + j * kCameraEntry, 8); // position and size word, unchanged
    }
    return 0;
}

} // namespace mrv::recording
