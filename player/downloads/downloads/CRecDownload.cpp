/*
 * Copies recordings into a local folder in two ways: frame by frame through a reader and a writer,
 * or file by file as the server stores them. For the first, StartPartialDownload fills a Job on
 * the owner's thread, run works through it on worker_, and a queued finishJob joins the thread and
 * emits Finished. The worker takes its settings from the Job, not from the members, and hands back
 * progress, counts and the set's name through queued calls, an atomic and a locked string. The
 * second way, DownloadRecording and the methods after it, runs wholly on the calling thread, emits
 * no signal and does not look at cancel_.
 */
#include "downloads/CRecDownload.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "files/C_File.h"
#include "files/C_FileSystem.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/ConfigHeader.h"
#include "recording/FrameClassifier.h"
#include "recording/RecFile.h"
#include "recording/RecordingSet.h"
#include "util/modMRVStrConv.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace mrv::player {

namespace bx = mrv::brennix;

namespace {

constexpr qint64 kProgressIntervalMs = 100;
// Recording times are FILETIME values in steps of 100 ns, so a gap of 40 ms is 400000 ticks.
constexpr std::int64_t kTicksPerMs = 10000;

// The source's base name: the stored path's file name without ".dsc".
QString sourceBase(const QString& file)
{
    // Stored paths may use either separator. With neither present both searches give -1, and
    // mid(0) keeps the whole string.
    const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    QString base = file.mid(cut + 1);
    base.remove(QStringLiteral(".dsc"));
    return base;
}

bool setExists(const QString& folder, const QString& name)
{
    // A single file of the set is enough for the name to count as taken.
    return !bx::RecordingSetFiles(QDir(folder).filePath(name).toStdString()).empty();
}

void removeSet(const QString& folder, const QString& name)
{
    bx::RemoveRecordingSet(QDir(folder).filePath(name).toStdString());
}

} // namespace

// What the worker needs, read on the owner's thread before it starts.
struct CRecDownload::Job {
    std::int32_t id = 0;
    QString name;
    std::int64_t start = 0;
    std::int64_t end = 0;
    QString file;
    std::int16_t rectype = 0;
    std::int16_t wm = 0;
    std::int32_t camid = 0;
    QString nmx;
    bool remote = false;
    std::string remoteHost;
    std::string remotePassword;
    std::int32_t remotePort = 0;
    QString dest;
    bool recode = false;
    std::uint8_t quality = 0, scale = 0, stream = 0;
    // Takes precedence over stream when frames are re-encoded, even over a stream of 0.
    bool h264Copy = false;
    // Written by the worker and read by finishJob after the join. While it is empty, a failed copy
    // has no files of its own to remove.
    QString setName; // the set's base name, once chosen
};

CRecDownload::CRecDownload(QObject* parent) : QObject(parent)
{
    const int version = bx::CGlobal::version();
    // Revision 10 of version 60 gives false, revision 11 gives true, and from version 61 the
    // revision no longer matters.
    h264Copy_ = (version == 60 && bx::CGlobal::revision() > 10) || version > 60;
    SetRecodingParams(false, 0, 0, 0);
}

