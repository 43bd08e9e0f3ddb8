#pragma once
// A private installation for the service: its own MORVANE_HOME with a shared
// database (registry value FILE set), an active language and its text file;
// and the service itself started as a real process in the foreground.
#include "database/SharedDatabase.h"

#include "mrv/platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>

namespace mrv::corrimar::test {

class Home {
public:
    explicit Home(bool withDatabase = true)
    {
        ::setenv("MORVANE_HOME", dir_.path().toLocal8Bit().constData(), 1);
        QDir root(dir_.path());
        for (const char* sub : {"registry", "log", "tmp", "run", "lang"})
            root.mkpath(QString::fromLatin1(sub));
        if (!withDatabase)
            return;
        QString error;
        EXPECT_TRUE(mrv::brennix::SharedDatabase::create(database(), &error)) << error.toStdString();
        mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", database().toStdString());
        QFile texts(path(QStringLiteral("lang/eng.txt")));
        EXPECT_TRUE(texts.open(QIODevice::WriteOnly));
        texts.write("1100\tStarted %1 %2 %3\n1054\tStopped %1 %2 %3\n");
        texts.close();
        exec(QStringLiteral("insert into lng(value,file,actv) values (271,'eng.txt',1)"));
    }
    ~Home()
    {
        if (QSqlDatabase::contains(QStringLiteral("spine-test"))) {
            QSqlDatabase::database(QStringLiteral("spine-test"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("spine-test"));
        }
        ::unsetenv("MORVANE_HOME");
    }

    QString root() const { return dir_.path(); }
    QString database() const { return dir_.filePath(QStringLiteral("vureda.ddd")); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString todayLog() const
    {
        return path(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                    QStringLiteral(".log"));
    }

    // A test connection of its own to the database file.
    QSqlDatabase db()
    {
        if (!QSqlDatabase::contains(QStringLiteral("spine-test"))) {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spine-test"));
            d.setDatabaseName(database());
            d.open();
        }
        return QSqlDatabase::database(QStringLiteral("spine-test"));
    }
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        const bool ok = q.exec();
        EXPECT_TRUE(ok) << sql.toStdString();
        return ok;
    }

private:
    QTemporaryDir dir_;
};

// Waits up to `timeout` for a condition, polling.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

inline QByteArray readFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// corrimar as a real process of the installation in the environment.
class ServiceProcess {
public:
    explicit ServiceProcess(const QStringList& arguments = {QStringLiteral("-DEBUG")})
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(CORRIMAR_PATH), arguments);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~ServiceProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // SIGTERM and the exit code (-1 when it did not end in time).
    int terminate(int timeoutMs = 30000)
    {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool finished(int timeoutMs) { return process_.waitForFinished(timeoutMs); }
    int exitCode() const { return process_.exitCode(); }
    QByteArray output() { return process_.readAll(); }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

} // namespace mrv::corrimar::test
