#include "CameraFrameSource.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <vector>

namespace mrv::recording {

namespace {
constexpr std::int32_t kMotionFilter = 7;
constexpr std::int32_t kNoDecodingFilter = 11;
// Frames a source may hold for the owner's thread before its stream waits:
// a few seconds of video, so that only a stalled owner holds the camera back.
constexpr std::size_t kMaxQueuedFrames = 100;
const QEvent::Type kFramesReady = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

// Frames kept as received cross from the cameras' receiving threads to the
// owner's thread in batches: the first queued frame of any source posts one
// event, and that event hands out every frame queued by then, of all
// sources, so that the owner wakes once per burst rather than per frame.
class FrameHub : public QObject {
public:
    static std::shared_ptr<FrameHub> instance()
    {
        static std::weak_ptr<FrameHub> current;
        auto hub = current.lock();
        if (!hub) {
            hub = std::make_shared<FrameHub>();
            current = hub;
        }
        return hub;
    }

    void add(CameraFrameSource* s)
    {
        std::lock_guard g(lock_);
        live_.insert(s);
    }

    void remove(CameraFrameSource* s)
    {
        std::lock_guard g(lock_);
        live_.erase(s);
        ready_.erase(std::remove(ready_.begin(), ready_.end(), s), ready_.end());
    }

    // Any thread: `s` has frames to hand out.
    void ready(CameraFrameSource* s)
    {
        std::lock_guard g(lock_);
        ready_.push_back(s);
        if (!posted_) {
            posted_ = true;
            QCoreApplication::postEvent(this, new QEvent(kFramesReady));
        }
    }

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != kFramesReady)
            return QObject::customEvent(event);
        std::vector<CameraFrameSource*> batch;
        {
            std::lock_guard g(lock_);
            batch.swap(ready_);
            posted_ = false;
        }
        for (CameraFrameSource* s : batch) {
            {
                // A handler may have destroyed a source of the batch.
                std::lock_guard g(lock_);
                if (!live_.count(s))
                    continue;
            }
            s->drain();
        }
    }

private:
    std::mutex lock_;
    std::unordered_set<CameraFrameSource*> live_;
    std::vector<CameraFrameSource*> ready_;
    bool posted_ = false;
};

CameraFrameSource::CameraFrameSource()
    : ctl_(std::make_unique<camctrl::CMorvaneCamCtrl>()), hub_(FrameHub::instance())
{
    using C = camctrl::CMorvaneCamCtrl;
    hub_->add(this);
    // Kept as received: frames go straight from the stream to the queue.
    ctl_->setFrameTap([this](const std::uint8_t* data, int length, long stampMs, int) { take(data, length, stampMs); });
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
    hub_->remove(this);
}

void CameraFrameSource::take(const std::uint8_t* data, int length, long stampMs)
{
    if (length <= 0)
        return;
    Frame frame{QByteArray(reinterpret_cast<const char*>(data), length), static_cast<std::uint32_t>(stampMs),
                std::chrono::steady_clock::now()};
    std::unique_lock g(queueLock_);
    // An owner far behind holds the stream back, as it would without the
    // queue; a Stop ends the wait.
    while (queue_.size() >= kMaxQueuedFrames) {
        if (ctl_->stopRequested())
            return;
        queueSpace_.wait_for(g, std::chrono::milliseconds(10));
    }
    queue_.push_back(std::move(frame));
    if (scheduled_)
        return;
    scheduled_ = true;
    g.unlock();
    hub_->ready(this);
}

void CameraFrameSource::drain()
{
    // A handler that runs the event loop may come here again: the frames
    // queued meanwhile are then taken by the loop below, after the ones
    // before them.
    if (draining_)
        return;
    draining_ = true;
    for (;;) {
        std::deque<Frame> batch;
        unsigned generation = 0;
        {
            std::lock_guard g(queueLock_);
            if (queue_.empty()) {
                scheduled_ = false;
                break;
            }
            batch.swap(queue_);
            generation = generation_;
        }
        queueSpace_.notify_all();
        for (Frame& f : batch) {
            // A handler that stopped the camera ends the batch.
            if (generation != generation_)
                break;
            current_ = std::move(f.bytes);
            currentStamp_ = f.stampMs;
            currentArrival_ = f.arrival;
            queuedMode_ = true;
            if (NewImage)
                NewImage();
        }
    }
    draining_ = false;
}

void CameraFrameSource::dropQueued()
{
    {
        std::lock_guard g(queueLock_);
        queue_.clear();
        ++generation_;
    }
    queueSpace_.notify_all();
    queuedMode_ = false;
    current_.clear();
}

std::size_t CameraFrameSource::queuedFrames()
{
    std::lock_guard g(queueLock_);
    return queue_.size();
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
    // Frames of the previous connection are not handed out after this.
    ctl_->Stop();
    dropQueued();
    ctl_->Play();
}

void CameraFrameSource::Stop()
{
    playing_ = false;
    ctl_->Stop();
    dropQueued();
}

QByteArray CameraFrameSource::GetCurrentImageWithTimestamp(std::uint32_t* stampMs)
{
    if (queuedMode_) {
        if (stampMs && !current_.isEmpty())
            *stampMs = currentStamp_;
        return current_;
    }
    QVariant buffer;
    long size = 0, stamp = 0;
    if (ctl_->GetCurrentImageWithTimestamp(0, &buffer, &size, &stamp) != camctrl::S_OK_ || size <= 0)
        return {};
    if (stampMs)
        *stampMs = static_cast<std::uint32_t>(stamp);
    return buffer.toByteArray();
}

std::chrono::steady_clock::time_point CameraFrameSource::GetCurrentArrival()
{
    // Outside the queue the control's frame is read as it comes.
    return queuedMode_ ? currentArrival_ : std::chrono::steady_clock::now();
}

QByteArray CameraFrameSource::GetCurrentImage()
{
    if (queuedMode_)
        return current_;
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
            Play();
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
