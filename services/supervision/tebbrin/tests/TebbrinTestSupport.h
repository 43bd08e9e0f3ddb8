#pragma once
// What the supervision service's tests share: a private installation
// (corrimar's test home: database, registry, texts), tebbrin as a process of
// it with its clock file and beep counter, stand-in monitor programs for the
// launcher, settings rows, and the service's daily log.
#include "ServiceLog.h"
#include "SupprocLog.h"

#include "SpineTestSupport.h"
#include "TestApp.h"

#include "mrv/platform/Mailslot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mrv::tebbrin::test {

using mrv::corrimar::test::Home;
using mrv::corrimar::test::readFile;
using mrv::corrimar::test::runTool;
using mrv::corrimar::test::waitFor;
using corrimar_test::ensureApp;

inline constexpr auto kWait = std::chrono::seconds(60);

// A settings row of prms, written as the console writes it.
inline void setPrm(Home& home, const QString& name, const QString& value)
{
    home.exec(QStringLiteral("delete from prms where nm = ?"), {name});
    home.exec(QStringLiteral("insert into prms (nm, val) values (?, ?)"), {name, value});
}

// The service's lines of the log file of `day` (the service clock's day).
inline QString serviceLog(const QDate& day = QDate::currentDate())
{
    QByteArray bytes = readFile(mrv::monitor::SupprocLog::folder() + mrv::monitor::SupprocLog::fileName(day));
    bytes.replace('\x01', "!");
    return QString::fromLatin1(bytes);
}

inline int countOf(const QString& text, const QString& piece) { return int(text.count(piece)); }

// Writes the service clock's file.
inline void setClock(const QString& file, const QDateTime& when)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(when.toString(Qt::ISODate).toLatin1());
}

// A stand-in monitor program: a shell script that notes each start in
// `<folder>/<name>.starts` and then runs `body`.
inline void writeMonitorScript(const QString& folder, const QString& name, const QString& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("#!/bin/sh\necho $$ >> '" + path + ".starts'\n" + body + "\n").toUtf8());
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

inline int startsOf(const QString& folder, const QString& name)
{
    return int(readFile(folder + QLatin1Char('/') + name + QStringLiteral(".starts")).count('\n'));
}

// tebbrin -DEBUG as a process of the installation in the environment.
class TebbrinProcess {
public:
    explicit TebbrinProcess(Home& home, const QStringList& args = {QStringLiteral("-DEBUG")})
        : clock_(home.path(QStringLiteral("clock.txt")))
        , beeps_(home.path(QStringLiteral("beeps.txt")))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MORVANE_SERVICE_BACKEND"), QStringLiteral("pidfiles"));
        env.insert(QStringLiteral("MORVANE_MONITOR_DRIVES"), QString());
        env.insert(QStringLiteral("MORVANE_TEBBRIN_CLOCK"), clock_);
        env.insert(QStringLiteral("MORVANE_TEBBRIN_BEEPS"), beeps_);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QString(mrv::test::program("tebbrin")), args);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~TebbrinProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    const QString& clockFile() const { return clock_; }
    int beeps() const { return int(readFile(beeps_).count('\n')); }
    // Everything it printed so far.
    QString output()
    {
        process_.waitForReadyRead(0);
        out_ += QString::fromUtf8(process_.readAll());
        return out_;
    }
    bool waitForOutput(const QString& piece, std::chrono::milliseconds timeout = kWait)
    {
        return waitFor([&] { return output().contains(piece); }, timeout);
    }
    // Up: its report mailslot is there and its start-up has logged its end.
    bool waitUntilUp()
    {
        return waitFor([] { return serviceLog().contains(QStringLiteral("CheckLogDeletion")); }, kWait);
    }
    int terminate(int timeoutMs = 60000)
    {
        ::kill(pid(), SIGTERM);
        return wait(timeoutMs);
    }
    int wait(int timeoutMs = 60000)
    {
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

private:
    QString clock_;
    QString beeps_;
    QString out_;
    QProcess process_;
};

} // namespace mrv::tebbrin::test
