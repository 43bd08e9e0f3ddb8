#include "settings/PubService.h"

#include "mrvwindows/RunElevated.h"

#include <QDir>

namespace mrv::client::settings {

PubService::PubService(QString programFolder, Starter starter, std::function<void()> failed)
    : programFolder_(std::move(programFolder)), starter_(std::move(starter)), failed_(std::move(failed))
{
}

QString PubService::toolFile() const { return QDir(programFolder_).filePath(QStringLiteral("ashwell")); }

void PubService::run(const QStringList& parameters)
{
    if (serviceName_.isEmpty() || !starter_)
        return;
    // A tool that cannot start says nothing here: the stored settings stay
    // and the service keeps its state until the next OK.
    starter_(toolFile(), QStringList{serviceName_} + parameters, failed_);
}

void PubService::SetPubServiceMode(bool autoStart, bool stop)
{
    run({autoStart ? QStringLiteral("/setautostart") : QStringLiteral("/setdemandstart"),
         stop ? QStringLiteral("/stop") : QStringLiteral("/start")});
}

void PubService::RestartPubService() { run({QStringLiteral("/restart")}); }

PubService::Starter PubService::elevatedStarter(QWidget* owner)
{
    return [owner](const QString& file, const QStringList& parameters, std::function<void()> failed) {
        return mrv::windows::StartElevated(file, owner, parameters, [failed](int exitCode) {
            if (exitCode != 0 && failed)
                failed();
        });
    };
}

} // namespace mrv::client::settings
