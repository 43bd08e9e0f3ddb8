#pragma once
// The publishing service's control from the settings dialog: on OK the
// service is set to start with the system and started, or set to start on
// demand and stopped, and restarted when its port changed. The service tool
// ashwell does the work with the rights it needs; the dialog does not wait
// for it, and a failure the tool reports (its exit code) shows text 2029.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace mrv::client::settings {

class PubService {
public:
    // Starts `file` with `parameters`, not waiting; `failed` runs later when
    // the program ends with a failure (or could not start at all). False
    // when it did not start.
    using Starter = std::function<bool(const QString& file, const QStringList& parameters,
                                       std::function<void()> failed)>;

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
    void run(const QStringList& parameters);

    QString programFolder_;
    QString serviceName_ = QString::fromLatin1(kServiceName);
    Starter starter_;
    std::function<void()> failed_;
};

} // namespace mrv::client::settings
