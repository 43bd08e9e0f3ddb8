#include "modMain.h"

#include "mrv/url/Url.h"

#include <QRegularExpression>

namespace mrv::quarrendon {
namespace {

const QString kPasswordField = QStringLiteral("&pubpasswd=");

QString encoded(const QString& value) { return QString::fromStdString(url::encode(value.toStdString())); }

} // namespace

QString GetValue(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (key.isEmpty() || at < 0)
        return {};
    const qsizetype equals = text.indexOf(QLatin1Char('='), at);
    if (equals < 0)
        return {};
    const qsizetype end = text.indexOf(QLatin1Char('\n'), equals + 1);
    return text.mid(equals + 1, end < 0 ? -1 : end - equals - 1);
}

bool IsHostPort(const QString& address)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]{0,252}(:([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(address);
    if (!m.hasMatch())
        return false;
    if (m.captured(2).isEmpty())
        return true;
    const int port = m.captured(2).toInt();
    return port >= 1 && port <= 65535;
}

QString PlatformAddressURL(const QString& lookupServiceURL, const QString& systemId)
{
    return lookupServiceURL + QStringLiteral("/getplatformaddress.php?sysid=") + encoded(systemId);
}

QString ServerAddressURL(const QString& platformAddress, const QString& systemId)
{
    return QStringLiteral("http://") + platformAddress + QStringLiteral("/zunt5/getserveraddress.php?sysid=")
           + encoded(systemId);
}

QString RegistrationURL(const QString& platformVPNAddress, std::int32_t port, const QString& systemId,
                        const QString& pubPassword)
{
    QString url = QStringLiteral("http://") + platformVPNAddress;
    if (port != 0)
        url += QLatin1Char(':') + QString::number(port);
    return url + QStringLiteral("/registermicro.php?serverid=") + encoded(systemId) + kPasswordField
           + encoded(pubPassword);
}

QString LoggedRegistrationURL(const QString& url)
{
    const qsizetype at = url.indexOf(kPasswordField);
    return at < 0 ? url : url.left(at + kPasswordField.size());
}

} // namespace mrv::quarrendon
