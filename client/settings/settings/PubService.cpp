/*
 * Runs the service tool for one service at a time through a queue. Each request becomes a tool
 * file with its parameters, waits its turn and is handed to the starter; the exit callback reports
 * a failure and starts the next one. The callbacks share ownership of the queue, so waiting runs
 * go on after the PubService object is gone.
 */
#include "settings/PubService.h"

#include "mrvwindows/RunElevated.h"

#include <QDir>

namespace mrv::client::settings {

PubService::PubService(QString programFolder, Starter starter, std::function<void()> failed)
    : programFolder_(std::move(programFolder)), queue_(std::make_shared<Queue>())
{
    queue_->starter = std::move(starter);
    queue_->failed = std::move(failed);
}

QString PubService::toolFile() const { return QDir(programFolder_).filePath(QStringLiteral("ashwell")); }

void PubService::startNext(const std::shared_ptr<Queue>& queue)
{
    if (queue->running || queue->waiting.empty())
        return;
    // The entry is taken out and the running flag set before the starter is called, because the
    // starter may call back at once and enter this function again.
    auto [file, parameters] = std::move(queue->waiting.front());
    queue->waiting.pop_front();
    queue->running = true;
    // A tool that cannot start or fails shows text 2029; the stored settings
    // stay and the service keeps its state until the next OK.
    queue->starter(file, parameters, [queue](int exitCode) {
        if (exitCode != 0 && queue->failed)
            queue->failed();
        queue->running = false;
        startNext(queue);
    });
}

void PubService::run(const QStringList& parameters)
{
    if (serviceName_.isEmpty() || !queue_->starter)
        return;
    queue_->waiting.emplace_back(toolFile(), QStringList{serviceName_} + parameters);
    startNext(queue_);
}

// For example, autoStart true and stop false queue one run with "/setautostart /start" after the
// service name.
void PubService::SetPubServiceMode(bool autoStart, bool stop)
{
    run({autoStart ? QStringLiteral("/setautostart") : QStringLiteral("/setdemandstart"),
         stop ? QStringLiteral("/stop") : QStringLiteral("/start")});
}

void PubService::RestartPubService() { run({QStringLiteral("/restart")}); }

PubService::Starter PubService::elevatedStarter(QWidget* owner)
{
    return [owner](const QString& file, const QStringList& parameters, std::function<void(int)> finished) {
        return mrv::windows::StartElevated(file, owner, parameters, std::move(finished));
    };
}

} // namespace mrv::client::settings
