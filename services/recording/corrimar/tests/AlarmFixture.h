/*
 * Gives each test its own folder, database, clock and captured service log, and reads back what
 * the alarm traces leave behind. SetUp fills the environment before it builds the alarm log over
 * it, and TearDown takes them apart in the reverse direction. Tests move the time through now_,
 * start the console when they want messages, and compare raw file and message bytes.
 */
#pragma once
// A service environment over a real shared database file in a temporary
// installation folder, with the alarm console's mailslot reader, for the
// alarm traces and the device alarm server.
#include "QtTestLoop.h"
#include "ServiceEnv.h"
#include "mdl_Alarm.h"

#include "database/SharedDatabase.h"
#include "recording/TimeHelpers.h"

#include <mrv/platform/MailslotServer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace alarmtest {

// Qt keeps a reference to argc and allows one application object per process, so all of these are
// static and later tests reuse them.
inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "corrimar_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication a(argc, argv);
}

using mrv::testpeers::spinUntil;

// The condition never holds, so the wait lasts its full time.
inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

template <typename T>
void put(QByteArray& b, int at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// Text padded with zeros to `size` bytes (the traces' fixed fields).
inline QByteArray padded(const QByteArray& text, int size)
{
    // Longer text is cut and the bytes are taken as given: "Gate" padded to 50 is 4 bytes and 46
    // zeros.
    QByteArray b = text.left(size);
    b.append(size - b.size(), '\0');
    return b;
}

struct LogLine {
    int id;
    QString text;
    int flag;
    QString tag;
};

class AlarmFixture : public ::testing::Test {
protected:
    // Thursday 17 December 2026, 10:20:30 in the configured zone.
    static QDateTime defaultNow() { return QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30)); }
    static double oleOf(const QDateTime& t)
    {
        // The first division is between integers and drops the milliseconds, as the traces do. The
        // default time gives 46373 days and 37230 / 86400, about 46373.4309.
        return QDate(1899, 12, 30).daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 1000 / 86400.0;
    }

    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        QDir(home_.path()).mkpath("registry");
        mrv::brennix::modUTC::SetForTests(false);
        const QString file = home_.filePath("shared.db");
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(file, &error)) << error.toStdString();
        // Qt registers connections by name for the whole process, so a fresh name keeps the tests
        // apart.
        conn_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn_);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        now_ = defaultNow();
        // Reads now_ at each call, so a test can change the time after SetUp.
        env_.now = [this] { return now_; };
        env_.dbConnection = conn_;
        env_.writeLog = [this](std::int32_t id, const QString& text, std::uint8_t flag, const QString& tag) {
            log_.push_back({id, text, flag, tag});
        };
        // The constructor takes the environment by value, so its fields must be filled before this
        // line.
        alarm_ = std::make_unique<mrv::corrimar::mdl_Alarm>(env_);
        alarm_->setGetText([](std::int32_t n) { return n == 219 ? QStringLiteral("Unknown") : QString(); });
    }
    void TearDown() override
    {
        // The alarm log uses the connection and must be gone before the connection is removed.
        alarm_.reset();
        console_.reset();
        QSqlDatabase::removeDatabase(conn_);
        ::unsetenv("MORVANE_HOME");
    }

    void startConsole()
    {
        std::string error;
        console_ = mrv::platform::MailslotServer::create(mrv::corrimar::mdl_Alarm::kMailslot, 541, &error);
        ASSERT_TRUE(console_) << error;
    }
    // Takes out what is waiting, without a wait, so a second call returns only newer messages.
    // Without a console the list is empty.
    std::vector<QByteArray> datagrams()
    {
        std::vector<QByteArray> out;
        while (console_) {
            auto m = console_->read(std::chrono::milliseconds(0));
            if (!m)
                break;
            out.emplace_back(reinterpret_cast<const char*>(m->data()), static_cast<qsizetype>(m->size()));
        }
        return out;
    }
    // A missing file reads as empty, so a test can count records by size alone.
    QByteArray almFile(const QDate& d = defaultNow().date())
    {
        QFile f(mrv::corrimar::mdl_Alarm::fileFor(d));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed ASSERT leaves only this helper; the calling test runs on, marked as failed.
    void sql(const QString& text, const QVariantList& values = {})
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        ASSERT_TRUE(q.prepare(text)) << text.toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << text.toStdString();
    }
    bool logged(const QString& part) const
    {
        for (const LogLine& l : log_)
            if (l.text.contains(part))
                return true;
        return false;
    }
    QString logText() const
    {
        QString all;
        for (const LogLine& l : log_)
            all += l.text + QLatin1Char('\n');
        return all;
    }

    // Members are destroyed from the last to the first, so the folder outlives everything that
    // uses files in it.
    QTemporaryDir home_;
    QString conn_;
    QDateTime now_;
    mrv::corrimar::ServiceEnv env_;
    std::vector<LogLine> log_;
    std::unique_ptr<mrv::platform::MailslotServer> console_;
    std::unique_ptr<mrv::corrimar::mdl_Alarm> alarm_;
};

} // namespace alarmtest
