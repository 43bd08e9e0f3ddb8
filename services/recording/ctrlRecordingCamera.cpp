// The connection of a task's camera: the camera's driver turns the camera
// record and the task's stream profile into the stream address the frame
// source connects to; very low frame rates poll single snapshots instead.
#include "ctrlRecording.h"

#include "CameraRow.h"
#include "RecordingExtras.h"

#include "RecPaths.h"

#include "Quillon/C_Cam.h"
#include "files/ConfigPath.h"
#include "files/modNetShare.h"

#include <mrv/platform/InstallationFolder.h>
#include <mrv/url/Url.h>

#include <QFileInfo>

#include <cmath>

namespace mrv::recording {

namespace {

// The address without a "user:password@" part: credentials go to the frame
// source apart from it, so that they show in no address that is logged.
QString withoutCredentials(const QString& url)
{
    return QString::fromStdString(mrv::url::withoutCredentials(url.toStdString()));
}

} // namespace

QString ctrlRecording::recordingFolder(const QString& text)
{
    QString folder = brennix::ExpandConfigPath(text).trimmed();
    shareUser_.clear();
    sharePassword_.clear();
    if (folder.startsWith(QStringLiteral("\\\\"))) {
        // A share may carry its login behind a TAB: "user@password". The
        // login goes to the share's connection, never into a path.
        const qsizetype tab = folder.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            const QString login = folder.mid(tab + 1);
            const qsizetype at = login.indexOf(QLatin1Char('@'));
            shareUser_ = at < 0 ? login : login.left(at);
            sharePassword_ = at < 0 ? QString() : login.mid(at + 1);
            folder = folder.left(tab).trimmed();
        }
        const auto share = brennix::modNetShare::ParseSharePath(folder.toStdString());
        ConnectNetShare(QString::fromStdString(share.root), shareUser_, sharePassword_,
                        [this](std::int32_t number, const QString& line, std::uint8_t flag, const QString&) {
                            writeLog(number, line, flag != 0, tagWith(number));
                        });
        // Written through the share's mount point.
        folder = QString::fromStdString(brennix::modNetShare::MountedPath(share.path));
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else {
        folder = folder.section(QLatin1Char('\t'), 0, 0).trimmed();
    }
    if (folder.isEmpty())
        folder = QString::fromStdString(mrv::platform::InstallationFolder::root().string());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool ctrlRecording::setSnapMode(const QVariant& fs, std::int32_t profileFlags)
{
    snapMode_ = false;
    tmrLowFR_.stop();
    bool numeric = false;
    const int n = fs.toString().trimmed().toInt(&numeric);
    if (!numeric || !(profileFlags & 0x30))
        return true;
    if (n <= 0)
        return false;
    snapMode_ = true;
    if (profileFlags & 0x10) {
        // n pictures a minute.
        snapTicks_ = 1;
        tmrLowFR_.setInterval(static_cast<int>(std::lrint(60000.0 / n)));
    } else {
        // n pictures an hour: a tick a minute, a picture every 60/n ticks.
        snapTicks_ = static_cast<std::int32_t>(std::lrint(60.0 / n));
        tmrLowFR_.setInterval(60000);
    }
    snapCountdown_ = snapTicks_ - 1;
    return true;
}

void ctrlRecording::tmrLowFR_Timer()
{
    if (snapCountdown_ <= 0) {
        snapCountdown_ = snapTicks_ - 1;
        if (cam_)
            cam_->Play();
    } else {
        --snapCountdown_;
    }
}

bool ctrlRecording::setUpCamera(QString* error)
{
    const CameraRow record = ReadCameraRow(db_, camera_);
    if (!record.found) {
        *error = QStringLiteral("the camera's row is gone");
        return false;
    }
    quillon::C_Cam driver;
    driver.setBrand(brand_.trimmed().toUpper());
    driver.setModel(model_);
    driver.LoadCfgFromDb();
    driver.setip(record.host);
    driver.setPort(record.port);
    driver.setRTSPPort(record.rtspPort);
    driver.setUsr(record.user);
    driver.setPwd(record.password);
    driver.setnm(record.num);
    driver.setModel(record.model);
    driver.setExtraOptions(record.extraOptions);

    StreamSettings s;
    s.user = driver.Usr();
    s.password = driver.Pwd();
    s.timeoutMs = 10000;
    s.make = brand_.trimmed().toUpper();
    s.dispatcher = extras().useDispatcher ? dispatcher_ : QString();
    // MJPEG through the relay carries no audio.
    if (!s.dispatcher.isEmpty() && videoFormat_ == 0)
        recAudio_ = false;
    else
        recAudio_ = audioEnabled_;
    s.audio = recAudio_;
    s.mute = false;
    // The audio address is the camera's own, never a caller's.
    if (recAudio_ && s.dispatcher.isEmpty() && record.make.toUpper() == QLatin1String("AXIS") &&
        videoFormat_ == 0)
        s.audioUrl = withoutCredentials(driver.AudioReceiveString());

    // Frames are recorded as received where nothing needs the pictures.
    if (mode_ == 0 || mode_ == 10)
        cam_->AddFilter(11);
    else
        cam_->RemoveFilter(11);

    const auto c = static_cast<std::uint8_t>(streamIndex_ * 16 + driver.nm());
    const std::uint8_t t = (record.flags & 2) ? 1 : 0;
    QString url;
    switch (videoFormat_) {
    case 1:
    case 2: url = driver.MPEG4ConnectionString(c, unicast_, 255, 25, 50, 0); break;
    case 3: url = driver.H264ConnectionString(c, unicast_, resolution_, frameRate_, compression_, t, 0, 0); break;
    case 4: url = driver.MxPEGConnectionString(c, resolution_, frameRate_, compression_, t); break;
    case 5: url = driver.H265ConnectionString(c, unicast_, resolution_, frameRate_, compression_, t, 0, 0); break;
    case 0: {
        if (snapMode_) {
            const QString snap = driver.SnapShotString(0, resolution_, compression_, t);
            if (!snap.isEmpty())
                url = QStringLiteral("snap") + snap;
            imageSeen_ = false;
        } else {
            url = driver.MJPEGConnectionString(c, resolution_, frameRate_, compression_, t);
        }
        break;
    }
    default: break;
    }
    s.url = withoutCredentials(url);
    settings_ = s;
    if (s.url.isEmpty()) {
        *error = QStringLiteral("the driver of %1 gives no stream address for format %2")
                     .arg(s.make.isEmpty() ? QStringLiteral("(no make)") : s.make)
                     .arg(videoFormat_);
        return false;
    }
    cam_->SetUp(s);
    if (snapMode_ && videoFormat_ == 0)
        tmrLowFR_.start();
    return true;
}

} // namespace mrv::recording
