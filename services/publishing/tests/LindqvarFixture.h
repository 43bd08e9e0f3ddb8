#pragma once
// The real lindqvar started on a free loopback port over a private
// installation folder (ServiceTestSupport.h), with the helpers its tests
// share: the service log, raw connections, mrvtool runs and reply texts.
#include "ServiceTestSupport.h"

#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"

#include <netinet/tcp.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <mrv/test/QtProgramOutput.h>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <mrv/test/TestPaths.h>

namespace mrv::lindqvar::test {

class Lindqvar : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        service.setProgram(QString(mrv::test::program("lindqvar")));
        service.setArguments({QStringLiteral("-DEBUG$PORT#%1").arg(port)});
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start();
        ASSERT_TRUE(service.waitForStarted());
        for (int i = 0; i < 600 && !logText().contains("Listening on port"); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(logText().contains(QStringLiteral("Listening on port %1").arg(port).toLatin1())) << logText().toStdString();
    }
    void TearDown() override
    {
        service.terminate();
        ASSERT_TRUE(service.waitForFinished(15000));
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0);
    }
    // Every service log of the folder: the file's date is that of the zone
    // configured for the suite, which need not be the machine's day.
    QByteArray logText() const
    {
        QByteArray text;
        const QDir folder(home.path(QStringLiteral("log")));
        for (const QString& name : folder.entryList({QStringLiteral("pub*.log")}, QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += f.readAll();
        }
        return text;
    }
    void remote(mrv::brennix::C_DBConnection& conn, const QString& password = kPassword) const
    {
        conn.setRemote(true);
        conn.setRemoteHost(QStringLiteral("127.0.0.1"));
        conn.setRemotePort(port);
        conn.setRemotePassword(password);
    }
    // A raw connection to the service.
    int dial() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return fd;
    }
    static QByteArray receive(int fd, qsizetype n)
    {
        QByteArray out;
        char buf[4096];
        while (out.size() < n) {
            const ssize_t r = ::recv(fd, buf, std::min<size_t>(sizeof buf, n - out.size()), 0);
            if (r <= 0)
                break;
            out.append(buf, r);
        }
        return out;
    }

    Home home;
    int port = 0;
    QProcess service;
};

struct ToolRun {
    int code = -1;
    QByteArray out, err;
};

// mrvtool, with `input` on its standard input.
inline ToolRun mrvtool(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QString(mrv::test::program("mrvtool")), args);
    p.write(input);
    p.closeWriteChannel();
    ToolRun r;
    if (p.waitForFinished(30000))
        r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = mrv::test::keepStandardError(p);
    return r;
}

// The text of a scrambled reply.
inline QString decodedText(const QByteArray& reply)
{
    bool ok = false;
    const QByteArray bytes = mrv::brennix::modCodec::Decode(reply, &ok);
    return ok ? mrv::brennix::fromAnsi(bytes) : QStringLiteral("<not scrambled>");
}

} // namespace mrv::lindqvar::test
