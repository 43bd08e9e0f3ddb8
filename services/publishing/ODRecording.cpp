#include "ODRecording.h"

#include "mrv/platform/TestSeam.h"

#include <QtGlobal>

#include <exception>
#include <vector>

namespace mrv::lindqvar {

using recording::ctrlRecording;

namespace {

constexpr int kKeepAliveTicks = 10;
constexpr int kKeepAliveTickMs = 10000;
// The recording mode of on-demand recordings.
constexpr std::int32_t kOnDemandMode = 10;

int keepAliveTickMs()
{
    bool ok = false;
    const int ms = QString::fromStdString(mrv::platform::testSeam("MORVANE_ODREC_TICK_MS").value_or("")).toInt(&ok);
    return ok && ms > 0 ? ms : kKeepAliveTickMs;
}

} // namespace

ODRecording::ODRecording(QString connection, FrameSourceFactory factory, ControlSetup setup)
    : connection_(std::move(connection)), factory_(std::move(factory)), setup_(std::move(setup))
{
    tmrDeleteProcs_.setSingleShot(true);
    tmrDeleteProcs_.setInterval(1);
    QObject::connect(&tmrDeleteProcs_, &QTimer::timeout, [this] { tmrDeleteProcs_Timer(); });
    tmrODRecKeepAlive_.setInterval(keepAliveTickMs());
    QObject::connect(&tmrODRecKeepAlive_, &QTimer::timeout, [this] { tmrODRecKeepAlive_Timer(); });
    tmrODRecKeepAlive_.start();
    load(0);
}

ODRecording::~ODRecording()
{
    StopAll();
    elements_.clear();
}

ODRecording::Element& ODRecording::load(int index)
{
    Element& e = elements_[index];
    e.control = std::make_unique<ctrlRecording>(connection_);
    ctrlRecording* c = e.control.get();
    // Stopped elements go at the next turn of the loop, never inside the
    // control's own event.
    QObject::connect(c, &ctrlRecording::StateChanged, &tmrDeleteProcs_, [this, c] {
        if (c->state() == ctrlRecording::Idle)
            tmrDeleteProcs_.start();
    });
    if (setup_)
        setup_(*c);
    return e;
}

ODRecording::Element& ODRecording::takeElement()
{
    Element& first = elements_.at(0);
    if (first.control->state() == ctrlRecording::Idle)
        return first;
    int index = 0;
    for (const auto& [existing, e] : elements_) {
        if (existing > index)
            break;
        ++index;
    }
    return load(index);
}

std::int32_t ODRecording::StartRecording(std::int32_t p_Cam, std::uint8_t p_Res, std::uint8_t p_FR,
                                         std::uint8_t p_comp, bool p_audio, std::uint8_t p_StreamType,
                                         std::uint8_t p_RecType, const QString& p_Description, const QString& p_path,
                                         const QString& p_IKAudURL, bool p_UseDispatcher)
{
    if (elements_.at(0).control->state() != ctrlRecording::Idle && elements_.size() >= kMaxElements)
        return -1;
    try {
        Element& e = takeElement();
        ctrlRecording& c = *e.control;
        // The camera control of the new recording; the previous one (of an
        // element used again) goes once the control no longer points at it.
        std::unique_ptr<recording::FrameSource> source = factory_ ? factory_(p_Cam) : nullptr;
        c.setFrameSource(source.get());
        e.source = std::move(source);
        e.countdown = kKeepAliveTicks;
        c.setRecordingMode(kOnDemandMode);
        const std::int16_t started = c.StartProc2(p_Cam, p_Res, p_FR, p_comp, p_audio, p_StreamType, p_RecType,
                                                  p_Description, p_path, p_IKAudURL, p_UseDispatcher);
        // A control that failed at once records nothing: the client gets
        // -1, not an id it would keep alive in vain. The element still ends
        // by its countdown.
        if (started != 0 || c.state() == ctrlRecording::Failed)
            return -1;
        return c.RecId();
    } catch (const std::exception&) {
        return -1;
    }
}

void ODRecording::stopElement(Element& e)
{
    e.control->StopProc();
}

std::int32_t ODRecording::StopRecording(std::int32_t p_RecID)
{
    for (auto& [index, e] : elements_) {
        if (e.control->RecId() == p_RecID) {
            // A stopped element keeps its id until it is used again.
            if (e.control->state() != ctrlRecording::Idle)
                stopElement(e);
            e.countdown.reset();
            break;
        }
    }
    return 0;
}

std::int32_t ODRecording::KeepAliveRecording(std::int32_t id)
{
    for (auto& [index, e] : elements_)
        if (e.control->RecId() == id && e.countdown && *e.countdown > 0)
            e.countdown = kKeepAliveTicks;
    return 0;
}

void ODRecording::tmrODRecKeepAlive_Timer()
{
    // The indexes first: a stop may change the array under the walk.
    std::vector<int> indexes;
    for (const auto& [index, e] : elements_)
        indexes.push_back(index);
    for (const int index : indexes) {
        const auto it = elements_.find(index);
        if (it == elements_.end() || !it->second.countdown || *it->second.countdown <= 0)
            continue;
        Element& e = it->second;
        const int left = *e.countdown;
        // The element itself is stopped (not the first one with its id):
        // elements whose start failed all carry the id -1.
        if (left == 1) {
            try {
                stopElement(e);
            } catch (const std::exception&) {
                // The walk goes on with the next element.
            }
        }
        e.countdown = left - 1;
    }
}

void ODRecording::tmrDeleteProcs_Timer()
{
    tmrDeleteProcs_.stop();
    for (auto it = elements_.begin(); it != elements_.end();) {
        if (it->first > 0 && it->second.control->state() == ctrlRecording::Idle)
            it = elements_.erase(it);
        else
            ++it;
    }
}

void ODRecording::StopAll()
{
    tmrODRecKeepAlive_.stop();
    for (auto& [index, e] : elements_) {
        if (e.control->state() != ctrlRecording::Idle) {
            stopElement(e);
            e.countdown.reset();
        }
    }
    tmrDeleteProcs_Timer();
}

ctrlRecording* ODRecording::element(int index) const
{
    const auto it = elements_.find(index);
    return it == elements_.end() ? nullptr : it->second.control.get();
}

std::optional<int> ODRecording::countdown(int index) const
{
    const auto it = elements_.find(index);
    return it == elements_.end() ? std::nullopt : it->second.countdown;
}

} // namespace mrv::lindqvar
