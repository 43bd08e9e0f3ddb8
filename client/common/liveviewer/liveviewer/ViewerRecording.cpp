// The live viewer's recording keys and its snapshots; the recording itself
// is the ViewerRecorder's, the message over the picture the
// ViewerStatusMessage's.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerEventTextStore.h"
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
#include <QLineEdit>
#include <QLoggingCategory>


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
    eventTexts_ = std::make_unique<ViewerEventTextStore>(
        [this](const QByteArray& message) { return recorder_->sendTextEvent(message); });
    // After the window's own handling of the picture: a snapshot waits for
    // the next picture.
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, [this] {
        if (m_SnapshotPending)
            TakeSnapshot();
    });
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
    status_->stop();
    return 0;
}

// ---------------------------------------------------------------------------
// The recording keys.

void frmCamViewerb::RecCommand()
{
    if (StartRecording() == -1)
        return;
    status_->recordingStarted();
    setEnabled(QStringLiteral("rec"), false);
    setEnabled(QStringLiteral("pause"), true);
    setEnabled(QStringLiteral("stop"), true);
    logCamera(5083, GetTextOrEnglish(590) + QLatin1Char(' ') + GetTextOrEnglish(216));
}

void frmCamViewerb::PauseCommand()
{
    recorder_->resyncOnNextFrame();
    m_RecPaused = status_->pausePressed(m_RecPaused);
    recorder_->setPaused(m_RecPaused);
    logCamera(5085, GetTextOrEnglish(590) + QLatin1Char(' ') + GetTextOrEnglish(216));
}

void frmCamViewerb::StopCommand()
{
    StopRecording();
    setEnabled(QStringLiteral("rec"), true);
    setEnabled(QStringLiteral("pause"), false);
    setEnabled(QStringLiteral("stop"), false);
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
    status_->showSteady(kStatusRecTooLarge);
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
    status_->snapshotTaking();
    if (path.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), error, QMessageBox::Ok);
    } else {
        lastSnapshot_ = path;
        logCamera(5090, QStringLiteral("Snapshot\t") + GetTextOrEnglish(224) + QLatin1Char('\t') + path);
    }
    status_->snapshotTaken(!path.isEmpty());
}

} // namespace mrv::client
