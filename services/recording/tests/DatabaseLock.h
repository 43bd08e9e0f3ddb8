#pragma once
// Another program holding the shared database: a Python process that takes
// an exclusive lock on the file and keeps it for `seconds`. Returns once the
// lock is held (false when the process did not say so within 30 s).
#include <QProcess>
#include <QString>

inline bool holdDatabaseLocked(QProcess& holder, const QString& file, int seconds)
{
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sqlite3, sys, time\n"
                                                       "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                                       "c.execute('begin exclusive')\n"
                                                       "print('locked', flush=True)\n"
                                                       "time.sleep(float(sys.argv[2]))\n"
                                                       "c.execute('commit')\n"),
                  file, QString::number(seconds)});
    return holder.waitForReadyRead(30000);
}
