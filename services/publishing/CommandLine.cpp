#include "CommandLine.h"

namespace mrv::lindqvar {

std::optional<CommandLine> CommandLine::parse(const QStringList& arguments, QString* error)
{
    CommandLine line;
    for (const QString& argument : arguments) {
        for (const QString& item : argument.split(QLatin1Char('$'), Qt::SkipEmptyParts)) {
            const QStringList fields = item.split(QLatin1Char('#'));
            const QString word = fields.front().trimmed().toUpper();
            if (word == QLatin1String("-DEBUG") || word == QLatin1String("-INSTALL") ||
                word == QLatin1String("-UNINSTALL")) {
                line.switchWord = word;
            } else if (word == QLatin1String("PORT")) {
                bool ok = false;
                const int port = fields.size() > 1 ? fields[1].trimmed().toInt(&ok) : 0;
                if (!ok || port < 1 || port > 65535) {
                    if (error)
                        *error = QStringLiteral("PORT wants a port number from 1 to 65535, as in PORT#901");
                    return std::nullopt;
                }
                line.port = port;
            }
        }
    }
    return line;
}

} // namespace mrv::lindqvar
