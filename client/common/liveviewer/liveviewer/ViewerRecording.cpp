// The live viewer's own recording of what it shows, its snapshots and the
// blinking status message over the picture.
//
// Every received compressed frame reaches the recording through the camera
// control's frame tap, on the stream's receiving thread: the shown picture
// stands only for the latest frame, and a recording that took the frame of
// each shown picture would lose the frames the window skipped. The writer
// is therefore shared between that thread and the window's, under one lock.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerRecordingFiles.h"

#include "mrvclient/gbl_funcs.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "CBroadcastMessenger.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "mrvrecovery/NewRecsId.h"
#include "records/UserPrivileges.h"
#include "recording/CActiveRecording.h"
#include "recording/RecFile.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/qtpost/CrossThread.h"
#include "mrv/platform/SiteFiles.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <functional>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace files = ViewerRecordingFiles;

int g_textEventPort = 0;

QString installationFolder()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::root().string());
}

// Removes the files of a recording that has no row.
void removeRecordingFiles(const QString& file)
{
    const QFileInfo info(file);
    QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files))
        folder.remove(name);
}

} // namespace

// What the frame tap and the window share: the writer and whether frames go
// in. The tap holds it too, so a frame still on its way when the window goes
// finds it alive.
struct frmCamViewerb::LocalRecording {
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
    mrv::sallowmere::CBroadcastMessenger& messengerOf(frmCamViewerb* viewer);

