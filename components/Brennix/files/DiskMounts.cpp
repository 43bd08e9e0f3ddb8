#include "files/DiskMounts.h"

#include <QFile>

namespace mrv::brennix {

QStringList LocalDiskMounts()
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    // Read whole: the file reports no size, so reading until atEnd() would
    // read nothing.
    const QList<QByteArray> lines = mounts.readAll().split('\n');
    QStringList roots;
    for (const QByteArray& bytes : lines) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        const qsizetype dash = line.indexOf(QStringLiteral(" - "));
        if (dash < 0)
            continue;
        const QStringList head = line.left(dash).split(QLatin1Char(' '));
        const QStringList tail = line.mid(dash + 3).split(QLatin1Char(' '));
        if (head.size() < 5 || tail.size() < 2 || !tail[1].startsWith(QLatin1String("/dev/")))
            continue;
        QString root = head[4];
        root.replace(QStringLiteral("\\040"), QStringLiteral(" "));
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

} // namespace mrv::brennix
