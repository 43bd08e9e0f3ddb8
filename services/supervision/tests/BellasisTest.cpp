// The service-state monitor against a real recording service: its start,
// a hang (SIGSTOP) and the return (SIGCONT), a stop and a restart; the
// service's log lines on the mailslot, "OFF"/"ON" and who may send them;
// a second instance; the end on SIGTERM.
#include "MonitorTestSupport.h"

#include "KeepAlive.h"
#include "SquatEvent.h"

#include "mrv/platform/MailslotClient.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ProcessIdentity.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace mrv::monitor::test;
using mrv::corrimar::test::ServiceProcess;

// The service-state items of a run of notices (kind 8), by code.
QStringList stateCodes(const QList<NoticedItem>& items)
{
    QStringList codes;
    for (const NoticedItem& i : items)
        if (i.kind == 8 || i.code == QLatin1String("599") || i.code == QLatin1String("601"))
            codes << i.code;
    return codes;
}

bool serviceUp() { return mrv::platform::ServiceControl::pid("corrimar").has_value(); }

// One message to the monitor's mailslot as the recording service writes it
// (150 bytes, zero-filled), or as any other writer may.
void sendLine(const QByteArray& text)
{
    QByteArray record = text.left(150);
    record.append(QByteArray(150 - record.size(), '\0'));
    mrv::platform::MailslotClient slot("CorrimarCtr");
    std::string error;
    EXPECT_TRUE(slot.write(record.constData(), std::size_t(record.size()), &error)) << error;
}

// The watched service is found by its pid file, its keep-alive event is
// made anew.
void watchThroughPidFiles()
{
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
}

TEST(Bellasis, FollowsTheRecordingServiceThroughAHangAStopAndARestart)
{
    ensureApp();
    Home home;
    watchThroughPidFiles();
    NoticeReader reader;
    auto corrimar = std::make_unique<ServiceProcess>();
    ASSERT_TRUE(waitFor(serviceUp, std::chrono::seconds(60))) << corrimar->output().toStdString();

    MonitorProcess bellasis("bellasis");
    // A running service with its keep-alive: started, and nothing more.
    auto items = reader.until(QStringLiteral("604"));
    ASSERT_TRUE(items) << bellasis.output().toStdString();
    EXPECT_EQ(stateCodes(*items), (QStringList{"599", "604"}));
    EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("run/bellasis.pid"))));

    // A second monitor says so and ends; the first goes on.
    {
        MonitorProcess second("bellasis");
        EXPECT_EQ(second.wait(), 0);
        items = reader.until(QStringLiteral("601"));
        ASSERT_TRUE(items);
        EXPECT_EQ(stateCodes(*items), QStringList{"601"});
    }

    // Hung: the service still runs but its keep-alive stays away; not
    // operational, a failed check, after six missed tests.
    const pid_t service = static_cast<pid_t>(corrimar->process().processId());
    ASSERT_EQ(::kill(service, SIGSTOP), 0);
    items = reader.until(QStringLiteral("949"));
    ::kill(service, SIGCONT);
    ASSERT_TRUE(items) << bellasis.output().toStdString();
    EXPECT_EQ(stateCodes(*items), QStringList{"949"});
    EXPECT_EQ(items->last().severity, 2);
    EXPECT_EQ(items->last().notice.failed, 1);
    EXPECT_EQ(items->last().text, QStringLiteral("The recording service is running but not responding."));
    // Back once its keep-alive is seen again.
    items = reader.until(QStringLiteral("948"));
    ASSERT_TRUE(items);
    EXPECT_EQ(stateCodes(*items), QStringList{"948"});
    EXPECT_EQ(items->last().severity, 0);
    EXPECT_EQ(items->last().notice.failed, 0);

    // Stopped: an error of the service, no 949.
    EXPECT_EQ(corrimar->terminate(), 0);
    items = reader.until(QStringLiteral("605"));
    ASSERT_TRUE(items);
    EXPECT_EQ(stateCodes(*items), QStringList{"605"});
    EXPECT_EQ(items->last().severity, 1);

    // Restarted: running at once, operational once the new run's keep-alive
    // was seen.
    corrimar = std::make_unique<ServiceProcess>();
    items = reader.until(QStringLiteral("948"));
    ASSERT_TRUE(items) << corrimar->output().toStdString();
    EXPECT_EQ(stateCodes(*items), (QStringList{"604", "948"}));

    EXPECT_EQ(corrimar->terminate(), 0);
    ASSERT_TRUE(reader.until(QStringLiteral("605")));

    // SIGTERM ends the monitor with its end report.
    EXPECT_EQ(bellasis.terminate(), 0) << bellasis.output().toStdString();
    items = reader.until(QStringLiteral("600"), std::chrono::seconds(10));
    ASSERT_TRUE(items);
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("run/bellasis.pid"))));
    ::unsetenv("MORVANE_SERVICE_BACKEND");
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
}

TEST(Bellasis, AServiceBackWithoutItsKeepAliveIsNeverCalledOperational)
{
    ensureApp();
    Home home;
    watchThroughPidFiles();
    NoticeReader reader;
    MonitorProcess bellasis("bellasis");
    ASSERT_TRUE(reader.until(QStringLiteral("605"))) << bellasis.output().toStdString();

    // A "service" that runs (this test's own process) but never signals:
    // running at once, and after the grace wait not operational, with no
    // operational report on the way.
    const QString pidFile = home.path(QStringLiteral("run/corrimar.pid"));
    QDir().mkpath(QFileInfo(pidFile).path());
    {
        QFile f(pidFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(::getpid()) + ' ' +
                QByteArray::number(*mrv::platform::processStartTime(::getpid())) + '\n');
    }
    auto items = reader.until(QStringLiteral("949"), std::chrono::seconds(120));
    ASSERT_TRUE(items) << bellasis.output().toStdString();
    EXPECT_EQ(stateCodes(*items), (QStringList{"604", "949"}));
    EXPECT_EQ(items->last().notice.failed, 1);

    ::unlink(QFile::encodeName(pidFile).constData());
    ASSERT_TRUE(reader.until(QStringLiteral("605")));
    EXPECT_EQ(bellasis.terminate(), 0);
    ASSERT_TRUE(reader.until(QStringLiteral("600"), std::chrono::seconds(10)));
    ::unsetenv("MORVANE_SERVICE_BACKEND");
}

