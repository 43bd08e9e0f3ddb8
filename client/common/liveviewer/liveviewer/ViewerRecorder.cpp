/*
 * Takes the compressed frames and sound of a running stream into a local recording and keeps its
 * database row in step with the files. The camera control's taps call into a state block they
 * co-own with the recorder, and one mutex there guards the writer and its flags. Opening goes in a
 * fixed order: free file name, writer, metadata files, database row, and only then the flag that
 * lets blocks in. Closing reverses it: the flag is cleared, the writer finished and read, the row
 * completed, the writer dropped. The mutex is not recursive, so a method that takes it must not be
 * called with it held.
 */
#include "liveviewer/ViewerRecorder.h"

#include "liveviewer/ViewerRecordingFiles.h"

#include "mrvclient/gbl_funcs.h"

#include "CBroadcastMessenger.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "camera/C_DBCam.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "recording/RecordingSet.h"
#include "mrvrecovery/NewRecsId.h"
#include "records/UserPrivileges.h"
#include "recording/CActiveRecording.h"
#include "recording/RecFile.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/qtpost/CrossThread.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QThread>

#include <cmath>
#include <mutex>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

namespace {

namespace files = ViewerRecordingFiles;

// Read only when the messenger is made, so a port set after that does not reach the existing
// messenger. 0 or less leaves the messenger's own port.
int g_textEventPort = 0;

QString installationFolder()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::root().string());
}

// Removes the files of a recording that has no row.
void removeRecordingFiles(const QString& file)
{
    mrv::brennix::RemoveRecordingSet(QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString());
}

// Lives with the window and tells the frame tap, which may outlast it, when
// it goes.
class LimitNotifier : public QObject {
public:
    LimitNotifier(QObject* parent, std::function<void()> clear) : QObject(parent), clear_(std::move(clear)) {}
    // Runs before the QObject base is torn down. The callback takes the shared lock, so a thread
    // in `fits` finds either a whole object or a null pointer.
    ~LimitNotifier() override { clear_(); }

private:
    std::function<void()> clear_;
};

} // namespace

// What the frame tap and the window share: the writer and whether frames go
// in. The tap holds it too, so a frame still on its way when the window goes
// finds it alive.
struct ViewerRecorder::Shared {
    std::mutex lock;
    std::unique_ptr<mrv::brennix::CActiveRecording> writer;
    bool initialised = false; // the writer takes this stream's frames
    bool audio = false;       // ... and its sound
    bool open = false;        // a recording is open
    bool paused = false;
    // Frame and sound bytes of the open recording, and the most it may hold
    // (0: no limit). A block that would pass the limit ends the recording.
    std::int64_t written = 0, limit = 0;
    bool tooLarge = false;
    // Receives, on the window's thread, the news that the recording reached
    // its limit; cleared (under the lock) when it goes.
    QObject* notifier = nullptr;
    std::function<void()> reachedLimit;
    // Window thread only.
    std::unique_ptr<mrv::sallowmere::CBroadcastMessenger> messenger;

    // Called on the stream's receiving thread. Each frame that is not written because the
    // recording is closed or paused asks the writer to resynchronise, so writing picks up at a key
    // frame and not at a frame whose predecessors are missing.
    void frame(const std::uint8_t* data, int length)
    {
        std::lock_guard g(lock);
        if (!writer || !initialised || tooLarge)
            return;
        try {
            // Also taken while Start is still writing the row: the writer is initialised by then,
            // but `open` is not yet set.
            if (!open || paused) {
                writer->ReSync();
            } else if (fits(length)) {
                // QByteArray copies the bytes, so the tap's buffer need not outlive the call.
                // `written` grows only after the writer has accepted the block, so a refused frame
                // does not count towards the limit.
                writer->AddVideo(QByteArray(reinterpret_cast<const char*>(data), length), 0);
                written += length;
            }
        } catch (const std::exception& e) {
            // A frame the writer refused (a full disk ...) is dropped; the
            // next key frame starts again.
            qCWarning(lcViewer, "local recording: frame not written: %s", e.what());
            writer->ReSync();
        }
    }

    // Sound counts towards the same limit as frames. A block that fails is dropped without a
    // resync, so the picture goes on undisturbed.
    void sound(const std::uint8_t* data, int length)
    {
        std::lock_guard g(lock);
        if (!writer || !initialised || !audio || tooLarge || !open || paused || !fits(length))
            return;
        try {
            writer->AddAudio(QByteArray(reinterpret_cast<const char*>(data), length));
            written += length;
        } catch (const std::exception& e) {
            qCWarning(lcViewer, "local recording: sound not written: %s", e.what());
        }
    }

