#pragma once
// What the messaging services' tests share: the application object, waiting
// for an event while the event loop runs, reading a file, and an installation
// folder whose database holds settings rows.
#include "QtTestLoop.h"
#include "database/SqlConnection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace mrv::messaging::testsupport {

using mrv::testpeers::spinUntil;
using mrv::testpeers::testApp;

inline QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

inline void addPrm(mrv::brennix::SqlConnection& db, const QString& name, const QString& value)
{
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral("insert into prms (nm, val) values (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(value);
    EXPECT_TRUE(q.exec());
}

// A fresh installation folder (MORVANE_HOME) whose database vureda.ddd has
// table prms with `rows`.
class PrmsInstallation {
public:
    explicit PrmsInstallation(const QList<QPair<QString, QString>>& rows = {})
    {
        testApp();
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        mrv::brennix::SqlConnection db;
        QString error;
        EXPECT_TRUE(db.open(file(QStringLiteral("vureda.ddd")), &error, true)) << error.toStdString();
        QSqlQuery q(db.database());
        EXPECT_TRUE(q.exec(QStringLiteral("create table prms (nm text, val text)")));
        for (const auto& [name, value] : rows)
            addPrm(db, name, value);
    }
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace mrv::messaging::testsupport
