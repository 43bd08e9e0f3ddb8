#include "frmContainer.h"

#include "SmsSettings.h"
#include "modMain.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"

#include "mrv/platform/InstallationFolder.h"

#include <QVariant>

namespace mrv::quarrendon {

frmContainer::frmContainer(messaging::SmsLog& log, VpnSettings settings, std::unique_ptr<Dialer> dialer,
                           QObject* parent)
    : QObject(parent)
    , log_(log)
    , settings_(std::move(settings))
    , ras_(std::move(dialer))
{
    connect(&tmrStart, &QTimer::timeout, this, &frmContainer::tmrStart_Timer);
}

frmContainer::~frmContainer() { Unload(); }

void frmContainer::Start()
{
    tmrStart.setInterval(0);
    tmrStart.start();
}

void frmContainer::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    tmrStart.stop();
    ras_.HangUp(ras_.FindConnection(QString::fromLatin1(kEntry)));
    log(QStringLiteral("End"));
    log_.CloseLog();
}

void frmContainer::log(const QString& text) { log_.WriteLog(0, text, 0); }

QString frmContainer::request(falloway::CCamQuery& query, const QString& url)
{
    QVariant answer;
    query.OpenURL(url, falloway::RTPE_STRING, &answer);
    return answer.toString();
}

void frmContainer::tmrStart_Timer()
{
    falloway::CCamQuery query;
    query.setBrand(falloway::CB_NONE);
    tmrStart.setInterval(kTickMs);
    if (m_TickCount > MAXNUM) {
        // A platform that stays out of reach is asked again every five
        // minutes, never given up on until the service restarts.
        tmrStart.setInterval(kBackoffMs);
        if (!backedOff_)
            log(QStringLiteral("Slow timer MAXNUM: %1, next ticks every %2 s").arg(MAXNUM).arg(kBackoffMs / 1000));
        backedOff_ = true;
    }
    if (tick(query) == End::Failure && m_TickCount <= MAXNUM)
        ++m_TickCount;
}

frmContainer::End frmContainer::tick(falloway::CCamQuery& query)
{
    if (!m_Prepared && prepare() == End::Failure)
        return End::Failure;
    if (ras_.IsConnected(QString()))
        return registerOverLink(query);
    return lookUpAndDial(query);
}

frmContainer::End frmContainer::prepare()
{
    messaging::SmsSettings db;
    if (db.OpenDB() != 0) {
        log(QStringLiteral("Error in OpenDb"));
        return End::Failure;
    }
    const std::optional<QString> pub = db.GetPrmRow(QStringLiteral("PUB"));
    if (!pub) {
        log(QStringLiteral("Not 'PUB' in prms"));
        db.CloseDB();
        return End::Failure;
    }
    m_PubPassword = *pub;
    log(QStringLiteral("Pub password obtained.."));
    bool ok = false;
    const std::int32_t port = db.GetPrmDef(QStringLiteral("PUBPORT"), QStringLiteral("900")).trimmed().toInt(&ok);
    m_PubPort = ok ? port : 900;
    log(QStringLiteral("Pub Port obtained: %1").arg(m_PubPort));
    m_Prepared = true;
    db.CloseDB();
    return End::Done;
}

frmContainer::End frmContainer::registerOverLink(falloway::CCamQuery& query)
{
    m_TickCount = 0;
    backedOff_ = false;
    tmrStart.setInterval(kTickMs);
    if (m_Registered)
        return End::Done;
    const QString url = RegistrationURL(settings_.platformVPNAddress, m_PlatformURLPort, settings_.systemId, m_PubPassword);
    log(LoggedRegistrationURL(url));
    const QString answer = request(query, url);
    log(QStringLiteral("registermicro.php:   ") + answer);
    if (!answer.contains(QStringLiteral("OK")))
        return End::Done;
    if (m_PreRegistering) {
        m_PreRegistering = false;
        ras_.HangUp(ras_.FindConnection(QString::fromLatin1(kEntry)));
        log(QStringLiteral("HangUp done.."));
        m_PreRegistered = true;
        log(QStringLiteral("m_PreRegistered = true"));
    } else {
        m_Registered = true;
        log(QStringLiteral("m_Registered = true"));
    }
    return End::Done;
}

frmContainer::End frmContainer::lookUpAndDial(falloway::CCamQuery& query)
{
    log(QStringLiteral("Not connected.."));
    m_PlatformURLPort = 0;
    m_Registered = false;

    const QString lookup = PlatformAddressURL(settings_.lookupServiceURL, settings_.systemId);
    log(QStringLiteral("URL: ") + lookup);
    QString answer = request(query, lookup);
    log(QStringLiteral("getplatformaddress.php:   ") + QString(answer).remove(QStringLiteral("\r\n")));
    if (answer.contains(QStringLiteral("ERROR")))
        return End::Failure;
    const QString platformAddress = GetValue(answer, QStringLiteral("PLATFORMADDR")).trimmed();
    if (platformAddress.isEmpty())
        return End::Failure;
    // The address goes into URLs and to the dialer: nothing but host[:port].
    if (!IsHostPort(platformAddress)) {
        log(QStringLiteral("PLATFORMADDR is not host[:port]"));
        return End::Failure;
    }
    if (platformAddress.contains(QLatin1Char(':')))
        m_PlatformURLPort = platformAddress.section(QLatin1Char(':'), 1).toInt();

    const QString serverQuery = ServerAddressURL(platformAddress, settings_.systemId);
    log(QStringLiteral("URL: ") + serverQuery);
    answer = request(query, serverQuery);
    log(QStringLiteral("getserveraddress.php:   ") + answer);
    if (answer.contains(QStringLiteral("UNKNOWN"))) {
        if (m_PreRegistered)
            return End::Failure;
        m_PreRegistering = true;
    }
    QString address = platformAddress;
    if (!m_PreRegistering) {
        address = GetValue(answer, QStringLiteral("SERVERADDR")).trimmed();
        if (address.isEmpty())
            return End::Failure;
        if (!IsHostPort(address)) {
            log(QStringLiteral("SERVERADDR is not host[:port]"));
            return End::Failure;
        }
    }
    address = address.section(QLatin1Char(':'), 0, 0); // the port is not dialled
    log(QStringLiteral("l_addr: %1\tm_PlatformURLPort: %2").arg(address).arg(m_PlatformURLPort));
    const QString phonebook =
        QString::fromStdString((platform::InstallationFolder::root() / kPhonebook).string());
    ras_.Dial(QString::fromLatin1(kEntry), address, settings_.dialUserName, settings_.dialPassword, phonebook);
    log(QStringLiteral("Dial done.."));
    return End::Done;
}

} // namespace mrv::quarrendon
