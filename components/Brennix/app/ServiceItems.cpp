#include "app/ServiceItems.h"

namespace mrv::brennix {

int ServiceItem::number(bool* ok) const
{
    *ok = false;
    return fields.size() > 1 ? fields[1].trimmed().toInt(ok) : 0;
}

ServiceItems ReadServiceItems(const QStringList& arguments)
{
    ServiceItems line;
    for (const QString& argument : arguments) {
        for (const QString& item : argument.split(QLatin1Char('$'), Qt::SkipEmptyParts)) {
            ServiceItem parsed{QString(), item.split(QLatin1Char('#'))};
            parsed.word = parsed.fields.front().trimmed().toUpper();
            if (parsed.word == QLatin1String("-DEBUG") || parsed.word == QLatin1String("-INSTALL") ||
                parsed.word == QLatin1String("-UNINSTALL"))
                line.switchWord = parsed.word;
            else
                line.others.append(std::move(parsed));
        }
    }
    return line;
}

} // namespace mrv::brennix
