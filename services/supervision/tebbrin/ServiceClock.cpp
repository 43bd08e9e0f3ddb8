#include "ServiceClock.h"

#include <QFile>

#include <cstdlib>

namespace mrv::tebbrin {

QDateTime ServiceNow()
{
    if (const char* path = std::getenv("MORVANE_TEBBRIN_CLOCK"); path && *path) {
        QFile file(QFile::decodeName(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QDateTime t =
                QDateTime::fromString(QString::fromLatin1(file.read(64)).trimmed(), Qt::ISODate);
            if (t.isValid())
                return t;
        }
    }
    return QDateTime::currentDateTime();
}

} // namespace mrv::tebbrin
