#pragma once
// A private installation for the service: its own MORVANE_HOME with a shared
// database (registry value FILE set), an active language and its text file;
// and the service itself started as a real process in the foreground.
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/CRecording.h"

#include "mrv/platform/Registry.h"
#include "mrvlang/mdl_ml.h"
#include "LoopbackPort.h"
#include "ServicePorts.h"
#include "SquatEvent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mrv/test/TestPaths.h>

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
        EXPECT_TRUE(mrv::lang::installDefaultTexts(nullptr, &error)) << error.toStdString();
    }
    ~Home()
    {
        conn_.close();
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

    // A test connection of its own to the database file (with the suite's
    // collation, which the text keys need).
    QSqlDatabase db()
    {
        if (!conn_.isOpen())
            conn_.open(database());
        return conn_.database();
    }
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        const bool ok = q.exec();
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }

private:
    QTemporaryDir dir_;
    mrv::brennix::SqlConnection conn_;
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

// A free loopback port (bound once and released).
inline int freePort() { return mrv::brennix::test::freeLoopbackPort(); }

// Sends `bytes` to 127.0.0.1:port and returns what comes back within 2 s
// (empty when nobody listens).
inline QByteArray sendAndRead(int port, const QByteArray& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        pollfd p{fd, POLLIN, 0};
        while (reply.size() < bytes.size() && ::poll(&p, 1, 2000) > 0) {
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            reply.append(buf, static_cast<qsizetype>(n));
        }
    }
    ::close(fd);
    return reply;
}

inline QByteArray readFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// mrvtool with `args` in the installation of the environment: its output
// (both channels) and its exit code (-1 when it did not end normally).
inline QString runTool(const QStringList& args, int* code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString(mrv::test::program("mrvtool")), args);
    p.waitForFinished(60000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Frames of the recording whose row names `file` (its ".dsc"): 0 when it
// cannot be opened, -1 when one of its frames cannot be read.
inline int readableFrames(const QString& file)
{
    mrv::brennix::CRecording r;
    if (r.LoadRecording(QFile::encodeName(file.left(file.lastIndexOf(QLatin1Char('.')))).toStdString()) != 0)
        return 0;
    for (std::int32_t n = 1; n <= r.TotalFrames(); ++n) {
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t date = 0;
        if (r.GetImage(n, img, size, date) != 0)
            return -1;
    }
    return r.TotalFrames();
}

// An AXIS camera at 127.0.0.1:`rtsp` (its H.264 stream at 25 fps) that a
// continuous program records all week into `recdir`, added with the tool as
// a person does: its code, or -1 (with the failure reported).
inline int addRecordedCamera(Home& home, int rtsp, const QString& recdir)
{
    const QString db = home.database();
    int code = 0;
    QString out = runTool({"cam", "add", "--db", db, "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera",
                           "--ip", "127.0.0.1", "--port", QString::number(rtsp), "--name", "Gate"},
                          &code);
    const auto match = QRegularExpression(QStringLiteral("code=(\\d+)")).match(out);
    EXPECT_TRUE(code == 0 && match.hasMatch()) << out.toStdString();
    if (code != 0 || !match.hasMatch())
        return -1;
    const int cam = match.captured(1).toInt();
    home.exec(QStringLiteral("update ref set rtspport = ?, pth = ? where cod = ?"), {rtsp, recdir, cam});
    home.exec(QStringLiteral("update cxprofiles set stream = 5, fs = 25 where camid = ? and id = 0"), {cam});
    out = runTool({"prog", "add", "--db", db, "--cam", QString::number(cam), "--folder", recdir, "--always", "--mode",
                   "continuous"},
                  &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    return code == 0 ? cam : -1;
}

// corrimar as a real process of the installation in the environment.
class ServiceProcess {
public:
    explicit ServiceProcess(const QStringList& arguments = {QStringLiteral("-DEBUG")})
    {
        const auto db = mrv::platform::Registry().readString(mrv::platform::kSuiteKey, "FILE");
        if (db && QFile::exists(QString::fromStdString(*db))) {
            EXPECT_TRUE(mrv::brennix::test::keepAlarmPortsOffDefaults(QString::fromStdString(*db)));
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QString(mrv::test::program("corrimar")), arguments);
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
