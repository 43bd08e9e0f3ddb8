/*
 * Reads the clock file afresh on each call, so a changed file counts from the next call; one that
 * does not open or holds no valid ISO time falls through to the system clock.
 */
#include "ServiceClock.h"

#include "mrv/platform/TestSeam.h"

#include <QFile>

#include <cstdlib>

namespace mrv::tebbrin {

QDateTime ServiceNow()
{
    if (const auto path = mrv::platform::testSeam("MORVANE_TEBBRIN_CLOCK"); path && !path->empty()) {
        QFile file(QFile::decodeName(path->c_str()));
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
