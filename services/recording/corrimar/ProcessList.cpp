#include "ProcessList.h"

#include "RecPaths.h"

#include "mrv/platform/NamedEvent.h"

#include <algorithm>
#include <stdexcept>

namespace mrv::corrimar {

using recording::ctrlRecording;

namespace {

void setProcListRefresh()
{
    // Only a process list window creates the event; without one this does
    // nothing.
    if (auto event = platform::NamedEvent::open("Global\\ProcListRefresh"))
        event->set();
}

} // namespace

ProcessList::ProcessList(ServiceEnv env, QObject* parent)
    : QObject(parent), env_(std::move(env)), refreshSignal_(setProcListRefresh)
{
    tmrDeleteProcs_.setSingleShot(true);
    tmrDeleteProcs_.setInterval(1);
    connect(&tmrDeleteProcs_, &QTimer::timeout, this, &ProcessList::DeleteProcs);
    load(0);
}

ProcessList::~ProcessList()
{
    StopAll();
    // Controls go before anything their events could reach.
    for (ctrlRecording* c : procs_)
        left(c);
    procs_.clear();
    elements_.clear();
}

ProcessList::Element& ProcessList::load(int index)
{
    Element& e = elements_[index];
    e.control = std::make_unique<ctrlRecording>(env_.dbConnection);
    ctrlRecording* c = e.control.get();
    c->setLogSink([this](int number, const QString& text, bool error, const QString& tag) {
        env_.log(number, text, error ? 1 : 0, tag);
    });
    connect(c, &ctrlRecording::StateChanged, this, [this, c] { onStateChanged(c); });
    if (setup_)
        setup_(*c);
    return e;
}

void ProcessList::setControlSetup(std::function<void(ctrlRecording&)> setup)
{
    setup_ = std::move(setup);
    if (setup_)
        for (const auto& [index, e] : elements_)
            setup_(*e.control);
}

std::vector<ctrlRecording*> ProcessList::elements() const
{
    std::vector<ctrlRecording*> out;
    out.reserve(elements_.size());
    for (const auto& [index, e] : elements_)
        out.push_back(e.control.get());
    return out;
}

ctrlRecording* ProcessList::element(int index) const
{
    const auto it = elements_.find(index);
    return it == elements_.end() ? nullptr : it->second.control.get();
}

int ProcessList::indexOf(const ctrlRecording* control) const
{
    for (const auto& [index, e] : elements_)
        if (e.control.get() == control)
            return index;
    return -1;
}

ctrlRecording* ProcessList::TakeElement(std::int32_t camera)
{
    int index = 0;
    if (elements_.at(0).control->state() != ctrlRecording::Idle) {
        // The lowest index without a loaded element.
        index = 0;
        for (const auto& [loaded, e] : elements_) {
            if (loaded > index)
                break;
            ++index;
        }
    }
    Element& e = index == 0 ? elements_.at(0) : load(index);
    std::unique_ptr<recording::FrameSource> source = factory_ ? factory_(camera) : nullptr;
    e.control->setFrameSource(source.get());
    e.source = std::move(source);
    return e.control.get();
}

ctrlRecording* ProcessList::procAt(int position) const
{
    return position >= 1 && position <= procs_.size() ? procs_[position - 1] : nullptr;
}

ctrlRecording* ProcessList::findProc(std::int32_t hwnd) const
{
    for (ctrlRecording* c : procs_)
        if (c->hwnd() == hwnd)
            return c;
    return nullptr;
}

ctrlRecording* ProcessList::findProc(std::int32_t prog, std::int32_t camera) const
{
    for (ctrlRecording* c : procs_)
        if (c->prog() == prog && c->Camera() == camera)
            return c;
    return nullptr;
}

bool ProcessList::IsControlInProcs(const QString& hwndText) const
{
    bool ok = false;
    const std::int32_t hwnd = hwndText.toInt(&ok);
    return ok && findProc(hwnd) != nullptr;
}

QDateTime ProcessList::StartTime(const ctrlRecording* control) const
{
    const auto it = live_.find(control);
    return it == live_.end() ? QDateTime() : it->second.start;
}

bool ProcessList::PauseProc(std::int32_t hwnd)
{
    ctrlRecording* c = findProc(hwnd);
    if (!c)
        return false;
    c->Pause();
    return true;
}

bool ProcessList::StopProc(std::int32_t hwnd)
{
    ctrlRecording* c = findProc(hwnd);
    if (!c)
        return false;
    c->StopProc();
    return true;
}

void ProcessList::PauseAll()
{
    const QList<ctrlRecording*> all = procs_;
    for (ctrlRecording* c : all)
        if (procs_.contains(c))
            c->Pause();
}

ctrlRecording* ProcessList::StartAlarmProcess(const AlarmStart& alarm, bool* prolonged)
{
    for (ctrlRecording* c : elements()) {
        if (c->RecordingMode() == 3 && c->CamId() == static_cast<std::int16_t>(alarm.device) &&
            c->SensorID() == alarm.sensor && c->state() == ctrlRecording::Running) {
            c->setRecTime(alarm.seconds);
            c->ResetTimer();
            c->setAlarmid(c->alarmid() + alarm.alarmId + QLatin1Char('@'));
            if (prolonged)
                *prolonged = true;
            return c;
        }
    }
    if (prolonged)
        *prolonged = false;
    ctrlRecording* c = TakeElement(alarm.device);
    c->setRecordingMode(3);
    c->setDoPreAlarm(alarm.preAlarm);
    c->setRecAudio(alarm.sensor == 100);
    c->setRecTime(alarm.seconds);
    c->ResetTimer();
    c->setSensorID(alarm.sensor);
    c->setFreq(alarm.frameRate);
    c->setAlarmid(alarm.alarmId);
    c->StartProc(-1, alarm.device);
    Release(c);
    return c;
}

void ProcessList::Release(ctrlRecording* control)
{
    // A start that failed before the process began (no camera row, for
    // instance) leaves the control failed outside ProcList, where nothing
    // would ever stop it or give its element back.
    if (control && control->state() != ctrlRecording::Idle && !procs_.contains(control))
        control->StopProc();
}

void ProcessList::PassOutputState(const QString& states)
{
    // The state link hands on only changed output lines.
    for (ctrlRecording* c : elements())
        c->SetZEMBState(states);
    lastOutputState_ = states;
}

void ProcessList::StopAll()
{
    // Each stop takes the process out of the list before it returns.
    while (!procs_.isEmpty()) {
        ctrlRecording* c = procs_.first();
        c->StopProc();
        if (!procs_.isEmpty() && procs_.first() == c) {
            procs_.removeFirst(); // a control that did not report its end
            left(c);
        }
    }
    tmrDeleteProcs_.stop();
    DeleteProcs();
}

void ProcessList::DeleteProcs()
{
    tmrDeleteProcs_.stop();
    for (auto it = elements_.begin(); it != elements_.end();) {
        if (it->first > 0 && it->second.control->state() == ctrlRecording::Idle && !procs_.contains(it->second.control.get()))
            it = elements_.erase(it);
        else
            ++it;
    }
}

void ProcessList::onStateChanged(ctrlRecording* control)
{
    if (refreshSignal_)
        refreshSignal_();
    const std::uint8_t state = control->state();
    if (state == ctrlRecording::Idle) {
        const qsizetype at = procs_.indexOf(control);
        if (at < 0) {
            // A control whose start failed before it became a process: it
            // is only given back.
            tmrDeleteProcs_.start();
            return;
        }
        procs_.removeAt(at);
        left(control);
        tmrDeleteProcs_.start();
        emit procListChanged();
        return;
    }
    if (state == ctrlRecording::Starting && !procs_.contains(control)) {
        procs_.append(control);
        entered(control);
        emit procListChanged();
    }
}

void ProcessList::entered(ctrlRecording* control)
{
    Live& l = live_[control];
    l.start = env_.current();
    l.folder.clear();
    const QString folder = control->FilePath();
    if (folder.isEmpty())
        return;
    try {
        recording::AddRecPath(folder);
        l.folder = folder;
        bool share = false;
        recording::RecPaths::UnitOf(folder, &l.unit, &share);
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("AddRecPath ") + folder + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    }
}

double ProcessList::BytesPerSecondOn(const QString& unit) const
{
    double rate = 0;
    for (const auto& [control, live] : live_)
        if (!live.unit.isEmpty() && live.unit == unit)
            rate += control->bytesPerSecond();
    return rate;
}

bool ProcessList::CutOldestOn(const QString& unit, double minBytes)
{
    std::vector<ctrlRecording*> open;
    for (const auto& [control, live] : live_)
        if (!live.unit.isEmpty() && live.unit == unit && control->openRecordingStart() > 0 &&
            static_cast<double>(control->openRecordingBytes()) >= minBytes)
            open.push_back(const_cast<ctrlRecording*>(control));
    std::sort(open.begin(), open.end(),
              [](const ctrlRecording* a, const ctrlRecording* b) { return a->openRecordingStart() < b->openRecordingStart(); });
    for (ctrlRecording* c : open)
        if (c->CutAtNextKeyFrame())
            return true;
    return false;
}

void ProcessList::left(ctrlRecording* control)
{
    const auto it = live_.find(control);
    if (it == live_.end())
        return;
    if (!it->second.folder.isEmpty())
        recording::RemoveRecPath(it->second.folder);
    live_.erase(it);
}

} // namespace mrv::corrimar