    // Under the lock: whether `length` more bytes stay within the limit. The
    // first block that does not ends the recording, which keeps what it has;
    // the window closes it.
    bool fits(int length)
    {
        // The limit itself may be reached: with limit 1000 and 900 written, a block of 100 goes in
        // and one of 101 ends the recording.
        if (limit <= 0 || written + length <= limit)
            return true;
        // Both callers test this flag before they get here, so the notice goes out once per
        // recording. Start clears it.
        tooLarge = true;
        if (notifier)
            mrv::qtpost::invokeAcrossThreads(notifier, reachedLimit);
        return false;
    }
};

void ViewerRecorder::setTextEventPort(int port) { g_textEventPort = port; }

// The notifier is a child of `owner` and is deleted with it, not with the recorder. The lambdas
// hold their own `shared_ptr` and never `this`, so they stay valid when the recorder goes first.
ViewerRecorder::ViewerRecorder(QObject& owner, mrv::camctrl::CMorvaneCamCtrl& control,
                               std::function<void()> reachedLimit, std::function<void(const QByteArray&)> textEvent)
    : shared_(std::make_shared<Shared>()), owner_(owner), textEvent_(std::move(textEvent))
{
    std::shared_ptr<Shared> shared = shared_;
    {
        std::lock_guard g(shared->lock);
        shared->notifier = new LimitNotifier(&owner, [shared] {
            std::lock_guard g(shared->lock);
            shared->notifier = nullptr;
        });
        shared->reachedLimit = std::move(reachedLimit);
    }
    // Set last, when the shared state is complete: from here on blocks may arrive on another
    // thread. Without a writer they are ignored.
    control.setFrameTap([shared](const std::uint8_t* data, int length, long, int) { shared->frame(data, length); },
                        mrv::camctrl::CMorvaneCamCtrl::TapMode::EveryFrame);
    // The camera's sound, while it plays, goes into the recording too.
    control.setAudioTap([shared](const std::uint8_t* data, int length) { shared->sound(data, length); });
}

// The taps are left in place; their share of the state keeps it alive until the control lets them
// go.
ViewerRecorder::~ViewerRecorder() = default;

void ViewerRecorder::takeFrame(const std::uint8_t* data, int length) { shared_->frame(data, length); }
void ViewerRecorder::takeSound(const std::uint8_t* data, int length) { shared_->sound(data, length); }

// For the window's thread only, as the messenger is not under the lock.
mrv::sallowmere::CBroadcastMessenger& ViewerRecorder::messenger()
{
    // Made at the first recording that keeps texts or the first text sent,
    // and kept while the viewer lives.
    if (!shared_->messenger) {
        shared_->messenger = std::make_unique<mrv::sallowmere::CBroadcastMessenger>();
        if (g_textEventPort > 0)
            shared_->messenger->setPort(g_textEventPort);
        // `owner_` as the context object ends the connection with the window and delivers on its
        // thread. The callback is copied because the messenger lives in the shared state, which
        // can outlast the recorder.
        QObject::connect(shared_->messenger.get(), &mrv::sallowmere::CBroadcastMessenger::OnMessageReceived, &owner_,
                         [event = textEvent_](int, const QByteArray& data) {
                             if (event)
                                 event(data);
                         });
    }
    return *shared_->messenger;
}

// Works without a recording too. The type 10 is the one Start registers for, so the sending and
// receiving sides must change together.
int ViewerRecorder::sendTextEvent(const QByteArray& message)
{
    return messenger().SendBroadcastMessage(10, QVariant(message));
}

// A pause does not hold texts back, and their bytes are not counted towards the size limit.
void ViewerRecorder::addText(const QByteArray& text, std::int64_t fileTime, std::int32_t cameraId)
{
    std::lock_guard g(shared_->lock);
    if (!shared_->open || !shared_->initialised || !shared_->writer || !shared_->writer->Text())
        return;
    try {
        shared_->writer->AddText(text, fileTime);
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: event text not added to the recording: %s", int(cameraId), e.what());
    }
}

