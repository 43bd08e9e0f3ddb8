#include "TimedJobs.h"

#include "database/DateValue.h"
#include "mrv/platform/InstallationFolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <spawn.h>
#include <sys/wait.h>

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace mrv::corrimar {

using recording::RecPathEntry;

namespace {
constexpr double kHour = 1.0 / 24.0;
constexpr double kMinute = 1.0 / 1440.0;
// A run that did not reach its share and left the unit with less than this
// more room than it had when it began freed nothing. Only the unit's own
// figure counts: the cameras' last write rate says nothing of what they
// wrote meanwhile (a camera refused for lack of room writes nothing, and
// keeps its last figure).
constexpr double kFreedNothingBytes = 64.0 * 1024;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TimedJobs::TimedJobs(ServiceEnv env, DayTasks& tasks, recording::RecPaths& paths, QObject* parent)
    : QObject(parent), env_(std::move(env)), tasks_(tasks), paths_(paths),
      retentionTool_(QString::fromStdString((platform::InstallationFolder::executableDir() / "ketterly").string()))
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TimedJobs::TimerProc);
}

TimedJobs::~TimedJobs() { stop(); }

double TimedJobs::nowDay() const { return brennix::toDayNumber(env_.current()); }

void TimedJobs::start()
{
    const double now = nowDay();
    nextDayChange_ = std::floor(now);
    tasks_.setNextTaskTime(DayTasks::kNever);
    nextExpiredRun_ = now + kHour;
    nextCheck_ = now + kMinute;
    timer_.start();
}

void TimedJobs::stop() { timer_.stop(); }

void TimedJobs::TimerProc()
{
    double now = 0;
    try {
        now = nowDay();
    } catch (...) {
        return;
    }
    const auto guarded = [this](const char* name, const std::function<void()>& job) {
        try {
            job();
        } catch (const std::exception& e) {
            env_.logError(QString::fromLatin1(name) + QStringLiteral(" 0 : ") + QString::fromUtf8(e.what()));
        }
    };
    if (now >= nextDayChange_)
        guarded("DailyRefresh", [this] { DailyRefresh(); });
    if (now >= tasks_.NextTaskTime())
        guarded("TaskTm", [this] { TaskTm(); });
    if (now >= nextExpiredRun_)
        guarded("LaunchExpiredRun", [this] { LaunchExpiredRun(); });
    if (now >= nextCheck_)
        guarded("CheckAlcombe", [this] { CheckAlcombe(); });
    else
        guarded("CheckAlcombe", [this] { checkUnits(false); });
}

void TimedJobs::CheckFreeSpaceSoon(bool recordingEnded)
{
    soonDue_ = true;
    if (recordingEnded)
        for (UnitWatch& w : watch_)
            w.tryAgain = true;
    // Every image of a camera that finds its unit full asks: one look a
    // second is enough, the next tick takes the others.
    const qint64 now = steadyMs();
    if (!recordingEnded && lastSoonMs_ >= 0 && now - lastSoonMs_ < 1000)
        return;
    lastSoonMs_ = now;
    QTimer::singleShot(0, this, [this] {
        try {
            checkUnits(false);
        } catch (const std::exception& e) {
            env_.logError(QStringLiteral("CheckAlcombe 0 : ") + QString::fromUtf8(e.what()));
        }
    });
}

double TimedJobs::WantedShare(double threshold, double bytesPerSecond, double totalBytes)
{
    if (threshold <= 0 || totalBytes <= 0 || bytesPerSecond <= 0)
        return threshold;
    const double margin = bytesPerSecond * kMarginSeconds / totalBytes;
    return std::max(threshold, std::min(threshold + margin, kMaxMarginShare));
}

void TimedJobs::DailyRefresh()
{
    try {
        const double now = nowDay();
        tasks_.setNextTaskTime(DayTasks::kNever);
        tasks_.RunRemainingTasks();
        nextDayChange_ = std::floor(now) + 1;
        tasks_.GetTaskForToday();
        if (launchBackup_)
            launchBackup_();
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("DailyRefresh 0 : ") + QString::fromUtf8(e.what()));
    }
    // After the day's tasks, which nothing a member does to the user log's
    // names may delay, and whether or not they could be built.
    if (prepareUserLog_)
        prepareUserLog_();
}

