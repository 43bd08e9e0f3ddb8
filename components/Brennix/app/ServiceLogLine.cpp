#include "app/ServiceLogLine.h"

#include "channel/RemoteChannel.h"

#include "mrv/platform/LogText.h"

#include <QStringList>

namespace mrv::brennix {

QString ServiceMessageText(const QString& message, const QString& arguments)
{
    const QStringList parts = arguments.split(QLatin1Char('\t'));
    if (message.trimmed().isEmpty()) {
        QString text;
        for (const QString& part : parts)
            text += part + QLatin1Char(' ');
        return text;
    }
    QString text = message;
    for (qsizetype i = parts.size(); i >= 1; --i)
        text.replace(QStringLiteral("%") + QString::number(i), parts[i - 1]);
    return text;
}

QString ServiceLogText(const QString& text)
{
    return QString::fromStdString(mrv::platform::logText(text.toStdString()));
}

QByteArray ServiceLogLine(const QDateTime& when, const QString& text, bool error)
{
    QByteArray line = when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1() + '\t';
    if (error)
        line += '\x01';
    line += toAnsi(ServiceLogText(text)) + "\r\n";
    return line;
}

} // namespace mrv::brennix
