#include "CommandLine.h"

namespace mrv::corrimar {

std::optional<CommandLine> CommandLine::ReadCommandLine(const QStringList& arguments, QString* error)
{
    CommandLine line;
    for (const QString& argument : arguments) {
        for (const QString& item : argument.split(QLatin1Char('$'), Qt::SkipEmptyParts)) {
            const QStringList fields = item.split(QLatin1Char('#'));
            const QString word = fields.front().trimmed().toUpper();
            if (word == QLatin1String("-DEBUG") || word == QLatin1String("-INSTALL") ||
                word == QLatin1String("-UNINSTALL")) {
                line.switchWord = word;
            } else if (word == QLatin1String("ALCOMBE")) {
                bool ok = false;
                const int mb = fields.size() > 1 ? fields[1].trimmed().toInt(&ok) : 0;
                if (!ok) {
                    if (error)
                        *error = QStringLiteral("13 : Type mismatch (ALCOMBE wants a number of MB, as in ALCOMBE#20)");
                    return std::nullopt;
                }
                line.alcombe = mb;
            }
        }
    }
    return line;
}

} // namespace mrv::corrimar
