#pragma once
// The real publishing service (lindqvar -DEBUG) over a test installation,
// on a free loopback port, until the object goes; its log for the checks.
// The installation gives it its password (prms PUB) and its folders
// (config.ini), as the test needs.
#include "desktoptest/DesktopTest.h"

#include "LoopbackPort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <mrv/test/TestPaths.h>

namespace mrv::desktoptest {

class PublishingPeer {
public:
    explicit PublishingPeer(const TestHome& home) : home_(home)
    {
        port = mrv::brennix::test::freeLoopbackPort();
        process.setProcessEnvironment(home.environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG$PORT#%1").arg(port)});
        EXPECT_TRUE(process.waitForStarted(30000));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && !log().contains("Listening on port"))
            process.waitForFinished(50);
    }
    ~PublishingPeer()
    {
        process.terminate();
        process.waitForFinished(30000);
    }
    PublishingPeer(const PublishingPeer&) = delete;
    PublishingPeer& operator=(const PublishingPeer&) = delete;

    // The home, once its publishing password is stored: for a peer whose
    // clients sign in with `password`.
    static const TestHome& withPassword(const TestHome& home, const char* password)
    {
        home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('PUB',?)") << QString::fromLatin1(password));
        return home;
    }

    // The remote-server item the programs take on their command line for
    // this service, under the name `name`.
    QString remoteItem(const QString& name) const
    {
        return QStringLiteral("REMOTE#%1#127.0.0.1#%2#-").arg(name).arg(port);
    }

    // Every log file of the service, in name order.
    QByteArray log() const
    {
        QByteArray text;
        const QDir folder(home_.path("log"));
        for (const QString& name : folder.entryList({QStringLiteral("pub*.log")}, QDir::Files, QDir::Name))
            if (QFile f(folder.filePath(name)); f.open(QIODevice::ReadOnly))
                text += f.readAll();
        return text;
    }

    int port = 0;
    QProcess process;

private:
    const TestHome& home_;
};

} // namespace mrv::desktoptest
