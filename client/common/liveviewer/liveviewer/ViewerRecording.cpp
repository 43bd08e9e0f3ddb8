// The live viewer's recording keys, its snapshots and the blinking status
// message over the picture; the recording itself is the ViewerRecorder's.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerRecorder.h"
#include "liveviewer/ViewerRecordingFiles.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/InstallationFolder.h"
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
#include <QTimer>


Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace files = ViewerRecordingFiles;

QString installationFolder()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::root().string());
}

} // namespace

void frmCamViewerb::setTextEventPort(int port) { ViewerRecorder::setTextEventPort(port); }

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

void frmCamViewerb::setUpRecording()
{
    recorder_ = std::make_unique<ViewerRecorder>(
        *this, *CIMG, [this] { RecordingTooLarge(); }, [this](const QByteArray& data) { OnTextEvent(data); });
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
    try {
        if (CGlobal::version() >= 40)
            m_DBCam.LoadCamera(m_DBCam.DbCamId);
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: local recording not started: %s", int(m_DBCam.DbCamId), e.what());
        return -1;
    }
    if (m_Recording)
        return 0;
    ViewerRecorder::Stream stream;
    stream.kind = stream_.kind();
    stream.brandKey = brandKey_;
    stream.configHeader = stream_.header();
    stream.watermarkKey = m_WatermarkKey;
    // Until the first block arrives the control cannot name the sound's
    // format: the recording is then made without it rather than under a
    // wrong one.
    if (!AudioControl->isHidden() && CIMG->GetCurrentAudio(nullptr) == mrv::camctrl::S_OK_)
        stream.audioFormat = CIMG->GetAudioFormat();
    if (recorder_->Start(*m_DBConn, m_DBCam, stream, recTextInFile.value_or(modRecTextInFile::LoadRecTextInFileFlag()),
                         recordingSizeLimit) != 0)
        return -1;
    m_Recording = true;
    m_RecPaused = false;
    return 0;
}

double frmCamViewerb::GetRecordingDuration() const { return recorder_->Duration(); }

std::int32_t frmCamViewerb::recordingId() const { return recorder_->id(); }

QString frmCamViewerb::recordingFile() const { return recorder_->file(); }

std::int16_t frmCamViewerb::StopRecording()
{
    recorder_->Stop(m_Recording ? m_DBConn : nullptr, m_DBCam.DbCamId);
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
    recorder_->resyncOnNextFrame();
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
    recorder_->setPaused(m_RecPaused);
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
    // News of a recording already stopped by the operator.
    if (!recorder_->tooLarge())
        return;
    qCWarning(lcViewer, "camera %d: local recording %d reached its size limit of %lld bytes and was stopped",
              int(m_DBCam.DbCamId), int(recorder_->id()), static_cast<long long>(recordingSizeLimit));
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
    if (stream_.kind() != 0 && !m_Zoom && !snapshotFilter_) {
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
    const bool jpeg = stream_.kind() == 0;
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
