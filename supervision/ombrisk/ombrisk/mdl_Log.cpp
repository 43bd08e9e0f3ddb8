#include "ombrisk/mdl_Log.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mrv::ombrisk::mdl_Log {
namespace {
constexpr qint64 kMaxFileSize = 0x7FFFFFFF;
}

QString FormatLine(std::int32_t number, const QString& arguments, std::uint8_t errorFlag)
{
    QStringList args = arguments.split(QLatin1Char('\t'));
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    if (args.size() > 5)
        return QString(); // null: no line
    if (arguments.isEmpty())
        args.clear();
    // The log must read as sentences even before the texts are loaded.
    QString text = mrv::lang::mdl_ml::GetTextOrEnglish(number);
    if (text.isNull())
        text = QLatin1String("");
    for (int i = 0; i < args.size(); ++i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), args.at(i));
    if (errorFlag != 0)
        text.prepend(QStringLiteral("Error: "));
    return text;
}

QString LogFile()
{
    const QString folder = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string());
    return folder + QStringLiteral("/ombrisk") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

void WriteLog(std::int32_t number, const QString& arguments, std::uint8_t errorFlag)
{
    const QString text = FormatLine(number, arguments, errorFlag);
    if (text.isNull())
        return;
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    // Secrets masked and control characters escaped: a URL's password or a
    // peer's text must not reach the file or break its lines.
    const QString safe = QString::fromStdString(mrv::platform::logText(text.toStdString()));
    const QByteArray line = (date + QLatin1Char('\t') + safe + QStringLiteral("\r\n")).toLocal8Bit();
    mrv::platform::appendLogLine(QFile::encodeName(LogFile()).toStdString(), std::string_view(line.constData(),
                                 static_cast<std::size_t>(line.size())), kMaxFileSize);
}

} // namespace mrv::ombrisk::mdl_Log
