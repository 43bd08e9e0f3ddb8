#include "PublishingService.h"

#include "ChannelServer.h"
#include "CommandLine.h"
#include "ServiceContext.h"

#include "app/C_App.h"
#include "database/CGlobal.h"
#include "database/SqlConnection.h"
#include "records/UserPrivileges.h"
#include "recording/TimeHelpers.h"

#include "Falloway/CCamQuery.h"
#include "mrv/platform/ConnectionAdmission.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/SiteFiles.h"
#include "mrvlang/mdl_ml.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace mrv::lindqvar {
namespace {

using mrv::platform::ServiceControl;
using mrv::platform::ServiceDescription;
using mrv::platform::ServiceHost;

void complain(const QString& text) { std::fprintf(stderr, "lindqvar: %s\n", text.toLocal8Bit().constData()); }

ServiceDescription description()
{
    ServiceDescription desc;
    desc.name = kServiceName;
    desc.displayName = kDisplayName;
    desc.args = {"-DEBUG"};
    desc.dependsOn = {"brastel"}; // the disk monitor
    desc.restartOnFailure = true;
    desc.restartCount = 3;
    desc.restartDelay = std::chrono::milliseconds(10000);
    desc.restartResetPeriod = std::chrono::seconds(60);
    desc.capabilities = {"CAP_NET_BIND_SERVICE"}; // the channel's default port 900
    return desc;
}

int install()
{
    std::string error;
    // Started on request only, unlike the suite's other services.
    if (!ServiceHost::install(description(), &error) || !ServiceControl::setAutoStart(kServiceName, false, &error)) {
        complain(QStringLiteral("cannot install the service: %1").arg(QString::fromStdString(error)));
        return 1;
    }
    return 0;
}

int uninstall()
{
    std::string error;
    if (ServiceControl::query(kServiceName) == ServiceControl::State::Running)
        ServiceControl::stop(kServiceName);
    if (!ServiceHost::uninstall(kServiceName, &error)) {
        complain(QStringLiteral("cannot remove the service: %1").arg(QString::fromStdString(error)));
        return 1;
    }
    return 0;
}

// Listens at once. The disk monitor's first sweep is not waited for: what a
// client asks meanwhile is answered from the rows as they stand, and a
// monitor held up on a drive (or never finishing) must not keep every
// client out.
bool startListening(ServiceContext& context, ChannelServer& server, std::int32_t portOverride)
{
    std::int32_t port = portOverride;
    if (port == 0) {
        bool ok = false;
        port = context.GetPrmDef(QStringLiteral("PUBPORT"), QStringLiteral("900")).trimmed().toInt(&ok);
        if (!ok)
            port = -1;
    }
    // Every IPv4 address unless config.ini names one.
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!context.bindAddress().isEmpty() && !address.setAddress(context.bindAddress())) {
        context.log().LogError(1049, QStringLiteral("StartListening: the bind address %1 of config.ini is no address")
                                         .arg(context.bindAddress()));
        return false;
    }
    using mrv::platform::ConnectionAdmission;
    server.setNetworks(
        ConnectionAdmission::prefixSetting(context.GetPrmDef(QStringLiteral("NETPREFIX4"), QString()).toStdString(), 32,
                                           ChannelServer::Limits{}.ipv4Prefix),
        ConnectionAdmission::prefixSetting(context.GetPrmDef(QStringLiteral("NETPREFIX6"), QString()).toStdString(), 128,
                                           ChannelServer::Limits{}.ipv6Prefix));
    if (port < 1 || port > 65535 || !server.listen(static_cast<quint16>(port), address)) {
        context.log().LogError(1049, QStringLiteral("StartListening: cannot listen on port %1").arg(port));
        return false;
    }
    if (context.bindAddress().isEmpty())
        context.log().WriteLog(0, QStringLiteral("Listening on port %1").arg(server.port()), 0);
    else
        context.log().WriteLog(0, QStringLiteral("Listening on port %1 of %2").arg(server.port()).arg(address.toString()), 0);
    return true;
}

} // namespace

