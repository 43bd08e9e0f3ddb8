#include "CameraFrameSource.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QApplication>
#include <QVariant>

namespace mrv::recording {

namespace {
constexpr std::int32_t kMotionFilter = 7;
constexpr std::int32_t kNoDecodingFilter = 11;
} // namespace

CameraFrameSource::CameraFrameSource() : ctl_(std::make_unique<camctrl::CMorvaneCamCtrl>())
{
    using C = camctrl::CMorvaneCamCtrl;
    // The control renders nothing for a host that shows no picture and
    // plays no sound.
    ctl_->setAudioPlayback(0);
    ctl_->setAutoStart(0);
    QObject::connect(ctl_.get(), &C::OnNewImage, ctl_.get(), [this] {
        if (NewImage)
            NewImage();
    });
    QObject::connect(ctl_.get(), &C::OnNewAudio, ctl_.get(), [this] {
        if (NewAudio)
            NewAudio();
    });
    QObject::connect(ctl_.get(), &C::OnConnectionBroken, ctl_.get(), [this] {
        if (ConnectionBroken)
            ConnectionBroken();
    });
    QObject::connect(ctl_.get(), &C::OnConnectionFailed, ctl_.get(), [this] {
        if (ConnectionFailed)
            ConnectionFailed();
    });
    QObject::connect(ctl_.get(), &C::OnMetaData, ctl_.get(), [this](short id, const QByteArray& data, short) {
        if (MetaData)
            MetaData(id, data);
    });
}

CameraFrameSource::~CameraFrameSource()
{
    // The pipeline's threads end before the handlers they call go away.
    ctl_->Stop();
}

void CameraFrameSource::SetUp(const StreamSettings& s)
{
    ctl_->setMediaUserName(s.user);
    ctl_->setMediaPassword(s.password);
    ctl_->setNetworkTimeout(s.timeoutMs);
    ctl_->setBrand(camctrl::CamCtrlBrandOf(s.make.trimmed().toUpper().toStdString()));
    ctl_->setDispatcher(s.dispatcher);
    ctl_->setAudio(s.audio ? -1 : 0);
    ctl_->setMute(s.mute ? -1 : 0);
    ctl_->setAudioReceiveURL(s.audioUrl);
    // A stream reconnects by itself after a break; a snapshot address is
    // fetched once per Play.
    ctl_->setReconnect(s.url.startsWith(QLatin1String("snap"), Qt::CaseInsensitive) ? 0 : -1);
    ctl_->setMediaURL(s.url);
}

void CameraFrameSource::Play()
{
    playing_ = true;
    ctl_->Play();
}

void CameraFrameSource::Stop()
{
    playing_ = false;
    ctl_->Stop();
}

QByteArray CameraFrameSource::GetCurrentImageWithTimestamp(std::uint32_t* stampMs)
{
    QVariant buffer;
    long size = 0, stamp = 0;
    if (ctl_->GetCurrentImageWithTimestamp(0, &buffer, &size, &stamp) != camctrl::S_OK_ || size <= 0)
        return {};
    if (stampMs)
        *stampMs = static_cast<std::uint32_t>(stamp);
    return buffer.toByteArray();
}

QByteArray CameraFrameSource::GetCurrentImage()
{
    QVariant buffer;
    long size = 0;
    if (ctl_->GetCurrentImage(0, &buffer, &size) != camctrl::S_OK_ || size <= 0)
        return {};
    return buffer.toByteArray();
}

QByteArray CameraFrameSource::GetCurrentAudio()
{
    QVariant buffer;
    if (ctl_->GetCurrentAudio(&buffer) != camctrl::S_OK_)
        return {};
    return buffer.toByteArray();
}

std::int16_t CameraFrameSource::GetAudioFormat() { return ctl_->GetAudioFormat(); }

void CameraFrameSource::AddFilter(std::int32_t id)
{
    if (id == kNoDecodingFilter) {
        noDecoding_ = true;
    } else if (id == kMotionFilter && noDecoding_) {
        // Motion is measured on decoded pictures: decoding comes back on, and
        // a running stream is connected again so that it gets its decoder.
        noDecoding_ = false;
        ctl_->RemoveFilter(static_cast<short>(kNoDecodingFilter));
        if (playing_)
            ctl_->Play();
    }
    ctl_->AddFilter(static_cast<short>(id));
}

void CameraFrameSource::SetFilterProps(std::int32_t id, const QByteArray& props)
{
    ctl_->SetFilterProps(static_cast<short>(id), QVariant(props));
}

void CameraFrameSource::RemoveFilter(std::int32_t id)
{
    if (id == kNoDecodingFilter)
        noDecoding_ = false;
    ctl_->RemoveFilter(static_cast<short>(id));
}

std::unique_ptr<FrameSource> makeCameraFrameSource(std::int32_t /*camera*/)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<CameraFrameSource>();
}

} // namespace mrv::recording
