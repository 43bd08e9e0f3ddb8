// Fuzz entry of the device alarm server: what a device sends on its
// connection to the alarm port, read by the running server on its event
// loop, with one camera of this machine's address in the database.
#include "AlarmServer.h"
#include "ServiceEnv.h"
#include "mdl_Alarm.h"

#include "database/SharedDatabase.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using namespace mrv::corrimar;

struct Service {
    QString root;
    ServiceEnv env;
    std::unique_ptr<mdl_Alarm> traces;
    std::unique_ptr<AlarmServer> server;
    quint16 port = 0;

    Service()
    {
        static int argc = 1;
        static char name[] = "corrimar_fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        const char* tmp = std::getenv("TMPDIR");
        root = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/mrv-fuzz-corrimar-%1").arg(::getpid());
        QDir().mkpath(root + QStringLiteral("/registry"));
        QDir().mkpath(root + QStringLiteral("/rec"));
        ::setenv("MORVANE_HOME", root.toLocal8Bit().constData(), 1);
        const QString file = root + QStringLiteral("/shared.db");
        mrv::brennix::SharedDatabase::create(file, nullptr);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(file);
        db.open();
        // The camera 00:40:8c:12:34:56 at this machine's address, recording
        // alarms on sensor inputs.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into ref (cod, refid, nm, brnd, mdl, ip, port, num, pth, al, audio, whenexpired) "
                                 "values (7, ?, 'Gate', 'AXIS', 'M1', '127.0.0.1', 80, 0, ?, 0, 0, -1)"));
        const unsigned char mac[6] = {0x00, 0x40, 0x8c, 0x12, 0x34, 0x56};
        q.addBindValue(AlarmServer::CodeMac(mac));
        q.addBindValue(root + QStringLiteral("/rec"));
        q.exec();
        q.exec(QStringLiteral("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) "
                              "values (7, 0, 5, 1, 50, 0, 0, 0)"));
        env.dbConnection = QStringLiteral("fuzz");
        env.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30)); };
        traces = std::make_unique<mdl_Alarm>(env);
        traces->StartAlarm();
        AlarmServer::Options o;
        o.bindAddress = QHostAddress(QHostAddress::LocalHost);
        o.port = 0;
        o.unservedPort = 0;
        o.idleTimeoutMs = 2000;
        server = std::make_unique<AlarmServer>(env, *traces, o);
        server->setStartAlarmProcess([](const ProcessList::AlarmStart&) {});
        server->StartServer();
        QElapsedTimer t;
        t.start();
        while (!server->isListening() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        port = server->serverPort();
    }
    ~Service()
    {
        server.reset();
        traces.reset();
        QDir(root).removeRecursively();
    }
};

Service& service()
{
    static Service s;
    return s;
}

// The whole input is what the device sends before it closes its side.
int fuzzAlarmMessage(const std::uint8_t* data, std::size_t size)
{
    Service& s = service();
    if (!s.port)
        return 0;
    QTcpSocket device;
    device.connectToHost(QHostAddress(QHostAddress::LocalHost), s.port);
    if (!device.waitForConnected(5000))
        return 0;
    device.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    device.flush();
    device.waitForBytesWritten(1000);
    device.disconnectFromHost();
    // Until the server has let the connection go (it ends a connection once
    // its message is handled, or when its sender leaves).
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (device.state() != QAbstractSocket::UnconnectedState)
            device.waitForDisconnected(1);
    } while (s.server->openConnections() > 0 && t.elapsed() < 5000);
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(AlarmMessage, fuzzAlarmMessage);