CRecDownload::~CRecDownload()
{
    // The flag comes first so that the join waits for one frame at most, not for the rest of the
    // copy. Destroying a std::thread that is still joinable would end the program.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

QString CRecDownload::FileName() const
{
    // The worker sets the name while the owner may be reading it, and a QString object is not safe
    // to assign and copy at the same time.
    const std::lock_guard<std::mutex> hold(nameLock_);
    return fileName_;
}

void CRecDownload::setFileName(const QString& name)
{
    const std::lock_guard<std::mutex> hold(nameLock_);
    fileName_ = name;
}

void CRecDownload::SetRecodingParams(bool recode, std::uint8_t quality, std::uint8_t scale, std::uint8_t stream)
{
    // The values are stored unchecked and copied into the Job at the next start, so a copy already
    // running keeps the ones it began with.
    recode_ = recode;
    quality_ = quality;
    scale_ = scale;
    stream_ = stream;
}

std::int32_t CRecDownload::SampleRateOfAudioFormat(std::int32_t audioFormat)
{
    // The store's one rate table, so that the copied samples line up with
    // where the reader places its audio position.
    return bx::audioSampleRate(audioFormat);
}

bool CRecDownload::StartPartialDownload(std::int32_t id, const QString& name, std::int64_t start, std::int64_t end)
{
    if (Running())
        return false;
    // Assigning a new thread to a joinable std::thread would end the program, so the old one has
    // to be joined before worker_ is reused.
    if (worker_.joinable())
        worker_.join();
    // Cleared only once no worker is left to read it. A cancel asked before this point has no
    // effect on the new copy.
    cancel_ = false;
    framesWritten_ = 0;
    auto job = std::make_shared<Job>();
    job->id = id;
    job->name = name;
    job->start = start;
    job->end = end;
    job->dest = destFolder_;
    job->h264Copy = h264Copy_;

    bool ok = db_ != nullptr && !destFolder_.isEmpty();
    if (ok) {
        bx::C_Rcd rcd;
        // A missing row is a failure just as a failed query is; both are reported through
        // Finished, not through the return value.
        ok = rcd.OpenRcd(bx::Sql("select [file],rectype,wm,camid,nmx from recs where id=?") << id, *db_) == 0 &&
             !rcd.RECEOF();
        if (ok) {
            job->file = rcd.Values(0).toString();
            job->rectype = static_cast<std::int16_t>(rcd.Values(1).toInt());
            job->wm = static_cast<std::int16_t>(rcd.Values(2).toInt());
            job->camid = rcd.Values(3).toInt();
            job->nmx = rcd.Values(4).toString();
        }
        job->remote = db_->Remote();
        job->remoteHost = db_->RemoteHost().toStdString();
        job->remotePassword = db_->RemotePassword().toStdString();
        job->remotePort = db_->RemotePort();
    }
    // Frames re-encoded only by a remote server, and only to the targets it has.
    job->recode = recode_ && job->remote;
    job->quality = quality_;
    job->scale = scale_;
    job->stream = stream_;

    // Must precede the thread's start, since Running() needs both a joinable worker and this flag
    // at false.
    finished_ = false;
    if (!ok) {
        QPointer<CRecDownload> self(this);
        // Queued even though no thread was started, so that Finished comes after this method has
        // returned. PartialDownload relies on it: a quit() sent before its loop runs would be
        // lost, and the loop would wait on.
        QMetaObject::invokeMethod(
            this, [self, job] { if (self) self->finishJob(job, kFailed); }, Qt::QueuedConnection);
        return true;
    }
    worker_ = std::thread([this, job] { run(job); });
    return true;
}

int CRecDownload::PartialDownload(std::int32_t id, const QString& name, std::int64_t start, std::int64_t end)
{
    // The nested loop keeps the owner's queued calls running, among them the finishJob that ends
    // the wait. Other slots can therefore be entered meanwhile, and a second start made from one
    // is refused while the worker runs.
    QEventLoop loop;
    int result = kFailed;
    const auto c = connect(this, &CRecDownload::Finished, &loop, [&](int r) {
        result = r;
        loop.quit();
    });
    if (!StartPartialDownload(id, name, start, end)) {
        disconnect(c);
        return kFailed;
    }
    loop.exec();
    disconnect(c);
    return result;
}

// The end of a copy, on the owner's thread: the camera file of a finished
// set (the camera record comes from the owner's connection).
void CRecDownload::finishJob(std::shared_ptr<Job> job, int result)
{
    // The worker posts this call as its last act, so the join is short. It also makes the worker's
    // writes to the Job, setName among them, visible here.
    if (worker_.joinable())
        worker_.join();
    // The camera file is an extra: when the camera cannot be loaded, the copy still counts as
    // done.
    if (result == kDone) {
        bx::C_DBCam cam;
        cam.setDBConn(db_);
        const QString rcm = QDir(job->dest).filePath(job->setName + QStringLiteral(".rcm"));
        // The record takes a 16-bit id: a camera beyond it has no camera file.
        if (job->camid >= std::numeric_limits<std::int16_t>::min() &&
            job->camid <= std::numeric_limits<std::int16_t>::max() &&
            cam.LoadCamera(static_cast<std::int16_t>(job->camid)) == 0)
            cam.SaveToFile(rcm);
    }
    // Set before the signal, so that a slot of Finished already sees Running() as false and may
    // start the next copy.
    finished_ = true;
    emit Finished(result);
}

void CRecDownload::run(std::shared_ptr<Job> job)
{
    bx::CRecording rec;
    bx::CActiveRecording writer;
    bool writerStarted = false;
    // Failure is the starting value, so each early return in the lambda below means kFailed unless
    // it sets something else first. The lambda is there to let all those returns reach the one
    // cleanup after it.
    int result = kFailed;
    QPointer<CRecDownload> self(this);
    // Posts the signal to the owner's event loop, so its slots do not run on the copying thread.
    auto progress = [self](std::int32_t done, std::int32_t total) {
        QMetaObject::invokeMethod(
            self.data(), [self, done, total] { if (self) emit self->FrameDownloaded(done, total); },
            Qt::QueuedConnection);
    };

    [&] {
        const QString base = sourceBase(job->file);
        // A name given by the caller replaces the set that bears it. A derived name never does: it
        // gets a number further down.
        if (!job->name.isEmpty() && setExists(job->dest, job->name))
            removeSet(job->dest, job->name);

        rec.setRemote(job->remote);
        rec.setRemoteHost(job->remoteHost);
        rec.setRemotePassword(job->remotePassword);
        rec.setRemotePort(job->remotePort);
        rec.setKeepOpen(false);
        if (rec.LoadRecording(job->file.toStdString()) != 0)
            return;
        // Texts that cannot be loaded do not fail the copy; it goes on without them.
        const bool hasText = rec.HasText() && rec.LoadTextInMemory() == 0;
        const int videoFormat = rec.VideoFormat();
        // A server without H.264 copying re-encodes only sources of format 0; other formats are
        // then copied as they are.
        bool recode = job->recode;
        if (!job->h264Copy && videoFormat != 0)
            recode = false;
        const std::int32_t total = rec.TotalFrames();

        // Frames are numbered from 1, and a bound of 0 leaves its end of the range as set here.
        // Bounds that fall on frames 120 and 180 of cam1 give the name cam1-120-180.
        std::int32_t first = 1, last = total;
        QString name = job->name;
        if (job->start == 0 && job->end == 0) {
            if (name.isEmpty())
                name = base;
        } else {
            std::int64_t s = job->start, e = job->end;
            if (job->start != 0)
                first = rec.GetFrameIndexByDate(s);
            if (job->end != 0)
                last = rec.GetFrameIndexByDate(e);
            if (name.isEmpty())
                name = base + QStringLiteral("-%1-%2").arg(first).arg(last);
        }
        // With cam1 and cam1-1 both present, the new set becomes cam1-2. As the chosen name has no
        // files yet, the cleanup at the end can remove only what this copy wrote.
        QString unique = name;
        for (int n = 1; setExists(job->dest, unique); ++n)
            unique = name + QStringLiteral("-%1").arg(n);
        job->setName = unique;
        setFileName(unique);
        if (last > total || first < 1)
            return;

        const int target = recode ? (job->h264Copy ? 3 : job->stream) : videoFormat;
        writer.setFileName(QDir(job->dest).filePath(unique).toStdString());
        // An audio format of -1 tells the writer that the set has no audio.
        const std::int16_t audioFormat = rec.HasAudio() ? static_cast<std::int16_t>(rec.AudioFormat()) : -1;
        if (writer.Initialize(rec.Name().trimmed(), static_cast<std::int16_t>(target), -1, audioFormat, 0) != 0)
            return;
        // From here on every way out has to pass through writer.finish().
        writerStarted = true;
        if (hasText)
            writer.InitializeText(true);

        // GetImage takes this key in through the size argument when re-encoding and returns the
        // frame's length in the same place. The mask keeps the key from being negative, and size
        // must be loaded with it again before each call.
        const std::int32_t decoderKey = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&rec) & 0x7FFFFFFF);
        QByteArray frame;
        std::int32_t size = 0;
        std::int64_t date = 0;
        auto read = [&](std::int32_t index, std::uint8_t targetCode) {
            if (!recode) {
                size = 0;
                return rec.GetImage(index, frame, size, date) == 0;
            }
            size = decoderKey;
            if (rec.GetImage(index, frame, size, date, nullptr, job->scale, QVariant(job->quality), targetCode) != 0)
                return false;
            // The buffer can be longer than the frame: 8192 bytes with a size of 5000 are cut to
            // 5000.
            if (size > 0 && size < frame.size())
                frame.truncate(size);
            return true;
        };
        // For these two formats, index 0 yields the configuration frame, which is handed to the
        // writer before any picture.
        if (videoFormat == 1 || videoFormat == 3) {
            if (!read(0, job->h264Copy ? 3 : job->stream))
                return;
            writer.SetConfigFrame(frame);
        }
        // A frame that depends on earlier ones cannot start a recording, so the copy goes back to
        // the I-frame before it. If 120 was asked for and the I-frame is 101, frames 101 to 180
        // are copied, while the set's name still says 120.
        if (videoFormat != 0)
            first = rec.GetPrevIFrameNum(first);

        // The first frame: with re-encoding it restarts the server's encoder
        // and carries the configuration header of the new stream.
        const std::uint8_t restart = job->h264Copy ? 3 : job->stream;
        if (!read(first, restart) || (recode ? size : frame.size()) <= 0)
            return;
        bool firstWritten = false;
        // This frame is written here and not read again in the loop, because another read would
        // ask for it with the code for following frames. In the remaining cases the read above was
        // only a test, and the loop fetches the frame anew.
        if (recode && (job->stream != 0 || job->h264Copy)) {
            QByteArray header;
            if (!bx::ExtractConfigHeader(frame, header, job->h264Copy ? 3 : 1))
                return;
            writer.SetConfigFrame(header);
            if (writer.AddVideo(frame, date) < 0)
                return;
            ++framesWritten_;
            firstWritten = true;
        }

        // Counted from the adjusted first frame: 101 to 180 makes 80.
        const std::int32_t count = last - first + 1;
        const std::int32_t rate = SampleRateOfAudioFormat(rec.AudioFormat());
        std::int32_t textPos = 0;
        const std::int32_t textTotal = hasText ? rec.TotalText() : 0;
        QByteArray samples;
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        bool progressed = false;
        for (std::int32_t i = first; i <= last; ++i) {
            if (frameSpy)
                frameSpy(i);
            // Tested after frameSpy, so a cancel made inside the spy already stops the copy at
            // that frame.
            if (cancel_) {
                result = kCancelled;
                return;
            }
            std::int64_t frameTime = 0;
            if (i == first && firstWritten) {
                frameTime = date;
            } else {
                if (!read(i, job->h264Copy ? 2 : job->stream))
                    return;
                frameTime = date;
                const qsizetype n = recode ? size : frame.size();
                // An empty frame is passed over without failing the copy. It still counts as
                // progress, so FramesWritten() may end below the total reported.
                if (n > 0) {
                    if (writer.AddVideo(frame, frameTime) < 0)
                        return;
                    ++framesWritten_;
                }
            }
            std::int64_t nextTime = 0;
            // Compared with total, not last: the final frame of a range still has a successor in
            // the source, whose time bounds its audio and texts.
            const bool hasNext = i < total;
            if (hasNext) {
                std::int32_t nextSize = 0;
                rec.GetImageData(i + 1, nextSize, nextTime);
            }
            if (rec.HasAudio() && hasNext) {
                const double gapMs = static_cast<double>(nextTime - frameTime) / kTicksPerMs;
                // At 8000 samples a second, a 40 ms gap asks for 320 samples. Audio that cannot be
                // read leaves a gap and does not stop the copy.
                const auto wanted = static_cast<std::int32_t>(std::nearbyint(rate * gapMs / 1000.0));
                std::int32_t got = 0;
                if (wanted > 0 && rec.SetAudioPosition(frameTime) == 0 && rec.GetSamples(samples, wanted, got) == 0 &&
                    got > 0)
                    writer.AddAudio(samples);
            }
            // Texts belong to the frame shown when they came: [frame i,
            // frame i + 1); after the recording's last frame, two seconds.
            const std::int64_t textEnd = hasNext ? nextTime : frameTime + 2000 * kTicksPerMs;
            // textPos carries on from frame to frame, so each text is looked at once, which relies
            // on the texts being in time order. Those earlier than the first copied frame are
            // stepped over unwritten; one at or past textEnd waits for a later frame.
            while (textPos < textTotal) {
                QVariant text;
                std::int64_t textTime = 0;
                if (rec.GetTextFromMemory(textPos, text, textTime) != 0)
                    break;
                if (textTime >= textEnd)
                    break;
                if (textTime >= frameTime) {
                    const QByteArray bytes = text.typeId() == QMetaType::QByteArray
                                                 ? text.toByteArray()
                                                 : bx::modMRVStrConv::ConvertString(text, bx::modMRVStrConv::vbFromUnicode)
                                                       .toByteArray();
                    writer.AddText(bytes, textTime);
                }
                ++textPos;
            }
            const std::int32_t done = i - first + 1;
            // Reports the first frame at once, then one per interval, and always the last, so that
            // a listener sees done reach count.
            if (done == count || sinceProgress.elapsed() >= kProgressIntervalMs || !progressed) {
                progress(done, count);
                sinceProgress.restart();
                progressed = true;
            }
        }
        writer.finish();
        // Keeps the cleanup from finishing the writer a second time.
        writerStarted = false;
        mrv::recording::WriteRECFile(QDir(job->dest).filePath(unique + QStringLiteral(".rec")), 0, job->nmx,
                                    job->rectype, job->wm, QString(), 0, 0);
        result = kDone;
    }();

    // A writer that was started is finished before its files are removed.
    if (writerStarted)
        writer.finish();
    rec.CloseRecording();
    // A cancelled or failed copy leaves nothing of its set behind.
    if (result != kDone && !job->setName.isEmpty())
        removeSet(job->dest, job->setName);
    // Has to stay the last step: finishJob joins this thread, and work added after it would hold
    // up the owner.
    QMetaObject::invokeMethod(
        self.data(), [self, job, result] { if (self) self->finishJob(job, result); }, Qt::QueuedConnection);
}

