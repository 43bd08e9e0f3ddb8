#pragma once
// What the health monitors' tests share: the supervision service's side of
// the notices (a reader of the mailslot "supproc" that turns every notice
// into the item it names), the monitor programs as processes of the test's
// installation (corrimar's test home: database, registry, texts), and the
// monitors' daily log.
#include "MonitorNotice.h"
#include "SupprocLog.h"

#include "C_Supfile.h"
#include "SpineTestSupport.h"
#include "TestApp.h"

#include "mrv/platform/MailslotServer.h"

#include <mrv/test/PeerProcess.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mrv::monitor::test {

using mrv::corrimar::test::Home;
using mrv::corrimar::test::readFile;
using mrv::corrimar::test::runTool;
using mrv::corrimar::test::waitFor;

using corrimar_test::ensureApp;

// One notice and the item it points at.
struct NoticedItem {
    MonitorNotice notice;
    int monitor = -1;
    int severity = -1;
    int kind = -1;
    QString text;
    QString code;
};

inline std::ostream& operator<<(std::ostream& os, const NoticedItem& i)
{
    return os << "{pos " << i.notice.position << " failed " << int(i.notice.failed) << ": " << i.monitor << '#'
              << i.severity << '#' << i.kind << '#' << i.text.toStdString() << '#' << i.code.toStdString() << '}';
}

// The supervision service's end of the notices.
class NoticeReader {
public:
    NoticeReader()
    {
        std::string error;
        slot_ = mrv::platform::MailslotServer::create(kNoticeMailslot, 0, &error);
        EXPECT_TRUE(slot_) << error;
    }

    // The next notice within `timeout`, with its item read back.
    std::optional<NoticedItem> next(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        if (!slot_)
            return std::nullopt;
        const auto bytes = slot_->read(timeout);
        if (!bytes)
            return std::nullopt;
        NoticedItem item;
        const auto notice =
            MonitorNotice::decode(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
        EXPECT_TRUE(notice) << "a notice of " << bytes->size() << " bytes";
        if (!notice)
            return item;
        item.notice = *notice;
        mrv::supervision::C_Supfile file;
        EXPECT_EQ(file.ReadFile(notice->position), 0) << "no item at " << notice->position;
        const QStringList f = file.ReturnItm().split(QLatin1Char('#'));
        if (f.size() >= 5) {
            item.monitor = f[0].toInt();
            item.severity = f[1].toInt();
            item.kind = f[2].toInt();
            item.text = f[3];
            item.code = f[4];
        }
        EXPECT_EQ(item.monitor, notice->monitor);
        EXPECT_EQ(item.severity, notice->severity);
        return item;
    }

    // Notices up to the first whose code is `code` (that one included);
    // nullopt when none came within `timeout`.
    std::optional<QList<NoticedItem>> until(const QString& code,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(90))
    {
        QList<NoticedItem> items;
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            auto item = next(left);
            if (!item)
                break;
            items << *item;
            if (item->code == code)
                return items;
        }
        return std::nullopt;
    }

    // Every notice of a probe's run up to its summary (severity 3), or up
    // to the first that did not come within `timeout` of the one before.
    QList<NoticedItem> untilSummary(std::chrono::milliseconds timeout = std::chrono::minutes(3))
    {
        QList<NoticedItem> found;
        while (found.isEmpty() || found.last().severity != 3) {
            auto item = next(timeout);
            if (!item)
                break;
            found << *item;
        }
        return found;
    }

private:
    std::unique_ptr<mrv::platform::MailslotServer> slot_;
};

// A monitor program of the build as a process of the test's installation;
// `drives` are the drives the probes look at.
class MonitorProcess {
public:
    explicit MonitorProcess(const char* program, const QStringList& drives = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MORVANE_SERVICE_BACKEND"), QStringLiteral("pidfiles"));
        env.insert(QStringLiteral("MORVANE_MONITOR_DRIVES"), drives.join(QLatin1Char('|')));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QString(mrv::test::program(program)), {});
        EXPECT_TRUE(process_.waitForStarted(10000)) << program;
    }
    ~MonitorProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // The exit code once it ended by itself (-1: still running or killed).
    int wait(int timeoutMs = 120000)
    {
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    int terminate(int timeoutMs = 60000)
    {
        ::kill(pid(), SIGTERM);
        return wait(timeoutMs);
    }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    QByteArray output() { return process_.readAll(); }

private:
    QProcess process_;
};

// The monitors' log of today.
inline QByteArray todaysMonitorLog()
{
    return readFile(SupprocLog::folder() + SupprocLog::fileName(QDate::currentDate()));
}

} // namespace mrv::monitor::test
