#pragma once
// Requests on a query control that may wait for the answers to those sent
// before them: the step moves, zoom-bar clicks and presets of the live
// viewer and of the positions page.
#include <QObject>
#include <QString>
#include <QStringList>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::client {

// Sends requests on a query control, which gives up the request in flight
// for each new one, and lets a request wait for the answers to those sent
// before it: a continuous zoom's stop sent at once would take its start's
// place, and a quick click on a zoom key would reach the camera as the stop
// alone. Requests sent while one waits queue behind it, each going once the
// one before has been answered. The query answers every request it started,
// in the order they were sent, which is what the counting relies on.
class OrderedQuery : public QObject {
    Q_OBJECT
public:
    explicit OrderedQuery(mrv::falloway::CCamQuery& query, QObject* parent = nullptr);
    // Sent now (the request in flight gives way), or queued while others wait.
    void send(const QString& url);
    // Sent once every request sent before it has been answered.
    void sendAfterAnswers(const QString& url);
    // The request in flight is cancelled and the queued ones dropped.
    void cancel();
    bool waiting() const { return !queue_.isEmpty(); }

private:
    void execute(const QString& url);
    void answered();

    mrv::falloway::CCamQuery& query_;
    quint64 sent_ = 0;
    quint64 answered_ = 0;
    QStringList queue_;
};

} // namespace mrv::client
