// Command 11: remote programs ask for one of the recording service's refresh
// events ("Global\RefreshTableEvent" after a schedule change,
// "Global\RefreshMovDet#<camera>" after a camera's motion settings changed).
// Names wait in a queue of ten slots and are signalled on a one-second tick.
// Only the recording service's own events are accepted, with a decimal
// camera code as the only parameter; anything else is dropped with a log
// line. A name that finds the queue full is answered -1 so that the client
// learns it was lost.
//
// A motion refresh first tells the recording service the camera (command 5
// over its local channel "alm_pipe") and then sets the refresh event, so
// that the service knows the camera when it sees the event.
#include "Commands.h"
#include "ServiceContext.h"

#include "almpipe/AlmPipe.h"
#include "channel/modCodec.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/TestSeam.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>

namespace mrv::lindqvar {
namespace {

using mrv::brennix::modCodec::Encode;

using mrv::almpipe::kRefreshMovDetEvent;
// The events command 11 may signal: the recording service's refresh events.
constexpr std::array<const char*, 2> kSuiteEvents{mrv::almpipe::kRefreshTableEvent, kRefreshMovDetEvent};
constexpr int kQueueSlots = 10;
constexpr int kEventTickMs = 1000;

// The queue is emptied one tick after its first name. MORVANE_EVENT_TICK_MS
// lengthens the tick for tests that must fill the queue before it empties.
int eventTickMs()
{
    bool ok = false;
    const int ms = QString::fromStdString(mrv::platform::testSeam("MORVANE_EVENT_TICK_MS").value_or("")).toInt(&ok);
    return ok && ms > 0 ? ms : kEventTickMs;
}

struct QueueItem {
    QString eventName;              // as the suite spells it
    std::optional<std::int32_t> camera; // the parameter after "#"
};

std::array<std::optional<QueueItem>, kQueueSlots> g_eventQueue;
QPointer<QTimer> g_tmrEvent;

// The item of a payload, or nullopt when it names no event of the suite or
// its parameter is not a camera code.
std::optional<QueueItem> parseItem(const QString& text)
{
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const QString name = hash < 0 ? text : text.left(hash);
    QueueItem item;
    for (const char* event : kSuiteEvents)
        if (name.compare(QLatin1String(event), Qt::CaseInsensitive) == 0)
            item.eventName = QLatin1String(event);
    if (item.eventName.isEmpty())
        return std::nullopt;
    if (hash >= 0) {
        bool ok = false;
        const QString parameter = text.mid(hash + 1);
        const std::int32_t camera = parameter.toInt(&ok);
        if (!ok || parameter.trimmed() != parameter)
            return std::nullopt;
        item.camera = camera;
    }
    return item;
}

void tmrEventTimer(ServiceContext& context)
{
    g_tmrEvent->stop();
    for (auto& slot : g_eventQueue) {
        if (!slot)
            continue;
        const QueueItem item = *slot;
        slot.reset();
        if (item.camera && item.eventName == QLatin1String(kRefreshMovDetEvent)) {
            std::string error;
            if (mrv::almpipe::requestMotionRefresh(*item.camera, &error) == mrv::almpipe::MotionRefresh::Failed)
                context.log().LogError(0, QStringLiteral("Error SendParamToCorrimar %1").arg(QString::fromStdString(error)));
            continue;
        }
        auto event = mrv::platform::NamedEvent::open(item.eventName.toStdString());
        if (event) // else the recording service is not running
            event->set();
    }
}

void handleQueueEvent(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto payload = payloadText(request);
    if (!payload)
        return;
    const QString& text = *payload;
    const auto item = parseItem(text);
    std::int16_t result = 0;
    if (!item) {
        context.log().LogError(1049, QStringLiteral("Command11: not an event of the suite: %1").arg(text.left(80)));
    } else {
        auto free = std::find_if(g_eventQueue.begin(), g_eventQueue.end(), [](const auto& s) { return !s; });
        if (free == g_eventQueue.end())
            result = -1; // queue full: the name is lost
        else
            *free = *item;
        if (!g_tmrEvent) {
            g_tmrEvent = new QTimer(QCoreApplication::instance());
            g_tmrEvent->setInterval(eventTickMs());
            QObject::connect(g_tmrEvent, &QTimer::timeout, [&context] { tmrEventTimer(context); });
        }
        if (!g_tmrEvent->isActive())
            g_tmrEvent->start();
    }
    reply.data = Encode(int16Bytes(result));
}

const CommandRegistrar eventCommands{{
    {11, FileMark::Clear, &handleQueueEvent},
}};

} // namespace
} // namespace mrv::lindqvar