// A user outside the suite who makes the keep-alive event first leaves the
// monitor nothing to follow the recording service's keep-alive by: it says
// so, naming the event's owner, rather than watching nothing in silence.
TEST(Bellasis, SaysWhenAnotherUserMadeTheKeepAliveEventFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making an event as another user needs root";
    ensureApp();
    Home home;
    watchThroughPidFiles();
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
    ASSERT_TRUE(mrv::corrimar::test::squatEvent(mrv::supka::KeepAlive::kEventName,
                                                mrv::platform::NamedEvent::Reset::Auto));
    NoticeReader reader;
    MonitorProcess bellasis("bellasis");
    std::optional<NoticedItem> said;
    while (auto item = reader.next())
        if (item->text.contains(QStringLiteral("the keep-alive event cannot be made"))) {
            said = item;
            break;
        }
    ASSERT_TRUE(said) << bellasis.output().toStdString();
    EXPECT_EQ(said->severity, 1);
    EXPECT_TRUE(said->text.contains(QStringLiteral("owned by user 65534"))) << said->text.toStdString();
    EXPECT_EQ(bellasis.terminate(), 0);
    ::unsetenv("MORVANE_SERVICE_BACKEND");
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
}

TEST(Bellasis, ReportsTheServiceLinesAndObeysOffAndOnOnlyFromTheSuitesUser)
{
    ensureApp();
    Home home;
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    NoticeReader reader;
    MonitorProcess bellasis("bellasis");
    // No recording service: not running.
    ASSERT_TRUE(reader.until(QStringLiteral("605")));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(home.path(QStringLiteral("run/mailslots/corrimarctr"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    struct Case {
        QByteArray message;
        bool reported;
        int severity;
        const char* text;
        const char* code;
    } cases[] = {
        {"1#Disk full$1049$/srv", true, 2, "Disk full", "1049$/srv"},
        {"0#Task started", true, 0, "Task started", ""},
        {"Without flag$7", true, 2, "Without flag", "7"},
        {"1#   $5", false, 0, "", ""},
        {"0#", true, 0, "", ""},
        {"x#not a number", false, 0, "", ""},
        {"1#a#b", true, 2, "1 a b", ""}, // three parts: the whole line
    };
    for (const Case& c : cases) {
        sendLine(c.message);
        sendLine("0#sentinel$end");
        auto items = reader.until(QStringLiteral("end"), std::chrono::seconds(30));
        ASSERT_TRUE(items) << c.message.toStdString();
        ASSERT_EQ(items->size(), c.reported ? 2 : 1) << c.message.toStdString();
        if (!c.reported)
            continue;
        const NoticedItem& i = items->first();
        EXPECT_EQ(i.monitor, 5);
        EXPECT_EQ(i.kind, 0);
        EXPECT_EQ(i.severity, c.severity) << c.message.toStdString();
        EXPECT_EQ(i.text, QString::fromLatin1(c.text)) << c.message.toStdString();
        EXPECT_EQ(i.code, QString::fromLatin1(c.code)) << c.message.toStdString();
        EXPECT_EQ(i.notice.failed, c.severity == 2 ? 1 : 0);
    }

    // "OFF" from the suite's user: one item, then nothing until "ON".
    sendLine("OFF");
    sendLine("1#while off");
    sendLine("ON");
    sendLine("0#sentinel$end");
    auto items = reader.until(QStringLiteral("end"), std::chrono::seconds(30));
    ASSERT_TRUE(items);
    QStringList texts;
    for (const NoticedItem& i : *items)
        texts << i.text;
    EXPECT_EQ(texts, (QStringList{"OFF", "ON", "sentinel"}));

    // "OFF" from any other user changes nothing.
    if (::geteuid() == 0) {
        // The installation open to the group, as the suite's own is.
        ASSERT_EQ(::chmod(QFile::encodeName(home.root()).constData(), 0750), 0);
        const std::string path = home.path(QStringLiteral("run/mailslots/corrimarctr")).toStdString();
        // A member of the suite's group (the mailslot's, where the system
        // has it), so that the socket lets it post.
        const std::string group = std::to_string(mrv::platform::suiteGroup().value_or(::getegid()));
        const auto run = mrv::test::runProgram(
            {"setpriv", "--reuid=65534", "--regid=" + group, "--groups=" + std::to_string(::getegid()), "/usr/bin/python3",
             "-c",
             "import socket,sys; s=socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM); "
             "s.sendto(b'OFF', sys.argv[1])",
             path});
        ASSERT_EQ(run.exit, 0) << run.err;
        sendLine("0#sentinel$end");
        items = reader.until(QStringLiteral("end"), std::chrono::seconds(30));
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 1) << items->first();
    }
    EXPECT_EQ(bellasis.terminate(), 0);
    ASSERT_TRUE(reader.until(QStringLiteral("600"), std::chrono::seconds(10)));
    ::unsetenv("MORVANE_SERVICE_BACKEND");
}

} // namespace
