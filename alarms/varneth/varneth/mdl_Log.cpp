#include "varneth/mdl_Log.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mrv::varneth::mdl_Log {
namespace {
qint64 gMaxFileSize = 0x7FFFFFFF;
}

void setMaxFileSize(qint64 bytes) { gMaxFileSize = bytes; }

QString FormatLine(std::int32_t number, const QString& arguments)
{
    QStringList args = arguments.split(QLatin1Char('\t'));
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    if (args.size() > 5)
        return QString();
    QString text = mrv::lang::mdl_ml::GetText(number);
    if (text.isEmpty())
        text = QStringLiteral("%1");
    for (int i = 0; i < args.size(); ++i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), args.at(i));
    return text.isNull() ? QStringLiteral("") : text;
}

QString LogFile()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()) + QStringLiteral("/varneth") +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void WriteLog(std::int32_t number, const QString& arguments)
{
    const QString text = FormatLine(number, arguments);
    if (text.isNull())
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) +
                         QLatin1Char('\t') +
                         QString::fromStdString(mrv::platform::logText(text.toStdString())) + QStringLiteral("\r\n");
    const QByteArray bytes = QByteArray::fromStdString(mrv::platform::utf8ToCp1252(line.toStdString()));
    mrv::platform::appendLogLine(QFile::encodeName(LogFile()).toStdString(), bytes.toStdString(),
                                 static_cast<std::uintmax_t>(gMaxFileSize));
}

} // namespace mrv::varneth::mdl_Log