// For the base cam1, cam1.dat passes while cam2.dat and ../cam1.dat do not. An empty base is
// refused because every name starts with it, and a NUL because it would cut the path short in
// system calls.
bool CRecDownload::AcceptableServerName(const QString& name, const QString& base)
{
    // The name becomes a path under the destination folder: anything that
    // could lead out of it, or a file of another set, is refused.
    return !base.isEmpty() && name.startsWith(base) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

int CRecDownload::DownloadRecording(std::int32_t id)
{
    if (!db_)
        return kFailed;
    bx::C_Rcd rcd;
    if (rcd.OpenRcd(bx::Sql("select [file] from recs where id=?") << id, *db_) != 0 || rcd.RECEOF())
        return kFailed;
    const QString file = rcd.Values(0).toString();
    rcd.CloseRcd();
    return DownloadServerSet(file);
}

int CRecDownload::DownloadServerSet(const QString& file)
{
    if (!db_ || destFolder_.isEmpty() || file.isEmpty())
        return kFailed;
    const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last separator starts an extension. D:\recs\cam1.dsc loses its .dsc,
    // but D:\v1.2\cam1 stays whole, as its dot belongs to a folder.
    const QString source = dot > cut ? file.left(dot) : file;
    const QString base = source.mid(cut + 1);

    bx::C_FileSystem fs;
    fs.setRemote(db_->Remote());
    fs.setRemoteHost(db_->RemoteHost());
    fs.setRemotePort(db_->RemotePort());
    fs.setRemotePassword(db_->RemotePassword());
    QStringList names;
    if (fs.LookPath(source + QStringLiteral(".*"), bx::FS_Archive, names) != 0)
        return kFailed;

    const QString folder = destFolder_.endsWith(QLatin1Char('/')) || destFolder_.endsWith(QLatin1Char('\\'))
                               ? destFolder_
                               : destFolder_ + QLatin1Char('/');
    QStringList written;
    const auto fail = [&written] {
        for (const QString& f : written)
            QFile::remove(f);
        return kFailed;
    };
    // Every name is checked before any file is fetched: a listing that
    // names one file outside the set is not trusted for the others.
    QStringList taken;
    for (const QString& name : names) {
        // An empty entry ends the list; names after it are not looked at.
        if (name.isEmpty())
            break;
        if (!name.contains(QLatin1Char('.')))
            continue; // "NOTHING", or a name that is no file of a set
        if (!AcceptableServerName(name, base))
            return kFailed;
        taken << name;
    }
    for (const QString& name : taken) {
        const qsizetype ext = name.lastIndexOf(QLatin1Char('.'));
        const QString target = folder + name;
        if (CopyServerFile(source + name.mid(ext), target) != 0)
            return fail();
        // Noted only after success, since CopyServerFile removes its own partial target; fail()
        // then deletes the files completed earlier.
        written << target;
    }
    return kDone;
}

int CRecDownload::CopyServerFile(const QString& source, const QString& target)
{
    if (!db_)
        return kFailed;
    constexpr std::int32_t kBlock = 81920;
    bx::C_File in;
    in.setRemote(db_->Remote());
    in.setRemoteHost(db_->RemoteHost());
    in.setRemotePort(db_->RemotePort());
    in.setRemotePassword(db_->RemotePassword());
    in.setCachingEnabled(false);

    const QByteArray path = QFile::encodeName(target);
    ::unlink(path.constData()); // a link in its place goes, not what it points to
    // O_EXCL refuses a path that already exists, which is why the old entry had to be unlinked
    // first.
    const int out = mrv::platform::openSiteFile(path.constData(), O_WRONLY | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0)
        return kFailed;
    bool ok = in.FileOpen(source.toStdString(), bx::AMREAD | bx::AMBINARY) >= 0;
    // A read that fails looks like the end of the file: the copy is whole
    // only when it holds every byte the server has.
    const std::int64_t length = ok ? in.FileLOF() : -1;
    std::int64_t copied = 0;
    ok = ok && length >= 0;
    while (ok) {
        QByteArray buffer(kBlock, '\0');
        const std::int32_t got = in.FileGet(buffer);
        // With full blocks, a file of 200000 bytes arrives as 81920, 81920 and 36160, and the next
        // read gives 0 with copied equal to length. An empty file passes at the first read, 0
        // against 0.
        if (got <= 0) {
            ok = copied == length;
            break;
        }
        copied += got;
        const char* data = buffer.constData();
        // write() may take less than it is given, so the rest is offered again until nothing is
        // left. A result of 0 or below ends both loops as a failure.
        for (qsizetype left = std::min<qsizetype>(got, buffer.size()); ok && left > 0;) {
            const ssize_t w = ::write(out, data, static_cast<size_t>(left));
            ok = w > 0;
            data += w > 0 ? w : 0;
            left -= w > 0 ? w : 0;
        }
    }
    if (in.isOpen())
        in.FileClose();
    // close() stands first so that it runs even after a failure. Its own result counts too,
    // because a delayed write error may show up only there.
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(path.constData());
        return kFailed;
    }
    return kDone;
}

} // namespace mrv::player
