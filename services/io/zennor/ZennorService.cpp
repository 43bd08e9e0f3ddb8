#include "ZennorService.h"

#include "VZEMBInMonitor.h"

#include "database/C_DBConnection.h"
#include "database/CGlobal.h"

#include "database/SqlConnection.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace mrv::zennor {

ZennorService::ZennorService(std::shared_ptr<brennix::SqlConnection> db, vzemb::ModuleSettings settings,
                             QObject* parent)
    : QObject(parent)
    , db_(std::move(db))
    , settings_(std::move(settings))
    , server_(new QTcpServer(this))
    , dbConn_(std::make_unique<brennix::C_DBConnection>())
{
    dbConn_->setADODBConnection(db_);
    for (const QString& a : QString::fromStdString(settings_.inAllow).split(QRegularExpression(QStringLiteral("[,;\\s]+")),
                                                                             Qt::SkipEmptyParts))
        allow_.append(QHostAddress(a));
    connect(server_, &QTcpServer::newConnection, this, &ZennorService::onNewConnection);
    tmrLoadConfig_.setSingleShot(true);
    connect(&tmrLoadConfig_, &QTimer::timeout, this, [this] {
        LoadConfig();
        tmrLoadConfig_.start(30000);
    });
    tmrTCPAlarm_.setInterval(1000);
    connect(&tmrTCPAlarm_, &QTimer::timeout, this, &ZennorService::TickAlarms);
}

ZennorService::~ZennorService()
{
    monitors_.clear();
    // Lines still coming in are dropped, not taken as they stand.
    for (QTcpSocket* s : connections_) {
        s->disconnect(this);
        s->abort();
    }
    block_.Close();
}

bool ZennorService::Start(std::string* why)
{
    // The camera and device records are read with the column lists of this
    // version of the suite (7.0, revision 63), on the local database.
    brennix::CGlobal::setGlobalVersion(60);
    brennix::CGlobal::setGlobalRevision(0);
    brennix::CGlobal::setGlobalVersion(70);
    brennix::CGlobal::setGlobalRevision(63);
    // Without the block no alarm line would switch an input: a failed start
    // (an object another user made first is never taken).
    std::string blockError;
    if (block_.Create(&blockError) != 0) {
        if (why)
            *why = "the I/O block cannot be made: " + blockError;
        return false;
    }
    tmrTCPAlarm_.start();
    tmrLoadConfig_.start(1000);
    const QHostAddress bind = settings_.inBind.empty() ? QHostAddress(QHostAddress::Any)
                                                       : QHostAddress(QString::fromStdString(settings_.inBind));
    if (server_->listen(bind, settings_.inPort))
        return true;
    if (why)
        *why = "cannot listen for alarm lines on " + (settings_.inBind.empty() ? std::string("*") : settings_.inBind) +
               ":" + std::to_string(settings_.inPort);
    return false;
}

quint16 ZennorService::alarmPort() const { return server_->serverPort(); }

bool ZennorService::allowed(const QHostAddress& peer) const
{
    for (const QHostAddress& a : allow_)
        if (a.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4 | QHostAddress::ConvertLocalHost))
            return true;
    return false;
}

void ZennorService::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Ten connections at most, only from the senders allowed, and only a
        // share of them from any one sender.
        const QHostAddress peer = socket->peerAddress();
        const auto fromPeer = std::count_if(connections_.begin(), connections_.end(), [&](QTcpSocket* s) {
            return s->peerAddress().isEqual(peer, QHostAddress::ConvertV4MappedToIPv4);
        });
        if (connections_.size() >= kConnections || fromPeer >= settings_.inMaxPerSource || !allowed(peer)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.append(socket);
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [this, socket] { finishLine(socket); });
        timer->start(settings_.inLineMs);
        auto onData = [this, socket] {
            const QByteArray& pending = socket->peek(kMaxLine + 1);
            if (pending.contains('\n') || pending.size() >= kMaxLine)
                finishLine(socket);
        };
        connect(socket, &QTcpSocket::readyRead, this, onData);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finishLine(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { finishLine(socket); });
    }
}

