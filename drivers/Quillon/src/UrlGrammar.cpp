#include "Quillon/UrlGrammar.h"

#include "Quillon/Convert.h"
#include "mrv/url/Url.h"

#include "mrv/url/Url.h"

#include <arpa/inet.h>

#include <algorithm>

#include <QStringList>

namespace mrv::quillon::url {

QString encode(const QString& text)
{
    return QString::fromStdString(mrv::url::encode(text.toStdString()));
}

QString credentialPrefix(const QString& usr, const QString& pwd)
{
    // Only blanks count as empty: a user of tabs is still a user.
    QString trimmed = usr;
    while (trimmed.startsWith(u' '))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return {};
    return encode(usr) + u':' + encode(pwd) + u'@';
}

QString relayQueryPrefix(bool useProxy, const QString& remoteIP, std::int32_t remotePortProxy,
                         const QString& remotePwd)
{
    if (!useProxy)
        return {};
    return checkedHost(remoteIP) + u':' + dec(remotePortProxy) + "/query.cgi?pwd=" + encode(remotePwd) +
           "&URL=http://";
}

bool isValidHost(const QString& host)
{
    if (host.isEmpty())
        return true;
    const QByteArray latin = host.toLatin1();
    if (QString::fromLatin1(latin) != host)
        return false;
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        in6_addr a6{};
        return inet_pton(AF_INET6, latin.mid(1, latin.size() - 2).constData(), &a6) == 1;
    }
    in_addr a4{};
    if (inet_pton(AF_INET, latin.constData(), &a4) == 1)
        return true;
    if (host.size() > 253)
        return false;
    // Dotted digits that are no address ("192.0.2." of a cut address, or
    // "10.1") would be read as some other address by the resolver.
    if (host.contains(u'.') &&
        std::all_of(host.begin(), host.end(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); }))
        return false;
    const QStringList labels = host.endsWith(u'.') ? host.chopped(1).split(u'.') : host.split(u'.');
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (QChar c : label) {
            const char16_t u = c.unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                            u == '_';
            if (!ok)
                return false;
        }
    }
    return true;
}

QString checkedHost(const QString& host)
{
    if (!isValidHost(host))
        throw DriverError("address is not a valid IP address or host name");
    return host;
}

QString virtualCommand(const QString& base, const QString& path,
                       std::initializer_list<std::pair<const char*, QString>> params)
{
    QString out = base + path;
    char sep = '?';
    for (const auto& [name, value] : params) {
        out += QChar::fromLatin1(sep) + QString::fromLatin1(name) + u'=' + encode(value);
        sep = '&';
    }
    return out;
}

} // namespace mrv::quillon::url
