#pragma once
// A real shared database file with two cameras, a clock the test moves, and
// camera controls that never deliver a frame (a process then stays in its
// starting state, which is all the schedule looks at).
#include "DayTasks.h"
#include "ProcessList.h"
#include "ServiceEnv.h"

#include "database/DateValue.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/TimeHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace sched_test {

inline QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "corrimar_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)a;
    return *QCoreApplication::instance();
}

class SilentSource : public mrv::recording::FrameSource {
public:
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stamp) override
    {
        *stamp = 0;
        return {};
    }
    QByteArray GetCurrentImage() override { return {}; }
    bool playing = false;
};

struct LogLine {
    int msg;
    QString text;
    int flag;
    QString tag;
};

class SchedFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        QDir(home_.path()).mkpath("registry");
        mrv::brennix::modUTC::SetForTests(false);
        const QString file = home_.filePath("vureda.ddd");
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(file, &error)) << error.toStdString();
        // Opened as the service opens it: with the suite's collation.
        db_ = std::make_unique<mrv::brennix::SqlConnection>();
        ASSERT_TRUE(db_->open(file, &error)) << error.toStdString();
        conn_ = db_->database().connectionName();
        rec_ = home_.filePath("rec");
        for (int cam : {7, 8}) {
            sql(QStringLiteral("insert into ref (cod, nm, brnd, mdl, ip, port, usr, pwd, num, pth, um, rs, audio) "
                               "values (%1, 'Cam%1', 'AXIS', 'M1', '127.0.0.1', 80, 'u', 'p', 0, '%2', 5, 'r', 0)")
                    .arg(cam)
                    .arg(rec_));
            sql(QStringLiteral("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) "
                               "values (%1, 0, 10, 1, 50, 5, 0, 0)")
                    .arg(cam));
        }
        env_.writeLog = [this](std::int32_t m, const QString& t, std::uint8_t f, const QString& tag) {
            log_.push_back({m, t, f, tag});
        };
        env_.now = [this] { return now_; };
        env_.getPrmDef = [this](const QString& name, const QString& def) {
            QSqlQuery q(QSqlDatabase::database(conn_));
            q.prepare("select val from prms where nm = ?");
            q.addBindValue(name);
            return q.exec() && q.next() ? q.value(0).toString() : def;
        };
        env_.dbConnection = conn_;
        procs_ = std::make_unique<mrv::corrimar::ProcessList>(env_);
        procs_->setRefreshSignal([this] { ++refreshes_; });
        procs_->setFrameSourceFactory([this](std::int32_t cam) -> std::unique_ptr<mrv::recording::FrameSource> {
            if (offline_)
                return nullptr;
            (void)cam;
            return std::make_unique<SilentSource>();
        });
        tasks_ = std::make_unique<mrv::corrimar::DayTasks>(env_, *procs_);
    }
    void TearDown() override
    {
        tasks_.reset();
        procs_.reset();
        db_.reset();
        ::unsetenv("MORVANE_HOME");
    }
    void sql(const QString& text)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        ASSERT_TRUE(q.exec(text)) << text.toStdString() << " " << q.lastError().text().toStdString();
    }
    // A program over the given cameras (tpe 0: continuous).
    void program(int cod, std::initializer_list<int> cams, int tpe = 0, int actv = 0, const QString& opts = {})
    {
        sql(QStringLiteral("insert into prog (cod, nm, tpe, actv, rtm, wm, wmsc) values (%1, 'P%1', %2, %3, 0, 0, 0)")
                .arg(cod)
                .arg(tpe)
                .arg(actv));
        for (int cam : cams)
            sql(QStringLiteral("insert into progcam (cpr, ccam, pth, audio, actionopts, controlopts, profileid) "
                               "values (%1, %2, '%3', 0, '', '%4', 0)")
                    .arg(cod)
                    .arg(cam)
                    .arg(rec_, opts));
    }
    void weekly(int cod, int day, int h1, int m1, int h2, int m2)
    {
        sql(QStringLiteral("insert into progsem (cpr, d, tms, tme) values (%1, %2, %3, %4)")
                .arg(cod)
                .arg(day)
                .arg(h1 * 256 + m1)
                .arg(h2 * 256 + m2));
    }
    void dated(int cod, const QDateTime& from, const QDateTime& to)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        q.prepare("insert into progan (cpr, dates, datee) values (?, ?, ?)");
        q.addBindValue(cod);
        q.addBindValue(mrv::brennix::toDayNumber(from));
        q.addBindValue(mrv::brennix::toDayNumber(to));
        ASSERT_TRUE(q.exec());
    }
    // 2026-03-02 is a Monday.
    static QDateTime at(int day, int h, int m, int s = 0)
    {
        return QDateTime(QDate(2026, 3, 2).addDays(day - 1), QTime(h, m, s), Qt::UTC);
    }
    // The task list as "dd hh:mm:ss start|stop prog" lines.
    QStringList taskLines() const
    {
        QStringList out;
        for (const auto& t : tasks_->TaskList()) {
            const QDateTime dt = mrv::brennix::fromDayNumber(t.Time);
            out << dt.toString("dd hh:mm:ss") + (t.IsStart ? " start " : " stop ") + QString::number(t.Prog);
        }
        return out;
    }

    QTemporaryDir home_;
    std::unique_ptr<mrv::brennix::SqlConnection> db_;
    QString conn_, rec_;
    QDateTime now_ = at(1, 9, 0);
    bool offline_ = false;
    int refreshes_ = 0;
    std::vector<LogLine> log_;
    mrv::corrimar::ServiceEnv env_;
    std::unique_ptr<mrv::corrimar::ProcessList> procs_;
    std::unique_ptr<mrv::corrimar::DayTasks> tasks_;
};

} // namespace sched_test
