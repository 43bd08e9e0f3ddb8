/*
 * Turns the service's arguments into a switch word and an optional port, and fails as a whole at
 * the first bad PORT item.
 */
#include "CommandLine.h"

#include "app/ServiceItems.h"

namespace mrv::lindqvar {

std::optional<CommandLine> CommandLine::parse(const QStringList& arguments, QString* error)
{
    const brennix::ServiceItems items = brennix::ReadServiceItems(arguments);
    CommandLine line;
    line.switchWord = items.switchWord;
    for (const brennix::ServiceItem& item : items.others) {
        if (item.word != QLatin1String("PORT"))
            continue;
        bool ok = false;
        const int port = item.number(&ok);
        if (!ok || port < 1 || port > 65535) {
            if (error)
                *error = QStringLiteral("PORT wants a port number from 1 to 65535, as in PORT#901");
            return std::nullopt;
        }
        // A later PORT item overwrites an earlier one: 901 and then 902 gives 902.
        line.port = port;
    }
    return line;
}

} // namespace mrv::lindqvar
