// The camera clock probe against scripted cameras (one per make and answer)
// and ports nobody listens on: each answer judged by its make, failed
// requests failing for every make, tokens standing as words of their own,
// BOSCH judged by its RCP+ set, and the cameras' login kept out of the
// monitors' log.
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

TEST(Yarrowdel, EachMakeJudgedByItsAnswer)
{
    ensureApp();
    Home home;
    const std::string user = "clock", password = "Tk-93!zz";
    struct Row {
        const char* name;
        const char* make;
        int status;          // 0: nobody listens on the camera's port
        const char* answer;
        const char* failure; // nullptr: the camera is OK
        const char* rcpFail = nullptr; // an RCP+ camera; "": every tag set, else the tag it refuses
    } rows[] = {
        {"Gate$1@A", "AXIS", 200, "OK\r\n", nullptr},
        {"Axis token", "AXIS", 200, "Error: TOKEN.", "Error: TOKEN"},
        {"Pan title", "PANASONIC", 200, "<html><head><TITLE>401 Unauthorized</title></head></html>", "Unauthorized"},
        {"Pan zero", "PANASONIC", 200, "0", nullptr},
        {"Vivo", "VIVOTEK", 200, "system_date='2026/12/18'\nsystem_time='15:48:20'\n", nullptr},
        {"Vivo gone", "VIVOTEK", 0, "", "No data received."},
        {"Sony gone", "SONY", 0, "", "No data received."},
        {"Sony", "SONY", 200, "", nullptr},
        {"Sam ok", "SAMSUNG", 200, "Result: OK", "Result: O"},
        {"Sam success", "SAMSUNG", 200, "SUCCESS", nullptr},
        {"3S crlf", "3S", 200, "\r\n", nullptr},
        {"3S ok", "3S", 200, "OK", "O"},
        {"Mobotix", "MOBOTIX", 200, "OK", nullptr}, // no rule: not set
        {"Xts 404", "XTS", 404, "not here", "HTTP status 404"},
        {"Lilin 500", "LILIN", 500, "oops", "HTTP status 500"},
        {"Acti", "ACTI", 200, "OK", nullptr},
        {"Truen err", "TRUEN", 200, "ERR", "ER"},
        {"Qihan", "QIHAN", 200, "Result=OK", nullptr},
        {"Dlink", "DLINK", 200, "done", nullptr},
        {"Indigo", "INDIGOVISION", 200, "x", nullptr},
        {"Indigo page", "INDIGOVISION", 200, "<title>Forbidden</title>", "Forbidden"},
        // The set goes over RCP+ and answers nothing either way: its result
        // decides.
        {"Bosch set", "BOSCH", 200, "", nullptr, ""},
        {"Bosch refused", "BOSCH", 200, "", "No data received.", "0x002b"},
    };
    std::vector<std::unique_ptr<mrv::falloway::test::Peer>> peers;
    int cod = 0;
    for (const Row& r : rows) {
        int port = mrv::brennix::test::freeLoopbackPort();
        if (r.rcpFail) {
            peers.push_back(std::make_unique<mrv::falloway::test::Peer>("rcpp_peer.py"));
            const QJsonObject tags{
                {"login", QJsonObject{{"user", QString::fromStdString(user)}, {"password", QString::fromStdString(password)}}},
                {"fail", *r.rcpFail ? QJsonArray{QString::fromLatin1(r.rcpFail)} : QJsonArray{}}};
            peers.back()->control("/__ctl/tags", QJsonDocument(tags).toJson());
            port = peers.back()->port();
        } else if (r.status != 0) {
            peers.push_back(std::make_unique<mrv::falloway::test::Peer>());
            peers.back()->auth("basic", user, password);
            peers.back()->route("*", r.status, r.answer);
            port = peers.back()->port();
        }
        home.exec(QStringLiteral("insert into ref (cod, nm, brnd, mdl, ip, port, usr, pwd, num, pth, um, rs, "
                                 "audio) values (?, ?, ?, '', '127.0.0.1', ?, ?, ?, 0, '', 5, 'r', 0)"),
                  {++cod, QString::fromLatin1(r.name), QString::fromLatin1(r.make), port, QString::fromStdString(user),
                   QString::fromStdString(password)});
    }

    QString summary;
    QList<std::pair<QString, QString>> failures;
    int count = 0;
    cod = 0;
    for (const Row& r : rows) {
        ++cod;
        if (QLatin1String(r.make) == QLatin1String("MOBOTIX"))
            continue;
        const QString name = mrv::monitor::SummaryName(QString::fromLatin1(r.name));
        const QString key = QString::number(cod) + QLatin1Char('$') + name;
        summary += QString::number(cod) + QLatin1Char('@') + name +
                   (r.failure ? QStringLiteral("@ERROR$") : QStringLiteral("@OK$"));
        if (r.failure) {
            failures << std::make_pair(key, QString::fromLatin1(r.failure));
            ++count;
        }
    }
    summary.prepend(QString::number(count) + QLatin1Char('$'));

    NoticeReader reader;
    MonitorProcess yarrowdel("yarrowdel");
    // Every report up to the run's summary (severity 3).
    const QList<NoticedItem> found = reader.untilSummary();
    ASSERT_FALSE(found.isEmpty()) << yarrowdel.output().toStdString();
    EXPECT_EQ(found.last().code, summary) << todaysMonitorLog().toStdString();
    const QList<NoticedItem>* items = &found;
    ASSERT_EQ(yarrowdel.wait(), 0) << yarrowdel.output().toStdString();
    ASSERT_GE(items->size(), 2);
    EXPECT_EQ(items->first().monitor, 1);
    QList<std::pair<QString, QString>> reported;
    for (qsizetype i = 1; i + 1 < items->size(); ++i) {
        EXPECT_EQ(items->at(i).severity, 2);
        EXPECT_EQ(items->at(i).kind, 6);
        reported << std::make_pair(items->at(i).code, items->at(i).text);
    }
    EXPECT_EQ(reported, failures);
    EXPECT_EQ(items->last().severity, 3);

    // The cameras were asked with their login; the log never shows it.
    const QJsonArray asked = peers.front()->takeLog();
    // One command, sent again with the login after the challenge.
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_LE(asked.size(), 2);
    for (const QJsonValue& request : asked)
        EXPECT_TRUE(request.toObject().value("path").toString().startsWith("/axis-cgi/admin/date.cgi?action=set"));
    EXPECT_EQ(asked.last().toObject().value("authorization").toString(), QStringLiteral("Basic"));
    // The RCP+ camera that took the time was written every clock field.
    int writes = 0;
    for (const QJsonValue& request : peers[peers.size() - 2]->takeLog())
        writes += request.toObject().value("direction").toString() == QLatin1String("WRITE") &&
                  request.toObject().value("command").toString() != QLatin1String("0xff00");
    EXPECT_EQ(writes, 6);
    const QByteArray log = todaysMonitorLog();
    EXPECT_TRUE(log.contains("\tYarrowdel: Unauthorized Pan title \r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(password))) << log.toStdString();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(user))) << log.toStdString();
}

// A camera that answers its set with a flood: the probe reads no more than
// a set's answer can be (the camera fails with "No data received."), and an
// answer it does read goes into the monitors' log cut short, one line each.
TEST(Yarrowdel, AFloodingAnswerIsNeitherReadNorLoggedWhole)
{
    ensureApp();
    Home home;
    const struct {
        const char* name;
        std::string answer;
        QString failure;
    } rows[] = {
        {"Flood", std::string(30 << 20, 'x'), QStringLiteral("No data received.")},
        {"Long", std::string(20000, 'y'), QString(19999, QLatin1Char('y'))},
    };
    std::vector<std::unique_ptr<mrv::falloway::test::Peer>> peers;
    int cod = 0;
    for (const auto& r : rows) {
        peers.push_back(std::make_unique<mrv::falloway::test::Peer>());
        peers.back()->route("*", 200, r.answer);
        home.exec(QStringLiteral("insert into ref (cod, nm, brnd, mdl, ip, port, usr, pwd, num, pth, um, rs, "
                                 "audio) values (?, ?, 'AXIS', '', '127.0.0.1', ?, '', '', 0, '', 5, 'r', 0)"),
                  {++cod, QString::fromLatin1(r.name), peers.back()->port()});
    }
    NoticeReader reader;
    MonitorProcess yarrowdel("yarrowdel");
    const QList<NoticedItem> found = reader.untilSummary();
    ASSERT_EQ(yarrowdel.wait(), 0) << yarrowdel.output().toStdString();
    ASSERT_EQ(found.size(), 4);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(found[k + 1].code, QStringLiteral("%1$%2").arg(k + 1).arg(QLatin1String(rows[k].name)));
        EXPECT_EQ(found[k + 1].text, rows[k].failure);
    }
    const QByteArray log = todaysMonitorLog();
    EXPECT_LT(log.size(), 16384);
    for (const QByteArray& line : log.split('\n'))
        EXPECT_LE(line.size(), 4200) << line.left(80).toStdString();
    EXPECT_TRUE(log.contains("\tYarrowdel: No data received.Flood \r\n")) << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains("Yarrowdel: " + QByteArray(4085, 'y') + " [20016 bytes in all]")) << log.left(2000).toStdString();
}

} // namespace
