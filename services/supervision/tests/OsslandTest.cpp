// The camera reachability probe against real peers: an RTSP server that
// asks for the camera's login, a port nobody listens on and a listener
// that never answers. Left-out rows (a device's further channel, the
// suite's virtual cameras) get no entry; the login never reaches the log.
#include "LoopbackPort.h"
#include "MonitorTestSupport.h"
#include "TestPeers.h"

namespace {

using namespace mrv::monitor::test;

TEST(Ossland, ReachableClosedAndSilentCameras)
{
    if (!QFileInfo::exists(QString(mrv::test::program("ossland"))))
        GTEST_SKIP() << "no camera control in this build";
    ensureApp();
    Home home;
    const std::string user = "viewer", password = "Pw-7rk!q";
    mrv::test::PeerProcess rtsp;
    const int good = rtsp.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--auth",
                                 "basic", "--user", user, "--password", password, "--alias", "/rtsph264=/h264"});
    ASSERT_GT(good, 0);
    const int closed = mrv::brennix::test::freeLoopbackPort();
    mrv::testpeers::StalledListener silent;

    // LILIN cameras play rtsp://<ip>:<rtsp port>/rtsph264 with stream kind 5
    // (H.264 unicast).
    struct Row {
        int cod;
        const char* name;
        const char* make;
        int num;
        int rtspPort;
    } rows[] = {
        {1, "Good", "LILIN", 0, good},
        {2, "Closed", "LILIN", 1, closed},
        {3, "Silent", "LILIN", 0, silent.port()},
        {4, "Second channel", "LILIN", 2, closed},
        {5, "Virtual", "MORVANE", 0, closed},
    };
    for (const Row& r : rows) {
        home.exec(QStringLiteral("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, rs, "
                                 "audio) values (?, ?, ?, '', '127.0.0.1', 80, ?, ?, ?, ?, '', 5, 'r', 0)"),
                  {r.cod, QString::fromLatin1(r.name), QString::fromLatin1(r.make), r.rtspPort,
                   QString::fromStdString(user), QString::fromStdString(password), r.num});
        home.exec(QStringLiteral("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) "
                                 "values (?, 0, 10, 1, 50, 5, 0, 0)"),
                  {r.cod});
    }

    NoticeReader reader;
    MonitorProcess ossland("ossland");
    const QString summary = QStringLiteral("2$1@Good@OK$2@Closed@ERROR$3@Silent@ERROR");
    // The good camera's first picture, a refused connection, then the
    // silent one's time-out (the control's own 20 s or the probe's 50 s).
    // Every report up to the run's summary (severity 3).
    const QList<NoticedItem> found = reader.untilSummary(std::chrono::minutes(4));
    ASSERT_FALSE(found.isEmpty()) << ossland.output().toStdString();
    EXPECT_EQ(found.last().code, summary) << todaysMonitorLog().toStdString();
    const QList<NoticedItem>* items = &found;
    ASSERT_EQ(ossland.wait(), 0) << ossland.output().toStdString();
    ASSERT_EQ(items->size(), 4);
    EXPECT_EQ(items->at(0).monitor, 2);
    EXPECT_EQ(items->at(0).text, QStringLiteral("Monitor run started."));
    EXPECT_EQ(items->at(0).notice.failed, 0);
    const QStringList codes{QStringLiteral("2$Closed"), QStringLiteral("3$Silent")};
    for (int i = 0; i < 2; ++i) {
        const NoticedItem& failed = items->at(i + 1);
        EXPECT_EQ(failed.severity, 2);
        EXPECT_EQ(failed.kind, 6);
        EXPECT_EQ(failed.text, QStringLiteral("Connection Failed"));
        EXPECT_EQ(failed.code, codes[i]);
        EXPECT_EQ(failed.notice.failed, 1);
    }
    EXPECT_EQ(items->at(3).severity, 3);
    EXPECT_EQ(items->at(3).notice.failed, 1);

    const QByteArray log = todaysMonitorLog();
    EXPECT_TRUE(log.contains("\tOssland: Connection Failed Closed \r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(password))) << log.toStdString();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(user))) << log.toStdString();
}

} // namespace
