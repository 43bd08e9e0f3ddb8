/*
 * Reduces the split argument items to a switch word and an ALCOMBE figure, ending with no result
 * at the first ALCOMBE that has no number.
 */
#include "CommandLine.h"

#include "app/ServiceItems.h"

namespace mrv::corrimar {

std::optional<CommandLine> CommandLine::ReadCommandLine(const QStringList& arguments, QString* error)
{
    const brennix::ServiceItems items = brennix::ReadServiceItems(arguments);
    CommandLine line;
    line.switchWord = items.switchWord;
    for (const brennix::ServiceItem& item : items.others) {
        if (item.word != QLatin1String("ALCOMBE"))
            continue;
        bool ok = false;
        const int mb = item.number(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("13 : Type mismatch (ALCOMBE wants a number of MB, as in ALCOMBE#20)");
            return std::nullopt;
        }
        // A later ALCOMBE replaces an earlier one: ALCOMBE#20$ALCOMBE#30 leaves 30.
        line.alcombe = mb;
    }
    return line;
}

} // namespace mrv::corrimar