    void frame(const std::uint8_t* data, int length)
    {
        std::lock_guard g(lock);
        if (!writer || !initialised || tooLarge)
            return;
        try {
            if (!open || paused) {
                writer->ReSync();
            } else if (fits(length)) {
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
        if (limit <= 0 || written + length <= limit)
            return true;
        tooLarge = true;
        if (notifier)
            mrv::qtpost::invokeAcrossThreads(notifier, reachedLimit);
        return false;
    }
};

void frmCamViewerb::setTextEventPort(int port) { g_textEventPort = port; }

namespace {
// Lives with the viewer and tells the frame tap, which may outlast it, when
// it goes.
class LimitNotifier : public QObject {
public:
    LimitNotifier(QObject* parent, std::function<void()> clear) : QObject(parent), clear_(std::move(clear)) {}
    ~LimitNotifier() override { clear_(); }

private:
    std::function<void()> clear_;
};
} // namespace

namespace {
// The recording keys go through the toolbar's dispatch like the keys of the
// other windows the viewer opens (their rights checked there first).
[[maybe_unused]] const bool g_recordingKeys = [] {
    const auto key = [](const char* name, void (frmCamViewerb::*command)()) {
        frmCamViewerb::setPopupOpener(QString::fromLatin1(name), [command](frmCamViewerb& v) -> QWidget* {
            (v.*command)();
            return nullptr;
        });
    };
    key("rec", &frmCamViewerb::RecCommand);
    key("pause", &frmCamViewerb::PauseCommand);
    key("stop", &frmCamViewerb::StopCommand);
    key("snapshot", &frmCamViewerb::SnapshotCommand);
    return true;
}();
} // namespace

mrv::sallowmere::CBroadcastMessenger& frmCamViewerb::LocalRecording::messengerOf(frmCamViewerb* viewer)
{
    // Made at the first recording that keeps texts or the first text sent,
    // and kept while the viewer lives.
    if (!messenger) {
        messenger = std::make_unique<mrv::sallowmere::CBroadcastMessenger>();
        if (g_textEventPort > 0)
            messenger->setPort(g_textEventPort);
        QObject::connect(messenger.get(), &mrv::sallowmere::CBroadcastMessenger::OnMessageReceived, viewer,
                         [viewer](int, const QByteArray& data) { viewer->OnTextEvent(data); });
    }
    return *messenger;
}

int frmCamViewerb::SendTextEvent(const QByteArray& message)
{
    return rec_->messengerOf(this).SendBroadcastMessage(10, QVariant(message));
}

void frmCamViewerb::addTextToRecording(const QByteArray& text, std::int64_t fileTime)
{
    std::lock_guard g(rec_->lock);
    if (!rec_->open || !rec_->initialised || !rec_->writer || !rec_->writer->Text())
        return;
    try {
        rec_->writer->AddText(text, fileTime);
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: event text not added to the recording: %s", int(m_DBCam.DbCamId), e.what());
    }
}

void frmCamViewerb::setUpRecording()
{
    rec_ = std::make_shared<LocalRecording>();
    std::shared_ptr<LocalRecording> shared = rec_;
    {
        std::lock_guard g(rec_->lock);
        rec_->notifier = new LimitNotifier(this, [shared] {
            std::lock_guard g(shared->lock);
            shared->notifier = nullptr;
        });
        rec_->reachedLimit = [this] { RecordingTooLarge(); };
    }
    CIMG->setFrameTap([shared](const std::uint8_t* data, int length, long, int) { shared->frame(data, length); },
                      mrv::camctrl::CMorvaneCamCtrl::TapMode::EveryFrame);
    // The camera's sound, while it plays, goes into the recording too.
    CIMG->setAudioTap([shared](const std::uint8_t* data, int length) { shared->sound(data, length); });
    // After the window's own handling of the picture: a snapshot waits for
    // the next picture.
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, [this] {
        if (m_SnapshotPending)
            TakeSnapshot();
    });
    connect(TmRecDraw, &QTimer::timeout, this, [this] { TmRecDraw_Timer(); });
    connect(txtText, &QLineEdit::returnPressed, this, [this] { SaveEventText(); });
}

std::int16_t frmCamViewerb::StartRecording()
{
    using namespace mrv::brennix;
    if (!m_DBConn || !shown_)
        return -1;
    const int version = CGlobal::version();
    try {
        if (version >= 40)
            m_DBCam.LoadCamera(m_DBCam.DbCamId);
        if (m_Recording)
            return 0;

        QString folder = m_DBCam.Path.trimmed();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = installationFolder();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        m_DBCam.Path = folder;

        // A name taken in this second is free in the next one.
        QString base;
        for (int attempt = 0;; ++attempt) {
            base = files::RecordingBaseName(m_DBCam.DbCamId, modTimeZones::NowTZ());
            if (QDir(folder).entryList({base + QStringLiteral(".*")}, QDir::Files).isEmpty())
                break;
            if (attempt >= 25)
                return -1;
            QThread::msleep(50);
        }
        const QString file = folder + base;

        std::int16_t format = -1;
        bool configFrame = false;
        switch (m_StreamKind) {
        case 0: format = 0; break;
        case 3:
        case 4:
            format = brandKey_ == QLatin1String("BOSCH") ? 2 : 1;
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
        const bool textInFile = recTextInFile.value_or(modRecTextInFile::LoadRecTextInFileFlag());
        // Until the first block arrives the control cannot name the sound's
        // format: the recording is then made without it rather than under a
        // wrong one.
        std::int16_t audio = -1;
        if (!AudioControl->isHidden() && CIMG->GetCurrentAudio(nullptr) == mrv::camctrl::S_OK_)
            audio = CIMG->GetAudioFormat();
        double start = modTimeZones::NowTZ();
        {
            std::lock_guard g(rec_->lock);
            rec_->writer = std::make_unique<CActiveRecording>();
            rec_->writer->setFileName(file.toStdString());
            rec_->initialised = false;
            rec_->audio = audio >= 0;
            rec_->written = 0;
            rec_->limit = std::max<std::int64_t>(0, recordingSizeLimit);
            rec_->tooLarge = false;
            if (format >= 0) {
                if (rec_->writer->Initialize(m_DBCam.Nm, format, -1, audio, m_WatermarkKey) != 0) {
                    rec_->writer.reset();
                    return -1;
                }
                if (configFrame)
                    rec_->writer->SetConfigFrame(codecHeader_);
                if (textInFile)
                    rec_->writer->InitializeText(true);
                rec_->initialised = true;
                start = rec_->writer->StartTime();
            }
        }
        if (textInFile)
            rec_->messengerOf(this).RegisterForMessageType(10);

        const bool utc = modUTC::LoadUTCFlag();
        double expiry = 0;
        if (m_DBCam.rtm != 0) {
            expiry = gbl_funcs::DateFromHours(m_DBCam.rtm);
            if (utc)
                expiry = -modTimeZones::LocalToUTC(expiry);
        }
        // The metadata files first: a recording whose row fails takes them
        // away again.
        mrv::recording::WriteRECFile(file + QStringLiteral(".rec"), std::abs(expiry), QString(), 0, m_DBCam.Wm ? 1 : 0,
                                     m_DBCam.RS, 0, static_cast<std::int16_t>(m_DBCam.WhenExpired));
        m_DBCam.SaveToFile(file + QStringLiteral(".rcm"));

        const auto textOrNull = [](const QString& text) {
            return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
        };
        QString error;
        const std::optional<std::int32_t> id = mrv::recovery::WriteWithNewRecsId(
            *m_DBConn,
            [&](WriteTransaction& t, std::int32_t newId) {
                if (version >= 70) {
                    t.exec(Sql("delete from objpriv where idObj=? and ObjType=6") << newId);
                    auto& privileges = m_DBCam.UserPrivCll();
                    for (int i = 1; i <= privileges.Count(); ++i) {
                        const auto item = privileges.Item(i);
                        if (item->usr == QLatin1String(modPrivileges::kRootUser))
                            continue;
                        t.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,6,?,?)")
                               << newId << textOrNull(item->usr) << item->priv);
                    }
                }
                Sql insert(version >= 40
                               ? "insert into recs (id,camid,rectype,inittime,endtime,duration,frames,cadtime,fr,file,"
                                 "wm,rs,whenexpired) values (?,?,0,?,NULL,NULL,NULL,?,?,?,?,?,?)"
                               : "insert into recs (id,camid,rectype,inittime,endtime,duration,frames,cadtime,fr,file,"
                                 "wm,rs) values (?,?,0,?,NULL,NULL,NULL,?,?,?,?,?)");
                insert << newId << m_DBCam.DbCamId << (utc ? -start : start) << expiry
                       << QStringLiteral("%1s").arg(int(m_DBCam.fs)) << file << (m_DBCam.Wm ? 1 : 0)
                       << textOrNull(m_DBCam.RS.trimmed());
                if (version >= 40)
                    insert << m_DBCam.WhenExpired;
                t.exec(insert);
            },
            &error);
        if (!id) {
            qCWarning(lcViewer, "camera %d: local recording not started: %s", int(m_DBCam.DbCamId), qPrintable(error));
            {
                std::lock_guard g(rec_->lock);
                rec_->writer.reset();
                rec_->initialised = false;
            }
            if (rec_->messenger)
                rec_->messenger->UnregisterForMessages();
            removeRecordingFiles(file);
            return -1;
        }
        recordingId_ = *id;
        recordingFile_ = file;
        {
            std::lock_guard g(rec_->lock);
            rec_->open = true;
            rec_->paused = false;
        }
        m_Recording = true;
        m_RecPaused = false;
        return 0;
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: local recording not started: %s", int(m_DBCam.DbCamId), e.what());
        return -1;
    }
}

