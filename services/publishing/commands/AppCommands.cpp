// Commands 10 and 41: the service's program folder and version, and the
// current date and time in the time zone configured for the suite. Both take
// a keyword (any letter case); an unknown keyword gets the empty answer.
#include "Commands.h"
#include "ServiceContext.h"

#include "recording/TimeHelpers.h"

#include <QDateTime>

#include <optional>

namespace mrv::lindqvar {
namespace {

std::optional<QString> keyword(const Request& request)
{
    auto text = payloadText(request);
    if (text)
        *text = text->toUpper();
    return text;
}

QString appInfo(const QString& key)
{
    if (key == QLatin1String("APPPATH")) {
        QString path = ServiceContext::appPath();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    }
    if (key == QLatin1String("MAJOR"))
        return QString::number(kVersionMajor);
    if (key == QLatin1String("MINOR"))
        return QString::number(kVersionMinor);
    if (key == QLatin1String("REVISION"))
        return QString::number(kVersionRevision);
    if (key == QLatin1String("VERSION"))
        return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
    return {};
}

void handleAppInfo(ServiceContext&, const Request& request, Reply& reply)
{
    if (const auto key = keyword(request))
        reply.data = scrambledText(appInfo(*key));
}

void handleDateTZ(ServiceContext&, const Request& request, Reply& reply)
{
    const auto key = keyword(request);
    if (!key)
        return;
    QString text;
    if (*key == QLatin1String("DATETZ")) {
        const QDateTime now =
            QDateTime::currentDateTimeUtc().toTimeZone(mrv::brennix::modTimeZones::ConfiguredZone());
        text = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    }
    reply.data = scrambledText(text);
}

const CommandRegistrar appCommands{{
    {10, FileMark::Clear, &handleAppInfo},
    {41, FileMark::Clear, &handleDateTZ},
}};

} // namespace
} // namespace mrv::lindqvar