// A line ends at its LF, at the close of the connection, after the line time
// (2 s unless set) or at 1024 bytes, whichever comes first; one connection
// carries one line.
void ZennorService::finishLine(QTcpSocket* socket)
{
    if (!connections_.removeOne(socket))
        return;
    QByteArray line = socket->read(kMaxLine);
    const qsizetype lf = line.indexOf('\n');
    if (lf >= 0)
        line.truncate(lf);
    line.replace("\r", "");
    HandleAlarmText(QString::fromLatin1(line));
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ZennorService::HandleAlarmText(const QString& text)
{
    if (!db_ || !db_->isOpen())
        return;
    QSqlQuery q(db_->database());
    q.prepare(QStringLiteral("select id from vzembin where id>=0 and devid=-1 and camid=-1 and intype=1 and params=? "
                             "order by id"));
    q.addBindValue(text);
    if (!q.exec() || !q.next())
        return;
    const int id = q.value(0).toInt();
    for (TCPAlarmEntry& e : alarms_)
        if (e.id == id) {
            if (!e.active) {
                e.active = true;
                WriteInput(id, 1);
            }
            e.count = kHoldTicks;
            return;
        }
    alarms_.push_back({id, kHoldTicks, true});
    WriteInput(id, 1);
}

void ZennorService::TickAlarms()
{
    for (TCPAlarmEntry& e : alarms_) {
        if (!e.active)
            continue;
        if (e.count > 0) {
            --e.count;
        } else if (WriteInput(e.id, 0)) {
            e.active = false;
        }
    }
}

bool ZennorService::WriteInput(int id, int state) { return block_.SetInput(id, state) == 0; }

bool ZennorService::LoadConfig()
{
    // A failed check keeps no signature, so the next one loads again.
    const QString previous = std::exchange(signature_, QString());
    if (!db_ || !db_->isOpen())
        return false;
    QSqlQuery q(db_->database());
    if (!q.exec(QStringLiteral("select id,name,camid,devid,intype,innum,params from vzembin where id>=0 order by id asc")))
        return false;
    std::vector<VirtualInputRow> rows;
    QStringList parts;
    while (q.next()) {
        VirtualInputRow r{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                          q.value(4).toInt(), q.value(5).toInt(), q.value(6).toString()};
        QStringList cols;
        for (int i = 0; i < 7; ++i)
            cols << q.value(i).toString();
        parts << cols.join(QStringLiteral("##"));
        rows.push_back(std::move(r));
    }
    if (q.lastError().isValid())
        return false;
    const QString signature = parts.join(QStringLiteral("||"));
    const bool same = signature == previous;
    signature_ = signature;
    if (same)
        return true;
    // Every monitor is built anew for the rows watched through a camera's
    // or device's events.
    monitors_.clear();
    monitored_.clear();
    for (VirtualInputRow& r : rows) {
        if (r.camid == -1 && r.devid == -1)
            continue;
        auto monitor = std::make_unique<VZEMBInMonitor>(dbConn_.get());
        monitor->InputChanged = [this](int id, int state) { WriteInput(id, state); };
        if (r.camid != -1)
            monitor->SetInputInfo(r.id, 0, r.camid, r.intype, r.innum);
        else
            monitor->SetInputInfo(r.id, 1, r.devid, r.intype, r.innum);
        monitor->StartMon();
        monitors_.push_back(std::move(monitor));
        monitored_.push_back(std::move(r));
    }
    return true;
}

namespace {

constexpr const char* kServiceName = "zennor";

} // namespace

int runZennor(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using platform::ServiceHost;
    const ServiceHost::Action action = ServiceHost::parseItems(argc, argv);
    if (action == ServiceHost::Action::Install) {
        platform::ServiceDescription d;
        d.name = kServiceName;
        d.displayName = "Caldrix Virtual ZEMB Input Service";
        d.args = {"-DEBUG"};
        d.restartOnFailure = true;
        std::string error;
        if (!platform::ServiceHost::install(d, &error)) {
            std::fprintf(stderr, "zennor: cannot install the service: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (action == ServiceHost::Action::Uninstall) {
        platform::ServiceControl::stop(kServiceName);
        return platform::ServiceHost::uninstall(kServiceName) ? 0 : 1;
    }
    auto db = std::make_shared<brennix::SqlConnection>();
    QString error;
    const QString file = brennix::SqlConnection::registerDefaultFile(&error);
    if (file.isEmpty() || !db->open(file, &error)) {
        std::fprintf(stderr, "zennor: cannot open the database %s: %s\n", qUtf8Printable(file), qUtf8Printable(error));
        return 1;
    }
    platform::ServiceHost::installStopHandlers(
        [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
    int code = 0;
    {
        const vzemb::ModuleSettings settings = vzemb::ModuleSettings::read();
        ZennorService service(db, settings);
        if (std::string why; !service.Start(&why)) {
            // Deaf to every alarm line, or switching no input: a failed
            // start, which the unit restarts.
            std::fprintf(stderr, "zennor: %s\n", why.c_str());
            return 1;
        }
        platform::ServiceHost::writePidFile(kServiceName);
        code = platform::ServiceHost::stopRequested() ? 0 : app.exec();
    }
    platform::ServiceHost::removePidFile(kServiceName);
    return code;
}

} // namespace mrv::zennor