// Sets up everything while `open` is still false, so no frame is written before the row exists.
// `id_` and `file_` change only on success; after a failed start they still name the previous
// recording.
std::int16_t ViewerRecorder::Start(mrv::brennix::C_DBConnection& db, mrv::brennix::C_DBCam& record,
                                   const Stream& stream, bool textInFile, std::int64_t sizeLimit)
{
    using namespace mrv::brennix;
    const int version = CGlobal::version();
    try {
        // An empty path, or one that is not an existing folder, falls back to the installation
        // folder. The result is stored in the caller's `record`, so the .rcm file saved below
        // carries the folder really used.
        QString folder = record.Path.trimmed();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = installationFolder();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        record.Path = folder;

        // A name taken in this second is free in the next one.
        QString base;
        // Names have a resolution of one second. 25 waits of 50 ms make 1.25 s, enough to reach
        // the next second; after that the start fails. Any extension counts as taken, and the
        // calling thread blocks meanwhile.
        for (int attempt = 0;; ++attempt) {
            base = files::RecordingBaseName(record.DbCamId, modTimeZones::NowTZ());
            if (QDir(folder).entryList({base + QStringLiteral(".*")}, QDir::Files).isEmpty())
                break;
            if (attempt >= 25)
                return -1;
            QThread::msleep(50);
        }
        const QString file = folder + base;

        // The writer's format for the stream kind; -1 leaves the writer uninitialised. Only
        // formats 1 and 3 are given the stream's codec header: kind 3 with brand "BOSCH" gets
        // format 2 and no header, any other brand format 1 with it.
        std::int16_t format = -1;
        bool configFrame = false;
        switch (stream.kind) {
        case 0: format = 0; break;
        case 3:
        case 4:
            format = stream.brandKey == QLatin1String("BOSCH") ? 2 : 1;
            configFrame = format == 1;
            break;
        case 5:
        case 6:
            format = 3;
            configFrame = true;
            break;
        case 7:
        case 8: format = 4; break;
        default: break; // recorded without frames: the writer has no format for it
        }
        double start = modTimeZones::NowTZ();
        {
            // The taps are already running, so the new writer and its flags are replaced under one
            // lock; a frame sees the old state or the new one, never a mixture.
            std::lock_guard g(shared_->lock);
            shared_->writer = std::make_unique<CActiveRecording>();
            shared_->writer->setFileName(file.toStdString());
            shared_->initialised = false;
            shared_->audio = stream.audioFormat >= 0;
            shared_->written = 0;
            // A negative limit becomes 0, which `fits` reads as no limit.
            shared_->limit = std::max<std::int64_t>(0, sizeLimit);
            shared_->tooLarge = false;
            if (format >= 0) {
                if (shared_->writer->Initialize(record.Nm, format, -1, stream.audioFormat, stream.watermarkKey) != 0) {
                    shared_->writer.reset();
                    return -1;
                }
                if (configFrame)
                    shared_->writer->SetConfigFrame(stream.configHeader);
                if (textInFile)
                    shared_->writer->InitializeText(true);
                shared_->initialised = true;
                // The row then begins with the writer's own start time instead of the one taken
                // above.
                start = shared_->writer->StartTime();
            }
        }
        if (textInFile)
            messenger().RegisterForMessageType(10);

        const bool utc = modUTC::LoadUTCFlag();
        double expiry = 0;
        // With `rtm` 0 the expiry stays 0, in the row as in the .rec file.
        if (record.rtm != 0) {
            expiry = gbl_funcs::DateFromHours(record.rtm);
            // With the UTC flag, times are stored as negative numbers in the row. The .rec file
            // gets the absolute value.
            if (utc)
                expiry = -modTimeZones::LocalToUTC(expiry);
        }
        // The metadata files first: a recording whose row fails takes them
        // away again.
        mrv::recording::WriteRECFile(file + QStringLiteral(".rec"), std::abs(expiry), QString(), 0, record.Wm ? 1 : 0,
                                     record.RS, 0, static_cast<std::int16_t>(record.WhenExpired));
        record.SaveToFile(file + QStringLiteral(".rcm"));

        // Binds an empty text as a typed NULL, not as an empty string.
        const auto textOrNull = [](const QString& text) {
            return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
        };
        QString error;
        const std::optional<std::int32_t> id = mrv::recovery::WriteWithNewRecsId(
            db,
            [&](WriteTransaction& t, std::int32_t newId) {
                if (version >= 70) {
                    // Rows already stored under this id go first, so the recording ends up with
                    // just the rights copied from the camera's record. The list counts from 1, and
                    // the root user gets no row.
                    t.exec(Sql("delete from objpriv where idObj=? and ObjType=6") << newId);
                    auto& privileges = record.UserPrivCll();
                    for (int i = 1; i <= privileges.Count(); ++i) {
                        const auto item = privileges.Item(i);
                        if (item->usr == QLatin1String(modPrivileges::kRootUser))
                            continue;
                        t.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,6,?,?)")
                               << newId << textOrNull(item->usr) << item->priv);
                    }
                }
                // Version 40 and later has the extra column `whenexpired`, so nine values are
                // bound instead of eight. They are bound by position: the order of the `<<` below
                // must follow the question marks, and `whenexpired` comes last.
                Sql insert(version >= 40
                               ? "insert into recs (id,camid,rectype,inittime,endtime,duration,frames,cadtime,fr,file,"
                                 "wm,rs,whenexpired) values (?,?,0,?,NULL,NULL,NULL,?,?,?,?,?,?)"
                               : "insert into recs (id,camid,rectype,inittime,endtime,duration,frames,cadtime,fr,file,"
                                 "wm,rs) values (?,?,0,?,NULL,NULL,NULL,?,?,?,?,?)");
                insert << newId << record.DbCamId << (utc ? -start : start) << expiry
                       << QStringLiteral("%1s").arg(int(record.fs)) << file << (record.Wm ? 1 : 0)
                       << textOrNull(record.RS.trimmed());
                if (version >= 40)
                    insert << record.WhenExpired;
                t.exec(insert);
            },
            &error);
        // Undoes the steps above. The writer is dropped under the lock before its files are
        // removed, so a frame arriving meanwhile finds no writer.
        if (!id) {
            qCWarning(lcViewer, "camera %d: local recording not started: %s", int(record.DbCamId), qPrintable(error));
            {
                std::lock_guard g(shared_->lock);
                shared_->writer.reset();
                shared_->initialised = false;
            }
            if (shared_->messenger)
                shared_->messenger->UnregisterForMessages();
            removeRecordingFiles(file);
            return -1;
        }
        id_ = *id;
        file_ = file;
        {
            std::lock_guard g(shared_->lock);
            // From here on the taps write. The row is stored and `id_` and `file_` are set by now.
            shared_->open = true;
            shared_->paused = false;
        }
        return 0;
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: local recording not started: %s", int(record.DbCamId), e.what());
        return -1;
    }
}