double frmCamViewerb::GetRecordingDuration() const
{
    std::lock_guard g(rec_->lock);
    if (!rec_->writer || !rec_->initialised)
        return 0;
    return files::PackedDuration(rec_->writer->StartTime(), rec_->writer->EndTime());
}

std::int16_t frmCamViewerb::StopRecording()
{
    std::int32_t frames = 0;
    double start = 0, end = 0;
    try {
        std::lock_guard g(rec_->lock);
        rec_->open = false;
        if (rec_->writer && rec_->initialised) {
            rec_->writer->finish();
            frames = rec_->writer->TotalFrames();
            // The recording starts at its first frame (a stream waits for a
            // key frame), not when it was opened.
            start = rec_->writer->StartTime();
            end = rec_->writer->EndTime();
        }
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: local recording not closed cleanly: %s", int(m_DBCam.DbCamId), e.what());
    }
    if (rec_->messenger)
        rec_->messenger->UnregisterForMessages();
    if (m_Recording && m_DBConn) {
        const double duration = GetRecordingDuration();
        const double sign = mrv::brennix::modUTC::LoadUTCFlag() ? -1 : 1;
        const mrv::brennix::Sql update =
            frames > 0 ? mrv::brennix::Sql("update recs set frames=?,inittime=?,endtime=?,duration=? where id=?")
                             << frames << sign * start << sign * end << duration << recordingId_
                       : mrv::brennix::Sql("update recs set frames=?,endtime=?,duration=? where id=?")
                             << frames << sign * end << duration << recordingId_;
        if (m_DBConn->Execute(update) != 0)
            qCWarning(lcViewer, "camera %d: the row of recording %d was not completed", int(m_DBCam.DbCamId),
                      int(recordingId_));
    }
    {
        std::lock_guard g(rec_->lock);
        rec_->writer.reset();
        rec_->initialised = false;
        rec_->paused = false;
    }
    m_Recording = false;
    m_RecPaused = false;
    TmRecDraw->stop();
    snapshotTicks_ = -1;
    PicMsg->hide();
    return 0;
}

