// Run: build-bench/bin/procs_bench [--rounds N]
// The recording service's process list (frmprocs) asks the service over its
// local channel off the user-interface thread. This measures what a person
// would notice when the service stops while the list is shown: the longest
// pause between the ticks of a 1 ms timer on the user-interface thread,
// from the service's stop until the list is empty and two more seconds of
// its polling of the absent service have passed. Beside it, the same loop
// and the same stop of the same service without the list: the pauses the
// machine and Qt give anyway. An installation like the demo's (the demo
// camera recorded by a continuous program) is made in a temporary folder;
// each round starts the service, waits for its recording, then stops it.
// Goal: at most 50 ms with the list.
#include "mrvscheduler/frmprocs.h"
#include "mrvscheduler/main_mdl.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <mrv/test/TestPaths.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <signal.h>

namespace {

QString program(const char* name) { return QString(mrv::test::program(name)); }

// A port free on loopback now.
int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// mrvtool's output, or an empty text after a message.
QString tool(const QStringList& args)
{
    QProcess p;
    p.start(program("mrvtool"), args);
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "mrvtool %s: %s\n", qPrintable(args.join(' ')), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString field(const QString& out, const char* name)
{
    return QRegularExpression(QStringLiteral("^%1=(.*)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
        .match(out)
        .captured(1)
        .trimmed();
}

// Runs the event loop until `done` holds (checked every 10 ms) or `ms` pass.
bool spin(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || t.elapsed() > ms)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    return done();
}

bool recording()
{
    return tool({"svc", "procs"}).contains(QStringLiteral("state=1"));
}

// One round: the longest pause of the event loop, in ms; -1 on a failure.
double round(bool withList)
{
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.start(program("corrimar"), {QStringLiteral("-DEBUG")});
    if (!service.waitForStarted(30000)) {
        std::fprintf(stderr, "corrimar did not start\n");
        return -1;
    }
    QElapsedTimer wait;
    wait.start();
    while (!recording()) {
        if (wait.elapsed() > 120000 || service.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "corrimar did not record the camera\n");
            return -1;
        }
        spin([] { return false; }, 200);
    }
    std::unique_ptr<mrv::scheduler::frmprocs> list;
    if (withList) {
        list = std::make_unique<mrv::scheduler::frmprocs>();
        list->resize(800, 300);
        list->show();
        if (!spin([&] { return list->Lvw->topLevelItemCount() > 0; }, 60000)) {
            std::fprintf(stderr, "the list did not show the recording\n");
            return -1;
        }
    }
    qint64 longest = 0;
    QElapsedTimer gap;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    gap.start();
    beat.start(1);
    ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
    const bool ended = spin([&] { return service.state() == QProcess::NotRunning; }, 60000);
    const bool emptied = !withList || spin([&] { return list->Lvw->topLevelItemCount() == 0; }, 60000);
    spin([] { return false; }, 2000);
    beat.stop();
    if (!ended || !emptied) {
        std::fprintf(stderr, "%s\n", ended ? "the list kept its rows" : "corrimar did not end");
        service.kill();
        service.waitForFinished(10000);
        return -1;
    }
    return static_cast<double>(longest);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);

    tool({"init"});
    const QString db = field(tool({"db", "init"}), "file");
    if (db.isEmpty())
        return 1;
    tool({"user", "login", "--db", db, "off"});
    // The service's device alarm ports on free ones, so that the bench takes
    // no default port from a service that runs beside it.
    tool({"db", "exec", "--db", db,
          QStringLiteral("insert into prms (nm, val) values ('ALMPORT', '%1')").arg(freePort())});
    tool({"db", "exec", "--db", db, "insert into prms (nm, val) values ('ALMPANPORT', '0')"});
    QProcess camera;
    camera.start(QStringLiteral("/usr/bin/python3"), {QString(mrv::test::source("scripts/demo/axis_camera.py"))});
    QString port;
    spin(
        [&] {
            camera.waitForReadyRead(50);
            port = field(QString::fromUtf8(camera.peek(4096)), "PORT");
            return !port.isEmpty() || camera.state() == QProcess::NotRunning;
        },
        120000);
    if (port.isEmpty()) {
        std::fprintf(stderr, "the demo camera did not start\n");
        return 1;
    }
    const QString rec = home.filePath(QStringLiteral("recordings"));
    // 1 % of the recordings' unit (its mount point) kept free instead of 10 %,
    // so that on a fuller disk the retention leaves the bench's recording.
    QDir().mkpath(rec);
    const QString unit = QStorageInfo(rec).rootPath();
    if (!unit.contains(QLatin1Char('\'')))
        tool({"db", "exec", "--db", db,
              QStringLiteral("insert or replace into prms (nm, val) values ('F%1', '1')").arg(unit)});
    const QString code = field(tool({"cam", "add", "--db", db, "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera",
                                     "--ip", "127.0.0.1", "--port", port, "--name", "Demo camera"}),
                               "code");
    if (code.isEmpty())
        return 1;
    tool({"db", "exec", "--db", db,
          QStringLiteral("update ref set rtspport = %1, pth = '%2' where cod = %3").arg(port, rec, code)});
    tool({"db", "exec", "--db", db,
          QStringLiteral("update cxprofiles set stream = 5, fs = 25 where camid = %1 and id = 0").arg(code)});
    tool({"prog", "add", "--db", db, "--cam", code, "--folder", rec, "--always", "--mode", "continuous"});

    QString error;
    if (!mrv::scheduler::main_mdl::Db().ADODBConnection()->open(db, &error)) {
        std::fprintf(stderr, "the database does not open: %s\n", qPrintable(error));
        return 1;
    }
    mrv::brennix::CGlobal::setGlobalVersion(70);

    std::vector<double> bare, listed;
    for (int r = 0; r < rounds; ++r) {
        const double b = round(false);
        const double l = round(true);
        if (b < 0 || l < 0)
            return 1;
        bare.push_back(b);
        listed.push_back(l);
        std::printf("round %d: longest pause %g ms without the list, %g ms with it\n", r + 1, b, l);
    }
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    const auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("bare event loop beside the stopping service: median %g ms, worst %g ms\n", middle(bare), worst(bare));
    std::printf("with the process list:                        median %g ms, worst %g ms\n", middle(listed),
                worst(listed));
    std::printf("ratio (list / bare) of the medians: %.2f; goal: at most 50 ms with the list: %s\n",
                middle(bare) > 0 ? middle(listed) / middle(bare) : 0.0, worst(listed) <= 50 ? "met" : "missed");
    camera.terminate();
    camera.waitForFinished(10000);
    return 0;
}
