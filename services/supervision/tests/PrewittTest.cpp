// The video signal probe against scripted video servers (one per answer)
// and a port nobody listens on: which rows are encoders, how each answer is
// judged (BOSCH encoders by their RCP+ video-loss flag), and the servers'
// login kept out of the monitors' log.
#include "LoopbackPort.h"
#include "MonitorTestSupport.h"
#include "TestPeer.h"
#include "mdl_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

using namespace mrv::monitor::test;

TEST(Prewitt, EachEncoderAnswerJudged)
{
    ensureApp();
    Home home;
    const std::string user = "encview", password = "Vs-41?kq";
    struct Row {
        const char* name;
        const char* make;
        const char* model;
        int status;          // 0: nobody listens on the server's port
        const char* answer;
        bool asked;
        const char* failure; // nullptr: the input has video
        const char* rcpFlag = nullptr; // an RCP+ encoder: its video-loss flag, nullptr for a refused read
        bool rcp = false;
    } rows[] = {
        {"Gate$1@A", "AXIS", "Q7401 Video Server", 200, "Video 1=video\r\n", true, nullptr},
        {"Lost", "AXIS", "video server", 200, "Video 1=no video\r\nfps=25\r\n", true, "No Video."},
        {"Err", "AXIS", "Server", 200, "Video 1=Error", true, "No Video."},
        {"Later line", "AXIS", "Server", 200, "Video 1=video\nstate=NO", true, nullptr},
        {"No state", "AXIS", "Server", 200, "Video 1 video", true, "No video state in the answer."},
        {"Page", "AXIS", "Server", 200, "<html><title>404 Not Found</title></html>", true, "Not Found"},
        {"Empty", "AXIS", "Server", 200, "", true, "No data received."},
        // A reply with a status other than success is reported by it,
        // whatever page comes with it.
        {"Refused", "AXIS", "Server", 401, "no", true, "HTTP status 401"},
        {"Missing", "AXIS", "Server", 404, "<html><title>404 Not Found</title></html>", true, "HTTP status 404"},
        {"Broken", "AXIS", "Server", 500, "", true, "HTTP status 500"},
        {"Busy", "AXIS", "Server", 503, "try later", true, "HTTP status 503"},
        {"Gone", "AXIS", "Server", 0, "", true, "No data received."},
        {"Make case", "Axis", "Server", 200, "Video 1=video", false, nullptr},
        {"No model", "AXIS", "", 200, "Video 1=video", false, nullptr},
        {"Camera", "AXIS", "M3004", 200, "Video 1=video", false, nullptr},
        {"Truen", "TRUEN", "Video Server", 200, "Video 1=video", false, nullptr},
        {"Siqura", "SIQURA", "Video Server", 200, "Video 1=video", false, nullptr},
        {"Bosch video", "BOSCH", "VIPX1 XF", 200, "", true, nullptr, "00", true},
        {"Bosch lost", "BOSCH", "VideoJet X10", 200, "", true, "No Video.", "01", true},
        {"Bosch refused", "BOSCH", "VIPX1", 200, "", true, "No data received.", nullptr, true},
        {"Bosch camera", "BOSCH", "Dinion", 200, "", false, nullptr, "01", true},
    };
    std::vector<std::unique_ptr<mrv::falloway::test::Peer>> peers;
    QString summary;
    QList<std::pair<QString, QString>> failures;
    int cod = 0, count = 0;
    for (const Row& r : rows) {
        ++cod;
        int port = mrv::brennix::test::freeLoopbackPort();
        if (r.rcp) {
            peers.push_back(std::make_unique<mrv::falloway::test::Peer>("rcpp_peer.py"));
            QJsonObject tags{
                {"login", QJsonObject{{"user", QString::fromStdString(user)}, {"password", QString::fromStdString(password)}}}};
            if (r.rcpFlag)
                tags["0x01c2"] = QString::fromLatin1(r.rcpFlag);
            else
                tags["fail"] = QJsonArray{QStringLiteral("0x01c2")};
            peers.back()->control("/__ctl/tags", QJsonDocument(tags).toJson());
            port = peers.back()->port();
        } else if (r.status != 0) {
            peers.push_back(std::make_unique<mrv::falloway::test::Peer>());
            peers.back()->auth("basic", user, password);
            peers.back()->route("*", r.status, r.answer);
            port = peers.back()->port();
        }
        home.exec(QStringLiteral("insert into ref (cod, nm, brnd, mdl, ip, port, usr, pwd, num, pth, um, rs, "
                                 "audio) values (?, ?, ?, ?, '127.0.0.1', ?, ?, ?, 1, '', 5, 'r', 0)"),
                  {cod, QString::fromLatin1(r.name), QString::fromLatin1(r.make), QString::fromLatin1(r.model), port,
                   QString::fromStdString(user), QString::fromStdString(password)});
        if (!r.asked)
            continue;
        const QString name = mrv::monitor::SummaryName(QString::fromLatin1(r.name));
        summary += QStringLiteral("%1@%2@%3$").arg(cod).arg(name, r.failure ? "ERROR" : "OK");
        if (r.failure) {
            failures << std::make_pair(QStringLiteral("%1$%2").arg(cod).arg(name), QString::fromLatin1(r.failure));
            ++count;
        }
    }
    summary.prepend(QString::number(count) + QLatin1Char('$'));

    NoticeReader reader;
    MonitorProcess prewitt("prewitt");
    // Every report up to the run's summary (severity 3).
    const QList<NoticedItem> found = reader.untilSummary();
    ASSERT_FALSE(found.isEmpty()) << prewitt.output().toStdString();
    EXPECT_EQ(found.last().code, summary) << todaysMonitorLog().toStdString();
    const QList<NoticedItem>* items = &found;
    ASSERT_EQ(prewitt.wait(), 0) << prewitt.output().toStdString();
    ASSERT_GE(items->size(), 2);
    EXPECT_EQ(items->first().monitor, 3);
    QList<std::pair<QString, QString>> reported;
    for (qsizetype i = 1; i + 1 < items->size(); ++i) {
        EXPECT_EQ(items->at(i).severity, 2);
        EXPECT_EQ(items->at(i).kind, 6);
        reported << std::make_pair(items->at(i).code, items->at(i).text);
    }
    EXPECT_EQ(reported, failures);
    EXPECT_EQ(items->last().severity, 3);
    EXPECT_EQ(items->last().notice.failed, 1);

    // Every encoder was asked once for its input's state, with its login;
    // the other rows were not asked at all.
    int peer = 0;
    for (const Row& r : rows) {
        if (r.status == 0)
            continue;
        const QJsonArray asked = peers[peer++]->takeLog();
        if (!r.asked) {
            EXPECT_TRUE(asked.isEmpty()) << r.name;
            continue;
        }
        if (r.rcp) {
            // The input's video-loss flag, read once after the registration.
            QStringList reads;
            for (const QJsonValue& request : asked)
                if (request.toObject().value("command").toString() != QLatin1String("0xff00"))
                    reads << request.toObject().value("command").toString() + QLatin1Char(' ') +
                                 request.toObject().value("direction").toString() + QLatin1Char(' ') +
                                 request.toObject().value("num").toString();
            EXPECT_EQ(reads, QStringList{QStringLiteral("0x01c2 READ 1")}) << r.name;
            continue;
        }
        // One question, asked again with the login after the challenge.
        ASSERT_FALSE(asked.isEmpty()) << r.name;
        EXPECT_LE(asked.size(), 2) << r.name;
        for (const QJsonValue& request : asked)
            EXPECT_EQ(request.toObject().value("path").toString(),
                      QStringLiteral("/axis-cgi/view/videostatus.cgi?status=1"));
        EXPECT_EQ(asked.last().toObject().value("authorization").toString(), QStringLiteral("Basic")) << r.name;
    }
    const QByteArray log = todaysMonitorLog();
    EXPECT_TRUE(log.contains("\tPrewitt: No Video. Lost \r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(password))) << log.toStdString();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(user))) << log.toStdString();
}

} // namespace
