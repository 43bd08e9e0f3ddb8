#pragma once
// The camera event listener: keeps the virtual inputs of table vzembin
// (checked every 30 s, rebuilt when their rows change) and switches inputs
// on for the text alarm lines that outside systems send: a line equal to an
// input's alarm text (without case) switches it on, and the input goes off
// again ten to eleven seconds after the last such line. A line ends at the
// settings' line time however slowly its bytes come, and one sender holds at
// most inMaxPerSource of the ten connections, so that it cannot keep the
// port shut to the others.
#include "mrv/vzemb/ModuleSettings.h"
#include "mrv/vzemb/SharedBlock.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace mrv::brennix {
class C_DBConnection;
class SqlConnection;
} // namespace mrv::brennix

namespace mrv::zennor {

class VZEMBInMonitor;

struct TCPAlarmEntry {
    int id = 0;
    int count = 0;
    bool active = false;
};

// One configured row of vzembin as the listener sees it.
struct VirtualInputRow {
    int id = 0;
    QString name;
    int camid = -1, devid = -1, intype = 0, innum = 0;
    QString params;
};

class ZennorService : public QObject {
public:
    static constexpr int kConnections = 10;
    static constexpr int kMaxLine = 1024;
    static constexpr int kHoldTicks = 10;

    ZennorService(std::shared_ptr<brennix::SqlConnection> db, vzemb::ModuleSettings settings,
                  QObject* parent = nullptr);
    ~ZennorService() override;

    // Opens the shared block and listens for alarm lines; false with *why
    // when the block cannot be made (another user made it first) or the
    // port cannot be bound. The first configuration check runs 1 s later.
    bool Start(std::string* why = nullptr);
    quint16 alarmPort() const;
    // Alarm-line connections being read.
    int openConnections() const { return static_cast<int>(connections_.size()); }

    // Reads the virtual inputs; false (and no signature kept, so the next
    // check tries again) when the query fails. Rebuilds the monitored rows
    // when the configuration changed.
    bool LoadConfig();
    const QString& signature() const { return signature_; }
    const std::vector<VirtualInputRow>& monitoredRows() const { return monitored_; }

    // An alarm line's text (CR and LF removed): switches its input on.
    void HandleAlarmText(const QString& text);
    // One tick of the alarm-line hold (every second).
    void TickAlarms();
    // Writes `state` into input byte `id`; false when out of range or the
    // block's mutex stays taken.
    bool WriteInput(int id, int state);

private:
    void onNewConnection();
    void finishLine(QTcpSocket* socket);
    bool allowed(const QHostAddress& peer) const;

    std::shared_ptr<brennix::SqlConnection> db_;
    vzemb::ModuleSettings settings_;
    vzemb::SharedBlock block_;
    QTcpServer* server_;
    QList<QTcpSocket*> connections_;
    QList<QHostAddress> allow_;
    QTimer tmrLoadConfig_;
    QTimer tmrTCPAlarm_;
    QString signature_;
    std::vector<VirtualInputRow> monitored_;
    std::unique_ptr<brennix::C_DBConnection> dbConn_;
    std::vector<std::unique_ptr<VZEMBInMonitor>> monitors_;
    std::vector<TCPAlarmEntry> alarms_;
};

// The program: "-DEBUG" (or nothing) runs in the foreground until SIGTERM,
// "-INSTALL" / "-UNINSTALL" write or remove the unit.
int runZennor(int argc, char** argv);

} // namespace mrv::zennor