// ---------------------------------------------------------------------------
// The recording keys.

void frmCamViewerb::RecCommand()
{
    if (StartRecording() == -1)
        return;
    statusMode_ = kStatusRec;
    snapshotTicks_ = -1;
    DrawStatusMessage();
    TmRecDraw->start();
    setEnabled(QStringLiteral("rec"), false);
    setEnabled(QStringLiteral("pause"), true);
    setEnabled(QStringLiteral("stop"), true);
    logCamera(5083, GetTextOrEnglish(590) + QLatin1Char(' ') + GetTextOrEnglish(216));
}

void frmCamViewerb::PauseCommand()
{
    {
        std::lock_guard g(rec_->lock);
        if (rec_->writer)
            rec_->writer->setSyncPending(true);
    }
    if (snapshotTicks_ >= 0) {
        // The snapshot's message stays; the recording's resumes afterwards
        // in the state chosen now.
        m_RecPaused = !m_RecPaused;
        savedMode_ = m_RecPaused ? kStatusPause : kStatusRec;
    } else if (statusMode_ == kStatusRec) {
        m_RecPaused = true;
        statusMode_ = kStatusPause;
    } else {
        m_RecPaused = false;
        statusMode_ = kStatusRec;
    }
    {
        std::lock_guard g(rec_->lock);
        rec_->paused = m_RecPaused;
    }
    DrawStatusMessage();
    logCamera(5085, GetTextOrEnglish(590) + QLatin1Char(' ') + GetTextOrEnglish(216));
}

void frmCamViewerb::StopCommand()
{
    StopRecording();
    TmRecDraw->stop();
    setEnabled(QStringLiteral("rec"), true);
    setEnabled(QStringLiteral("pause"), false);
    setEnabled(QStringLiteral("stop"), false);
    PicMsg->hide();
    logCamera(5084, GetTextOrEnglish(590) + QLatin1Char(' ') + GetTextOrEnglish(216));
}

void frmCamViewerb::SnapshotCommand() { RequestSnapshot(); }

void frmCamViewerb::RecordingTooLarge()
{
    {
        std::lock_guard g(rec_->lock);
        // News of a recording already stopped by the operator.
        if (!rec_->tooLarge || !rec_->open)
            return;
    }
    qCWarning(lcViewer, "camera %d: local recording %d reached its size limit of %lld bytes and was stopped",
              int(m_DBCam.DbCamId), int(recordingId_), static_cast<long long>(recordingSizeLimit));
    // Closed as "stop" closes it; the message stays, steadily, until the
    // next recording, so that an operator who looks later still sees it.
    StopCommand();
    statusMode_ = kStatusRecTooLarge;
    DrawStatusMessage();
    PicMsg->show();
}

// ---------------------------------------------------------------------------
// Snapshots.

void frmCamViewerb::RequestSnapshot()
{
    // A stream that is not MJPEG needs its decoded picture, also while the
    // window hides it.
    if (m_StreamKind != 0 && !m_Zoom && !snapshotFilter_) {
        CIMG->AddFilter(0);
        snapshotFilter_ = true;
    }
    m_SnapshotPending = true;
}