// Takes the lock itself, and gives 0 once the writer is gone.
double ViewerRecorder::Duration() const
{
    std::lock_guard g(shared_->lock);
    if (!shared_->writer || !shared_->initialised)
        return 0;
    return files::PackedDuration(shared_->writer->StartTime(), shared_->writer->EndTime());
}

// With a null `db` the row is left alone, but the writer is closed and dropped all the same.
void ViewerRecorder::Stop(mrv::brennix::C_DBConnection* db, std::int32_t cameraId)
{
    std::int32_t frames = 0;
    double start = 0, end = 0;
    try {
        std::lock_guard g(shared_->lock);
        // Cleared before the writer is finished, so no later block is added. It also makes
        // `tooLarge()` false, which lets a late limit notice be ignored.
        shared_->open = false;
        if (shared_->writer && shared_->initialised) {
            // The count and times are read after `finish()`, while the writer still exists.
            shared_->writer->finish();
            frames = shared_->writer->TotalFrames();
            // The recording starts at its first frame (a stream waits for a
            // key frame), not when it was opened.
            start = shared_->writer->StartTime();
            end = shared_->writer->RowEndTime();
        }
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: local recording not closed cleanly: %s", int(cameraId), e.what());
    }
    // Ends the receiving only; the messenger itself stays for later texts.
    if (shared_->messenger)
        shared_->messenger->UnregisterForMessages();
    if (db) {
        // Must come before the writer is reset, or it would be 0, and outside the locked blocks,
        // because `Duration` locks too.
        const double duration = Duration();
        // The same sign rule as in Start: with the UTC flag both times are stored negative.
        const double sign = mrv::brennix::modUTC::LoadUTCFlag() ? -1 : 1;
        // Without frames `inittime` is not touched, so the row keeps the time Start gave it.
        const mrv::brennix::Sql update =
            frames > 0 ? mrv::brennix::Sql("update recs set frames=?,inittime=?,endtime=?,duration=? where id=?")
                             << frames << sign * start << sign * end << duration << id_
                       : mrv::brennix::Sql("update recs set frames=?,endtime=?,duration=? where id=?")
                             << frames << sign * end << duration << id_;
        if (db->Execute(update) != 0)
            qCWarning(lcViewer, "camera %d: the row of recording %d was not completed", int(cameraId), int(id_));
    }
    {
        std::lock_guard g(shared_->lock);
        shared_->writer.reset();
        shared_->initialised = false;
        shared_->paused = false;
    }
}

// Paused blocks are not counted either, so a long pause uses up none of the size limit.
void ViewerRecorder::setPaused(bool paused)
{
    std::lock_guard g(shared_->lock);
    shared_->paused = paused;
}

// Does nothing without a writer, so it may be called at any time.
void ViewerRecorder::resyncOnNextFrame()
{
    std::lock_guard g(shared_->lock);
    if (shared_->writer)
        shared_->writer->setSyncPending(true);
}

// `tooLarge` stays set after Stop, until the next Start; the test of `open` is what tells a live
// recording from one already closed.
bool ViewerRecorder::tooLarge() const
{
    std::lock_guard g(shared_->lock);
    return shared_->tooLarge && shared_->open;
}

} // namespace mrv::client