int runPublishingService(QCoreApplication& app, ODRecording::FrameSourceFactory cameras)
{
    ServiceContext context;
    // Log dates and times are those of the time zone configured for the suite.
    context.log().setClock([] {
        const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(mrv::brennix::modTimeZones::ConfiguredZone());
        return QDateTime(now.date(), now.time());
    });
    context.log().OpenLog();
    if (!context.configRefusal().isEmpty())
        context.log().LogError(1049, context.configRefusal());

    QString error;
    const auto line = CommandLine::parse(app.arguments().mid(1), &error);
    if (!line) {
        complain(error);
        return 2;
    }

    // What the engine may take in all, whatever a client's statements ask
    // for: each of them is stopped well before (SqlWorkers).
    mrv::brennix::SqlConnection::limitEngineMemory(1ll << 30);
    const QString dbFile = mrv::brennix::SqlConnection::defaultFile();
    if (!context.openDatabase(dbFile, &error)) {
        complain(QStringLiteral("cannot open the database %1: %2").arg(dbFile, error));
        return 1;
    }
    // The database holds the channel password: it stays readable by the suite only.
    QFile dbPermissions(dbFile);
    const auto others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (dbPermissions.permissions() & others) {
        if (dbPermissions.setPermissions(dbPermissions.permissions() & ~others))
            context.log().WriteLog(0, QStringLiteral("Database %1 made private to the suite").arg(dbFile), 0);
        else
            context.log().LogError(1049, QStringLiteral("Database %1 stays readable by every user: %2")
                                             .arg(dbFile, dbPermissions.errorString()));
    }
    context.SetPrm(QStringLiteral("APPVERSION"),
                   QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    // The relay address of on-demand recordings whose profile streams through the relay.
    const QString dispatcher = context.GetPrmDef(QStringLiteral("DISPATCHER"), QString());
    // Remote tracing of user actions is switched on at every start.
    context.SetPrm(QStringLiteral("TRACEUSRRMT"), QStringLiteral("1"));
    mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(kVersionMajor * 10 + kVersionMinor));
    mrv::brennix::CGlobal::setGlobalRevision(static_cast<std::int16_t>(kVersionRevision));
    // The zone configured for the suite (TIMEZONE, an index of the zone table)
    // sets the clock of command 41 and of both logs; -1 or no number leaves
    // the machine's own zone.
    {
        bool isNumber = false;
        const int zone = context.GetPrmDef(QStringLiteral("TIMEZONE"), QStringLiteral("-1")).trimmed().toInt(&isNumber);
        mrv::brennix::CGlobal::setGlobalUserTZIndex(
            static_cast<std::int16_t>(isNumber && zone >= -1 && zone <= 32767 ? zone : -1));
    }
    mrv::brennix::localUTCSwitch();
    mrv::brennix::localRecTextInFileSwitch();
    mrv::brennix::modUserGranularity::ReadUserGranularity();

    // Log lines take their texts from the active language; without one the
    // service does not start.
    namespace ml = mrv::lang::mdl_ml;
    context.log().setTextSource(&ml::GetText);
    QString languageError;
    if (ml::LoadLanguage(context.db(), &languageError) != 0) {
        context.log().LogError(1049, QStringLiteral("%1 %2").arg(QLatin1String(mrv::lang::kLanguageError),
                                                                 languageError));
        complain(QStringLiteral("%1 %2").arg(QLatin1String(mrv::lang::kLanguageError), languageError));
        ml::FreeLanguage();
        context.closeDatabase();
        context.log().CloseLog();
        return 1;
    }

    if (line->switchWord == QLatin1String("-INSTALL"))
        return install();
    if (line->switchWord == QLatin1String("-UNINSTALL"))
        return uninstall();

    std::string pidError;
    if (!ServiceHost::writePidFile(kServiceName, &pidError)) {
        complain(QString::fromStdString(pidError));
        return 1;
    }
    ServiceHost::installStopHandlers([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
    // The hidden parts of files that clients were writing when the service
    // was killed (kill -9, a power cut) go now; a part that a writer still
    // fills stays. Beside the listener: the data folders may be large, or
    // on a share.
    std::thread leftovers([folders = context.pathGuard().roots()] {
        for (const QString& folder : folders)
            mrv::platform::removeLeftoverParts(QFile::encodeName(folder).toStdString(), {}, ".part", true);
    });

    // On-demand recordings run on recording controls of their own, which
    // write their lines into the service's log.
    ODRecording onDemand(
        context.db().ADODBConnection()->database().connectionName(), std::move(cameras),
        [&context, dispatcher](mrv::recording::ctrlRecording& control) {
            control.setLogSink([&context](int number, const QString& text, bool error, const QString&) {
                if (error)
                    context.log().LogError(number, text);
                else
                    context.log().WriteLog(number, text, 0);
            });
            control.setTextSource([](int number) { return mrv::lang::mdl_ml::GetText(number); });
            control.setDispatcher(dispatcher);
        });
    context.setOnDemand(&onDemand);

    ChannelServer server(context);
    QTimer::singleShot(0, &app, [&] {
        {
            // The camera query control is made once before listening, with no
            // brand, as the commands that query cameras expect it ready.
            mrv::falloway::CCamQuery query;
            query.setBrand(0);
        }
        startListening(context, server, line->port);
    });
    const int code = ServiceHost::stopRequested() ? 0 : app.exec();

    server.closeAll();
    // Every recording still running ends with its frames, end time and row.
    onDemand.StopAll();
    context.setOnDemand(nullptr);
    context.files().closeAll();
    leftovers.join();
    mrv::lang::mdl_ml::FreeLanguage();
    context.closeDatabase();
    context.log().CloseLog();
    ServiceHost::removePidFile(kServiceName);
    return code;
}

} // namespace mrv::lindqvar
