// mrvtool sup: the supervision record files of the installation and a look
// at a supervision service's channel.
#include "Command.h"

#include "C_Supfile.h"
#include "SupClientCtrl.h"
#include "mdl_log.h"

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QTimer>

#include <iostream>

namespace mrv::tool {
namespace {

using mrv::supervision::C_Supfile;

// One item appended as a health monitor appends it: under the day's lock.
int supWrite(Args& args)
{
    bool missing = false;
    const auto count = takeOption(args, "count", &missing);
    int n = 1;
    if (missing || args.size() != 1 || !optionInt(count, 1, 1000000, n))
        return usage("sup");
    for (int i = 0; i < n; ++i) {
        C_Supfile file;
        if (file.LockFile() != 0)
            return fail("the day's record lock stayed taken for 10 s");
        const int rc = file.WriteFile(QString::fromStdString(args[0]));
        file.UnLockFile();
        if (rc != 0)
            return fail("item not written (it needs Procid#msgType#MsgCode#desc#MsgInfo with byte fields 0 to 255, "
                        "and room in the day's files): " + file.itemFilePath().toStdString());
        print("entry", file.SvcItm().section(QLatin1Char('#'), 0, 0).toStdString());
    }
    return 0;
}

// One report as a health monitor makes it: the line in the monitors' daily
// log, the item and (unless --notice 0) the notice to the supervision
// service.
int supReport(Args& args)
{
    bool missing = false;
    const auto monitor = takeOption(args, "monitor", &missing);
    const auto severity = takeOption(args, "severity", &missing);
    const auto kind = takeOption(args, "kind", &missing);
    const auto code = takeOption(args, "code", &missing);
    const auto notice = takeOption(args, "notice", &missing);
    int monitorNo = 0, severityNo = 0, kindNo = 0, noticeNo = 1;
    if (missing || args.size() != 1 || !monitor || !severity ||
        !parseInt(*monitor, 0, mrv::monitor::kMonitorCount - 1, monitorNo) || !parseInt(*severity, 0, 255, severityNo) ||
        !optionInt(kind, 0, 255, kindNo) || !optionInt(notice, 0, 1, noticeNo))
        return usage("sup");
    mrv::monitor::MonitorLog log(mrv::monitor::MonitorProgramName(monitorNo), static_cast<quint8>(monitorNo));
    if (log.InitializeLog() != 0)
        return fail("the installation's log folder cannot be made: " + mrv::monitor::SupprocLog::folder().toStdString());
    const qint32 entry = log.Report(QString::fromStdString(args[0]), static_cast<quint8>(severityNo),
                                    code ? QString::fromStdString(*code) : QString(), static_cast<quint8>(kindNo),
                                    static_cast<quint8>(noticeNo));
    if (entry <= 0)
        return fail("no item written: the monitors' log or the day's record files stayed locked for 10 s, or "
                    "cannot be written (see " + mrv::monitor::SupprocLog::folder().toStdString() + ")");
    print("entry", entry);
    return 0;
}

// Every item of a day as the log viewer reads it.
int supDay(Args& args)
{
    bool missing = false;
    const auto dayOpt = takeOption(args, "day", &missing);
    if (missing || !args.empty())
        return usage("sup");
    QString day = C_Supfile::dayName(QDate::currentDate());
    if (dayOpt) {
        day = QString::fromStdString(*dayOpt);
        if (day.size() != 8 || !QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid())
            return fail("--day wants yyyymmdd, as in 20261218");
    }
    C_Supfile file;
    if (file.InitFileToLog(day) != 0)
        return fail("no record files for " + day.toStdString() + " (or their lock stayed taken): " +
                    file.indexFilePath().toStdString());
    int rc = 0;
    if (file.FileEOF()) {
        print("count", 0);
    } else if (file.ReadFileToLog() != 0) {
        rc = fail("the day's index holds no whole entry or a damaged one: " + file.indexFilePath().toStdString());
    } else {
        print("count", file.LogReturnItmSz() + 1);
        for (qint32 i = 0; i <= file.LogReturnItmSz(); ++i)
            print("item", file.ReturnLogItm(i).toStdString());
    }
    file.UnLockFile();
    return rc;
}

// Follows a supervision service as the console does and prints each event
// of the client control as it comes.
int supWatch(Args& args)
{
    bool missing = false;
    const auto host = takeOption(args, "host", &missing);
    const auto port = takeOption(args, "port", &missing);
    const auto login = takeOption(args, "login", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    int portNo = 0, secs = 10;
    if (missing || !args.empty() || !port || !parseInt(*port, 1, 65535, portNo) || !optionInt(seconds, 1, 86400, secs))
        return usage("sup");
    int argc = 1;
    char name[] = "mrvtool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    mrv::supervision::SupClientCtrl client;
    auto line = [](const char* key, const QString& value) {
        print(key, value.toStdString());
        std::cout.flush();
    };
    QObject::connect(&client, &mrv::supervision::SupClientCtrl::ServerConnectionChanged, &app,
                     [&](qint32, quint8 state) { line("connected", QString::number(state)); });
    QObject::connect(&client, &mrv::supervision::SupClientCtrl::NewMessage, &app,
                     [&](qint32, quint8 procid, quint8 type, const QString& desc, const QString& tm,
                         const QString& info) {
                         line("message", QStringLiteral("%1#%2#%3#%4#%5").arg(procid).arg(type).arg(desc, tm, info));
                     });
    QObject::connect(&client, &mrv::supervision::SupClientCtrl::NewServerState, &app,
                     [&](qint32, quint8 procid, quint8 state, quint8 type, const QString& desc, const QString& tm,
                         const QString& info) {
                         line("state", QStringLiteral("%1#%2#%3#%4#%5#%6")
                                           .arg(procid)
                                           .arg(state)
                                           .arg(type)
                                           .arg(desc, tm, info));
                     });
    client.setServerId(0);
    client.setServerHost(host ? QString::fromStdString(*host) : QStringLiteral("127.0.0.1"));
    client.setServerPort(portNo);
    // By default everything: states and messages of every kind and monitor.
    client.setLoginConf(login ? QString::fromStdString(*login) : QStringLiteral("3#1#1#0#1#1#1#1#1#1#1#1#1#1"));
    client.AddServer();
    client.StartSupervision();
    QTimer::singleShot(secs * 1000, &app, &QCoreApplication::quit);
    app.exec();
    client.CloseSupSession();
    return 0;
}

int runSup(Args& args)
{
    if (args.empty())
        return usage("sup");
    const std::string sub = args[0];
    args.erase(args.begin());
    if (sub == "write")
        return supWrite(args);
    if (sub == "day")
        return supDay(args);
    if (sub == "report")
        return supReport(args);
    if (sub == "watch")
        return supWatch(args);
    return usage("sup");
}

Registrar supCmd({"sup",
                  "sup write ITEM [--count N] | sup day [--day yyyymmdd] | "
                  "sup report --monitor N --severity S [--kind K] [--code TEXT] [--notice 0|1] TEXT | "
                  "sup watch [--host H] --port P [--login TEXT] [--seconds S]",
                  "supervision record files: append an item (Procid#msgType#MsgCode#desc#MsgInfo) to today's files "
                  "under the day's lock and print its entry position; list a day's items; report as health monitor "
                  "N (0-5) does (log line, item, notice to the supervision service) and print the item's entry; "
                  "follow a supervision "
                  "service for S seconds (10) and print connected=, message= and state= as they come",
                  runSup});

} // namespace
} // namespace mrv::tool
