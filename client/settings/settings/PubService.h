#pragma once
// The publishing service's control from the settings dialog: on OK the
// service is set to start with the system and started, or set to start on
// demand and stopped, and restarted when its port changed. The service tool
// ashwell does the work with the rights it needs; the dialog does not wait
// for it, and a failure the tool reports (its exit code) shows text 2029.
// The tool's runs for one service go one after the other, in the order they
// were asked for, each once the one before has ended: two at once would
// race on the same service (a restart could start the service that the
// other run is stopping), so the outcome would depend on which came first.
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QWidget;

namespace mrv::client::settings {

class PubService {
public:
    // Starts `file` with `parameters`, not waiting; `finished` runs once,
    // later or at once, with the program's exit code when it has ended, or
    // -1 when it did not run. False when it did not start.
    using Starter = std::function<bool(const QString& file, const QStringList& parameters,
                                       std::function<void(int exitCode)> finished)>;

    // The publishing service's name for the service tool.
    static constexpr const char* kServiceName = "u_vssvcpubpro";

    PubService(QString programFolder, Starter starter, std::function<void()> failed);

    // "<service> /setautostart|/setdemandstart /start|/stop".
    void SetPubServiceMode(bool autoStart, bool stop);
    // "<service> /restart".
    void RestartPubService();

    QString toolFile() const;
    // The tool's start through RunElevated's rules, reporting its exit code.
    static Starter elevatedStarter(QWidget* owner);

private:
    // The runs asked for and not started yet. It lives on while a run is
    // under way, also when the dialog that asked for it has closed.
    struct Queue {
        Starter starter;
        std::function<void()> failed;
        std::deque<std::pair<QString, QStringList>> waiting;
        bool running = false;
    };
    static void startNext(const std::shared_ptr<Queue>& queue);
    void run(const QStringList& parameters);

    QString programFolder_;
    QString serviceName_ = QString::fromLatin1(kServiceName);
    std::shared_ptr<Queue> queue_;
};

} // namespace mrv::client::settings
