#include "varneth/mdl_Log.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace mrv::varneth::mdl_Log {
namespace {
qint64 gMaxFileSize = 0x7FFFFFFF;
}

void setMaxFileSize(qint64 bytes) { gMaxFileSize = bytes; }

namespace {

// The line's text with each piece passed through `piece` first: the
// catalogue's text and every argument, never the TABs this writer puts
// between them.
QString compose(std::int32_t number, const QString& arguments, const std::function<QString(const QString&)>& piece)
{
    QStringList args = arguments.split(QLatin1Char('\t'));
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    QString text = mrv::lang::mdl_ml::GetText(number);
    if (text.isEmpty())
        text = QStringLiteral("%1");
    text = piece(text);
    // The highest markers first, so that "%1" never eats the start of "%12".
    // An argument the text has no marker for still reaches the log, after a
    // TAB: a line that loses what went wrong is no use to anyone.
    QStringList unplaced;
    for (qsizetype i = args.size(); i-- > 0;) {
        const QString marker = QStringLiteral("%") + QString::number(i + 1);
        if (text.contains(marker))
            text.replace(marker, piece(args.at(i)));
        else
            unplaced.prepend(piece(args.at(i)));
    }
    for (const QString& arg : unplaced)
        text += QLatin1Char('\t') + arg;
    return text;
}

} // namespace

QString FormatLine(std::int32_t number, const QString& arguments)
{
    return compose(number, arguments, [](const QString& t) { return t; });
}

QString LogFile()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()) + QStringLiteral("/varneth") +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void WriteLog(std::int32_t number, const QString& arguments)
{
    // What a text holds (a path, a peer's answer) cannot break the line;
    // the TABs between the arguments stay TABs.
    const QString text = compose(number, arguments, [](const QString& t) {
        return QString::fromStdString(mrv::platform::logText(t.toStdString()));
    });
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) +
                         QLatin1Char('\t') + text + QStringLiteral("\r\n");
    const QByteArray bytes = QByteArray::fromStdString(mrv::platform::utf8ToCp1252(line.toStdString()));
    mrv::platform::appendLogLine(QFile::encodeName(LogFile()).toStdString(), bytes.toStdString(),
                                 static_cast<std::uintmax_t>(gMaxFileSize));
}

} // namespace mrv::varneth::mdl_Log
