// Whole recording sets fetched from a remote server unchanged: from the real
// publishing service on a loopback port (every file, byte for byte, and no
// file of the set left when one of them cannot be read), and from a stub
// server whose listing names files outside the set or outside the folder.
#include "desktoptest/PublishingPeer.h"

#include "downloads/CRecDownload.h"

#include "channel/modCodec.h"
#include "database/C_DBConnection.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <mrv/test/TestPaths.h>

namespace {

using mrv::desktoptest::TestHome;
using mrv::player::CRecDownload;

constexpr const char* kPassword = "Secret1";

class ServerHome : public TestHome {
public:
    ServerHome()
    {
        for (const char* sub : {"store", "out"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        exec(mrv::brennix::Sql("insert into prms (nm,val) values ('PUB',?)") << QString::fromLatin1(kPassword));
        QFile config(path("config.ini"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Publishing]\r\nFolder1=%1\r\n").arg(store()).toUtf8());
    }
    QString store() const { return path("store"); }
    QString out() const { return path("out"); }
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files | QDir::System, QDir::Name); }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile f(QDir(store()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

using Server = mrv::desktoptest::PublishingPeer;

void connectTo(mrv::brennix::C_DBConnection& db, int port)
{
    db.setRemote(true);
    db.setRemoteHost(QStringLiteral("127.0.0.1"));
    db.setRemotePort(port);
    db.setRemotePassword(QString::fromLatin1(kPassword));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ServerDownload, FetchesEverySetFileUnchanged)
{
    ServerHome home;
    // More than one block, and a block's exact size.
    QByteArray big(200000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + 3);
    home.put("gate.dsc", "descriptor");
    home.put("gate.dat", big);
    home.put("gate.hhh", big.left(81920));
    home.put("gate.ads", QByteArray());
    home.put("other.dat", "not of the set");
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,[file]) values (5,1,?)") << home.store() + "/gate.dsc");
    Server server(home);
    ASSERT_TRUE(server.log().contains("Listening on port")) << server.log().toStdString();

    mrv::brennix::C_DBConnection db;
    connectTo(db, server.port);
    CRecDownload copy;
    copy.setDBConn(&db);
    // A separator at the end of the folder is not doubled.
    copy.setDestFolder(home.out() + "/");
    ASSERT_EQ(copy.DownloadRecording(5), 0);
    EXPECT_EQ(home.outFiles(), (QStringList{"gate.ads", "gate.dat", "gate.dsc", "gate.hhh"}));
    for (const QString& name : home.outFiles())
        EXPECT_EQ(bytesOf(QDir(home.out()).filePath(name)), bytesOf(QDir(home.store()).filePath(name)))
            << name.toStdString();

    // Fetched again over what is there, through a link planted in the
    // folder: the link is replaced, what it pointed to stays as it was.
    QFile::remove(QDir(home.out()).filePath("gate.dsc"));
    home.put("victim", "untouched");
    ASSERT_TRUE(QFile::link(QDir(home.store()).filePath("victim"), QDir(home.out()).filePath("gate.dsc")));
    ASSERT_EQ(copy.DownloadRecording(5), 0);
    EXPECT_EQ(bytesOf(QDir(home.store()).filePath("victim")), "untouched");
    EXPECT_EQ(bytesOf(QDir(home.out()).filePath("gate.dsc")), "descriptor");
    EXPECT_FALSE(QFileInfo(QDir(home.out()).filePath("gate.dsc")).isSymLink());

    // A file of the set the server will not read: nothing of the set stays.
    for (const QString& name : home.outFiles())
        QFile::remove(QDir(home.out()).filePath(name));
    ASSERT_TRUE(QFile::link("/etc/hostname", QDir(home.store()).filePath("gate.lnk")));
    EXPECT_EQ(copy.DownloadRecording(5), -1);
    EXPECT_EQ(home.outFiles(), QStringList());

    // No such row, no connection.
    EXPECT_EQ(copy.DownloadRecording(99), -1);
    CRecDownload unconnected;
    unconnected.setDestFolder(home.out());
    EXPECT_EQ(unconnected.DownloadRecording(5), -1);
}

// Answers every request with the same listing (command 17's reply, as the
// service scrambles it) and counts the requests.
class ListingStub {
public:
    explicit ListingStub(const QString& listing) : listing_(listing)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ListingStub()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port = 0;
    std::atomic<int> requests{0};
    std::atomic<int> otherCommands{0};

private:
    static bool readAll(int fd, char* p, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::recv(fd, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
    void serve()
    {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char header[24];
            while (readAll(c, header, sizeof header)) {
                const qint32 code = qFromLittleEndian<qint32>(header + 16);
                const qint32 size = qFromLittleEndian<qint32>(header + 20);
                QByteArray payload(size, '\0');
                if (size < 0 || !readAll(c, payload.data(), static_cast<size_t>(size)))
                    break;
                ++requests;
                if (code != 17)
                    ++otherCommands;
                const QByteArray data = mrv::brennix::modCodec::Encode(listing_.toLatin1());
                QByteArray reply(8, '\0');
                qToLittleEndian<qint32>(17, reply.data());
                qToLittleEndian<qint32>(static_cast<qint32>(data.size()), reply.data() + 4);
                reply += data;
                ::send(c, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }
    int fd_ = -1;
    QString listing_;
    std::thread thread_;
};

TEST(ServerDownload, RefusesListedNamesOutsideTheSet)
{
    ServerHome home;
    using namespace std::string_literals;
    // Listings as the service sends them: names each followed by a zero.
    const std::string cases[] = {
        "../x"s, "gate.dat\0../x"s, "gate/../../x.dat"s, "gate.d\\..\\x"s, "gate..dat"s, "other.dat"s,
    };
    for (const std::string& c : cases) {
        const QString listing = QString::fromLatin1(c.data(), static_cast<qsizetype>(c.size())) + QChar(0);
        SCOPED_TRACE(listing.toStdString());
        ListingStub stub(listing);
        mrv::brennix::C_DBConnection db;
        connectTo(db, stub.port);
        CRecDownload copy;
        copy.setDBConn(&db);
        copy.setDestFolder(home.out());
        EXPECT_EQ(copy.DownloadServerSet(home.store() + "/gate.dsc"), -1);
        EXPECT_EQ(stub.requests, 1);
        EXPECT_EQ(stub.otherCommands, 0); // no file was asked for
        EXPECT_EQ(home.outFiles(), QStringList());
        EXPECT_FALSE(QFile::exists(home.path("x")));
    }
    // The table of names on their own.
    EXPECT_TRUE(CRecDownload::AcceptableServerName("gate.dat", "gate"));
    EXPECT_TRUE(CRecDownload::AcceptableServerName("gate.0001.idx", "gate"));
    EXPECT_FALSE(CRecDownload::AcceptableServerName(QString("gate.d") + QChar(0) + "x", "gate"));
    EXPECT_FALSE(CRecDownload::AcceptableServerName("x.dat", ""));
}

} // namespace
