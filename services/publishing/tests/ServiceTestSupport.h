#pragma once
// A private installation folder with a shared database whose channel
// password is set, and a channel client that takes any reply code.
#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "LoopbackPort.h"
#include "QtTestLoop.h"
#include "mrvlang/mdl_ml.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mrv/test/TestPaths.h>

namespace mrv::lindqvar::test {

inline constexpr const char* kPassword = "Secret1";

class Home {
public:
    Home()
    {
        ::setenv("MORVANE_HOME", dir_.path().toLocal8Bit().constData(), 1);
        QDir root(dir_.path());
        root.mkpath(QStringLiteral("registry"));
        root.mkpath(QStringLiteral("rec"));
        QString error;
        created_ = mrv::brennix::SharedDatabase::create(database(), &error);
        EXPECT_TRUE(created_) << error.toStdString();
        EXPECT_TRUE(mrv::lang::installDefaultTexts(nullptr, &error)) << error.toStdString();
        EXPECT_TRUE(db.ADODBConnection()->open(database(), &error)) << error.toStdString();
        mrv::brennix::Sql pub("insert into prms (nm,val) values ('PUB',?)");
        pub << QString::fromLatin1(kPassword);
        EXPECT_EQ(db.Execute(pub), 0);
        // The recording folder of the placeholder camera row, and the
        // installation's setting that lets remote clients use it.
        mrv::brennix::Sql pth("update ref set pth=? where cod=-1");
        pth << recordings();
        EXPECT_EQ(db.Execute(pth), 0);
        QFile config(path(QStringLiteral("config.ini")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Publishing]\r\nFolder1=%1\r\n").arg(recordings()).toUtf8());
    }
    ~Home() { ::unsetenv("MORVANE_HOME"); }

    QString root() const { return dir_.path(); }
    QString database() const { return dir_.filePath(QStringLiteral("vureda.ddd")); }
    // A folder outside the installation that recordings are kept in.
    QString recordings() const { return recDir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    mrv::brennix::C_DBConnection db; // local connection to the same file

private:
    QTemporaryDir dir_;
    QTemporaryDir recDir_;
    bool created_ = false;
};

// The application and event loop of the tests that run parts of the service
// in this process.
using mrv::testpeers::spinUntil;
using mrv::testpeers::testApp;

// A free loopback port (bound once and released).
inline int freePort() { return mrv::brennix::test::freeLoopbackPort(); }

// Starts lindqvar on the port and waits until its log says it listens.
inline ::testing::AssertionResult startListening(QProcess& service, const Home& home, int port)
{
    service.setProgram(QString(mrv::test::program("lindqvar")));
    service.setArguments({QStringLiteral("-DEBUG$PORT#%1").arg(port)});
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start();
    if (!service.waitForStarted())
        return ::testing::AssertionFailure() << "lindqvar did not start";
    const QString log = home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd")));
    for (int i = 0; i < 600; ++i) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Listening on port"))
            return ::testing::AssertionSuccess();
        QThread::msleep(50);
    }
    return ::testing::AssertionFailure() << "lindqvar did not start listening";
}

inline QByteArray le16(qint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<qint16>(v, b.data());
    return b;
}

inline QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// A whole request as a client sends it.
inline QByteArray request(qint32 code, const QByteArray& argument, const QByteArray& password = kPassword)
{
    const QByteArray payload = mrv::brennix::modCodec::Encode(argument);
    return password.leftJustified(16, '\0', true) + le32(code) + le32(static_cast<qint32>(payload.size())) + payload;
}

// Sends any command and accepts any reply code; the reply data as received.
class RawChannel : public mrv::brennix::RemoteChannel {
public:
    RawChannel(int port, const QString& password = QString::fromLatin1(kPassword))
    {
        setRemote(true);
        setRemoteHost(QStringLiteral("127.0.0.1"));
        setRemotePort(port);
        setRemotePassword(password);
    }
    // The reply data of a command, or "<failed>" when none came.
    QByteArray call(std::int32_t code, const QByteArray& argument)
    {
        return SendCommandBytes(code, argument) == 0 ? replyData() : QByteArray("<failed>");
    }

    // Sends arguments as they are, for the commands that read their payload
    // unscrambled.
    bool rawRequests = false;

protected:
    bool acceptsReplyCode(std::int32_t) const override { return true; }
    bool scramblesRequest() const override { return !rawRequests; }
};

} // namespace mrv::lindqvar::test