void frmCamViewerb::TakeSnapshot()
{
    m_SnapshotPending = false;
    QVariant image;
    long size = 0;
    const bool jpeg = m_StreamKind == 0;
    CIMG->GetCurrentImage(jpeg ? 0 : 1, &image, &size);
    if (snapshotFilter_) {
        CIMG->RemoveFilter(0);
        snapshotFilter_ = false;
    }
    QByteArray bytes = image.toByteArray();
    if (bytes.isEmpty() || size <= 0)
        return;
    QString error;
    if (!jpeg) {
        bytes = files::SnapshotBitmap(bytes);
        if (bytes.isEmpty())
            error = QStringLiteral("The picture is not a 24-bit bitmap.");
    }
    QString path;
    if (error.isEmpty()) {
        const QString folder = QDir(installationFolder()).filePath(QStringLiteral("snapshots"));
        if (!mrv::platform::makeSiteFolders(QFile::encodeName(folder).constData()))
            error = QStringLiteral("%1 cannot be created.").arg(folder);
        else
            path = files::WriteNewFile(
                folder,
                files::SnapshotName(m_DBCam.Nm, QDateTime::currentDateTime(),
                                    jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp")),
                bytes, &error);
    }
    // The message of the snapshot covers the recording's for four seconds.
    if (snapshotTicks_ < 0) {
        savedMode_ = statusMode_;
        savedBlink_ = TmRecDraw->isActive();
    }
    if (path.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), error, QMessageBox::Ok);
        statusMode_ = kStatusSnapshotError;
    } else {
        lastSnapshot_ = path;
        statusMode_ = kStatusSnapshotOk;
        logCamera(5090, QStringLiteral("Snapshot\t") + GetTextOrEnglish(224) + QLatin1Char('\t') + path);
    }
    DrawStatusMessage();
    snapshotTicks_ = 0;
    TmRecDraw->start();
}

// ---------------------------------------------------------------------------
// The status message.

bool frmCamViewerb::statusShown() const { return !PicMsg->isHidden(); }

void frmCamViewerb::DrawStatusMessage()
{
    static const char* const kTexts[] = {"REC", "PAUSE", "SNAPSHOT OK", "SNAPSHOT ERROR", "REC TOO LARGE"};
    const QString text = QString::fromLatin1(kTexts[std::min<int>(statusMode_, kStatusRecTooLarge)]);
    const QColor colour = (statusMode_ == kStatusPause || statusMode_ == kStatusSnapshotOk) ? QColor(0, 128, 0)
                                                                                             : QColor(224, 3, 3);
    QFont font(QStringLiteral("SF Digital Readout"));
    font.setBold(true);
    font.setPixelSize(std::max(8, static_cast<int>(0.09 * CIMG->height())));
    const QFontMetrics metrics(font);
    const QSize box(std::max(1, metrics.horizontalAdvance(text)), std::max(1, metrics.height()));
    // The letters alone show, in the message's colour, over the picture.
    QPixmap picture(box);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        QPainterPath path;
        path.addText(0, metrics.ascent(), font, text);
        p.fillPath(path, colour);
    }
    PicMsg->setPixmap(picture);
    PicMsg->setMask(picture.mask());
    PicMsg->setToolTip(text);
    const bool line = !LblSen->isHidden() || !txtText->isHidden();
    const int top = height() - box.height() - 2 - (AudioControl->isHidden() ? 0 : AudioControl->height()) -
                    (line ? LblSen->height() : 0);
    PicMsg->setGeometry(2, top, box.width(), box.height());
    PicMsg->raise();
}

void frmCamViewerb::TmRecDraw_Timer()
{
    PicMsg->setVisible(PicMsg->isHidden());
    if (snapshotTicks_ < 0)
        return;
    if (++snapshotTicks_ < 8)
        return;
    snapshotTicks_ = -1;
    PicMsg->hide();
    statusMode_ = savedMode_;
    if (savedBlink_ && m_Recording)
        TmRecDraw->start();
    else
        TmRecDraw->stop();
    DrawStatusMessage();
}

} // namespace mrv::client