void TimedJobs::TaskTm()
{
    tasks_.setNextTaskTime(DayTasks::kNever);
    tasks_.startTaskTimer();
}

pid_t TimedJobs::spawn(const QStringList& args) const
{
    const QByteArray program = QFile::encodeName(retentionTool_);
    std::vector<QByteArray> store;
    store.push_back(program);
    for (const QString& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

bool TimedJobs::stillRunning(pid_t pid, int* exitCode)
{
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0)
        return true;
    // Ended (reaped now), or no longer ours to wait for.
    if (exitCode)
        *exitCode = r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void TimedJobs::LaunchExpiredRun()
{
    nextExpiredRun_ = nowDay() + kHour;
    if (expiredRun_ != 0) {
        if (stillRunning(expiredRun_)) {
            env_.log(0, QStringLiteral("Still processing expired recordings"), 0, QStringLiteral("-1"));
            return;
        }
        expiredRun_ = 0;
    }
    env_.log(0, QStringLiteral("Processing expired recordings..."), 0, QStringLiteral("-1"));
    expiredRun_ = spawn({});
}

QString TimedJobs::GetUnitThreshold(const RecPathEntry& unit) const
{
    return recording::GetUnitThreshold(env_.dbConnection, unit.unit, unit.pathText);
}

void TimedJobs::ReportEarlyDeletion(const RecPathEntry& unit)
{
    QString prefix = unit.unit;
    const QChar sep = unit.isShare() ? QLatin1Char('\\') : QLatin1Char('/');
    if (!prefix.endsWith(sep))
        prefix += sep;
    const QDateTime now = env_.current();
    // The recording control leaves `lock` empty on the rows it adds: an
    // empty lock is an unlocked recording.
    QSqlQuery q(QSqlDatabase::database(env_.dbConnection, false));
    if (!q.prepare(QStringLiteral("select file from recs where coalesce(lock, 0) = 0 and rectype = 1 and "
                                  "((cadtime < 0 and -cadtime > ?) or (cadtime > 0 and cadtime > ?)) and "
                                  "substr(file, 1, ?) = ? order by abs(inittime)")))
        return;
    q.addBindValue(brennix::toDayNumber(now.toUTC()));
    q.addBindValue(brennix::toDayNumber(now));
    q.addBindValue(static_cast<int>(prefix.size()));
    q.addBindValue(prefix);
    if (q.exec() && q.next())
        env_.log(0, QStringLiteral("A recording was deleted before its expiry."), 1, {});
}

void TimedJobs::CheckAlcombe()
{
    nextCheck_ = nowDay() + kMinute;
    checkUnits(true);
}

void TimedJobs::runEnded(RecPathEntry& e, UnitWatch& w, int exitCode)
{
    double freeBytes = 0, total = 0;
    if (!recording::GetPathSpace(e.pathText, &freeBytes, &total))
        return;
    const bool afterCut = std::exchange(w.runAfterCut, false);
    // The tool ends with 0 once the unit's free share reached what it was
    // asked for: that run freed room even when the recordings took some of
    // it back before it was reaped.
    if (exitCode == 0 || freeBytes > w.freeAtRun + kFreedNothingBytes) {
        w.cutInVain = false;
        if (w.stuck)
            env_.log(0, QStringLiteral("CheckAlcombe: retention frees room on %1 again, after %2 runs that freed none")
                             .arg(e.unit)
                             .arg(w.runsFreeingNothing));
        w.stuck = false;
        w.runsFreeingNothing = 0;
        return;
    }
    // A cut recording that this run could not delete either (outside the
    // folders retention may delete in, locked): no more cuts until a run
    // frees something, or every recording would be cut in pieces.
    w.cutInVain = w.cutInVain || afterCut;
    if (askCut(e, w, freeBytes, total))
        return;
    ++w.runsFreeingNothing;
    if (!std::exchange(w.stuck, true))
        env_.logError(QStringLiteral("CheckAlcombe: retention freed no room on %1 (its recordings are locked, expired "
                                     "or still being written); it runs there again at each minute's check")
                          .arg(e.unit));
}

bool TimedJobs::askCut(const RecPathEntry& e, UnitWatch& w, double freeBytes, double total)
{
    if (!cut_ || w.cutInVain || w.cutAsked || total <= 0)
        return false;
    const double short_ = WantedShare(w.percent / 100.0, unitRate_ ? unitRate_(e) : 0, total) * total - freeBytes;
    // Only a recording that holds a good part of the unit is worth its cut:
    // a unit that other files fill is not helped by recordings in pieces.
    if (short_ <= 0 || !cut_(e, std::max(short_, kMinCutShare * total)))
        return false;
    w.cutAsked = true; // the next run follows the cut recording's end
    return true;
}

void TimedJobs::checkUnits(bool minute)
{
    const bool reread = minute || std::exchange(soonDue_, false);
    for (RecPathEntry& e : paths_.entries()) {
        UnitWatch& w = watch_[e.unit];
        if (e.retentionRun != 0) {
            int exitCode = -1;
            if (stillRunning(e.retentionRun, &exitCode))
                continue; // one run per unit at a time
            e.retentionRun = 0;
            runEnded(e, w, exitCode);
        }
        if (e.useCount < 1)
            continue;
        QString why;
        double freeBytes = 0, total = 0;
        if (!recording::GetPathSpace(e.pathText, &freeBytes, &total, &why)) {
            if (!unreadable_.contains(e.unit))
                env_.logError(QStringLiteral("CheckAlcombe: the free space of ") + e.unit +
                              QStringLiteral(" cannot be read, no recordings are deleted there: ") + why);
            unreadable_.insert(e.unit);
            continue;
        }
        unreadable_.remove(e.unit);
        const double free = total > 0 ? freeBytes / total : 0.99;
        if (minute)
            env_.debug(QStringLiteral("CheckAlcombe: ") + QString::number(free) + QStringLiteral(" Free in ") + e.unit);
        if (reread || w.percent < 0) {
            bool ok = false;
            const double percent = GetUnitThreshold(e).trimmed().toDouble(&ok);
            if (!ok)
                throw std::runtime_error("the free-space threshold of " + e.unit.toStdString() + " is not a number");
            w.percent = percent;
        }
        const double wanted = WantedShare(w.percent / 100.0, unitRate_ ? unitRate_(e) : 0, total);
        if (wanted > free) {
            if (!minute && (w.stuck || w.cutAsked) && !w.tryAgain) {
                // A run that freed nothing waits for the minute, or for the
                // cut; the recordings still being written may have grown
                // worth a cut meanwhile.
                if (w.stuck)
                    askCut(e, w, freeBytes, total);
                continue;
            }
            w.runAfterCut = std::exchange(w.cutAsked, false) && w.tryAgain;
            w.tryAgain = false;
            // Said when the unit falls short, not at every run while it
            // stays short.
            if (!std::exchange(w.runningShort, true)) {
                env_.log(1093, e.unit, 0, {});
                ReportEarlyDeletion(e);
            }
            e.retentionRun = spawn({QStringLiteral("oldest"), e.unit + QStringLiteral("##") + QString::number(wanted)});
            w.freeAtRun = freeBytes;
            if (e.retentionRun == 0)
                env_.logError(QStringLiteral("CheckAlcombe"));
        } else if (std::exchange(w.runningShort, false)) {
            if (w.stuck)
                env_.log(0, QStringLiteral("CheckAlcombe: %1 has room again, after %2 retention runs that freed none")
                                 .arg(e.unit)
                                 .arg(w.runsFreeingNothing));
            else
                env_.log(0, QStringLiteral("CheckAlcombe: %1 has room again").arg(e.unit));
            w.stuck = false;
            w.runsFreeingNothing = 0;
        }
    }
}

} // namespace mrv::corrimar
