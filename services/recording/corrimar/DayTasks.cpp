#include "DayTasks.h"

#include "database/DateValue.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mrv::corrimar {

using recording::ctrlRecording;

namespace {

constexpr double k59Seconds = 59.0 / 86400.0;
constexpr int kRetryMs = 30000;

// Time of day coded as hour * 256 + minute, as a fraction of a day.
double timeOfDay(double coded)
{
    const auto v = static_cast<std::int32_t>(std::llround(coded));
    return ((v / 256) * 60 + (v % 256)) / 1440.0;
}

class Query {
public:
    Query(const QString& connection, const QString& sql, const QVariantList& values)
        : q_(QSqlDatabase::database(connection, false))
    {
        if (!q_.prepare(sql))
            throw std::runtime_error(q_.lastError().text().toStdString());
        for (const QVariant& v : values)
            q_.addBindValue(v);
        if (!q_.exec())
            throw std::runtime_error(q_.lastError().text().toStdString());
    }
    bool next() { return q_.next(); }
    QVariant value(int i) const { return q_.value(i); }

private:
    QSqlQuery q_;
};

QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

DayTasks::DayTasks(ServiceEnv env, ProcessList& procs, QObject* parent)
    : QObject(parent), env_(std::move(env)), procs_(procs)
{
    tmDoTasks_.setSingleShot(true);
    tmDoTasks_.setInterval(5);
    connect(&tmDoTasks_, &QTimer::timeout, this, [this] { DoTasks(false); });
    tmRetry_.setInterval(kRetryMs);
    connect(&tmRetry_, &QTimer::timeout, this, &DayTasks::RetryFailedStarts);
    tmRetry_.start();
}

double DayTasks::nowDay() const { return brennix::toDayNumber(env_.current()); }

std::vector<std::int32_t> DayTasks::programCameras(std::int16_t prog) const
{
    std::vector<std::int32_t> cams;
    Query q(env_.dbConnection, QStringLiteral("select ccam from progcam where cpr = ? order by rowid"), {prog});
    while (q.next())
        cams.push_back(q.value(0).toInt());
    return cams;
}

void DayTasks::GetTaskForToday()
{
    tasks_.clear();
    nextTaskIndex_ = -1;
    try {
        const QDateTime nowTz = env_.current();
        const double now = brennix::toDayNumber(nowTz);
        const double today = std::floor(now);
        const double tomorrow = today + 1;
        // A program without an activity flag is active.
        const QString active = QStringLiteral(" and prog.cod = %1.cpr and coalesce(prog.actv, 0) <> 1 ");

        // Dated periods touching today start at their start, or at midnight
        // when they began on an earlier day.
        {
            Query q(env_.dbConnection,
                    QStringLiteral("select progan.cpr, progan.dates, progan.datee from progan, prog where "
                                   "progan.dates < ? and progan.datee >= ?") +
                        active.arg(QStringLiteral("progan")) + QStringLiteral("order by progan.cpr, progan.dates"),
                    {tomorrow, today});
            while (q.next()) {
                const double start = q.value(1).toDouble();
                tasks_.push_back({std::max(start, today), 1, static_cast<std::int16_t>(q.value(0).toInt())});
            }
        }
        // Dated periods ending today stop at the end of their last minute.
        {
            Query q(env_.dbConnection,
                    QStringLiteral("select progan.cpr, progan.datee from progan, prog where "
                                   "progan.datee >= ? and progan.datee < ?") +
                        active.arg(QStringLiteral("progan")) + QStringLiteral("order by progan.cpr, progan.datee"),
                    {today, tomorrow});
            while (q.next())
                tasks_.push_back(
                    {q.value(1).toDouble() + k59Seconds, 0, static_cast<std::int16_t>(q.value(0).toInt())});
        }
        // Weekly periods of today. One that ends earlier than it starts runs
        // on into the next day: today it only starts, and tomorrow the same
        // row gives a start at midnight and its stop.
        const int weekday = nowTz.date().dayOfWeek(); // 1 = Monday ... 7 = Sunday
        const int yesterday = weekday == 1 ? 7 : weekday - 1;
        {
            Query q(env_.dbConnection,
                    QStringLiteral("select progsem.cpr, progsem.tms, progsem.tme, progsem.d from progsem, prog where "
                                   "progsem.d in (?, ?)") +
                        active.arg(QStringLiteral("progsem")) + QStringLiteral("order by progsem.rowid"),
                    {weekday, yesterday});
            while (q.next()) {
                const auto prog = static_cast<std::int16_t>(q.value(0).toInt());
                const double tms = timeOfDay(q.value(1).toDouble());
                const double tme = timeOfDay(q.value(2).toDouble());
                const int d = q.value(3).toInt();
                const bool overnight = tme < tms;
                if (d == weekday) {
                    tasks_.push_back({today + tms, 1, prog});
                    if (!overnight)
                        tasks_.push_back({today + tme + k59Seconds, 0, prog});
                }
                if (d == yesterday && overnight && d != weekday) {
                    tasks_.push_back({today, 1, prog});
                    tasks_.push_back({today + tme + k59Seconds, 0, prog});
                }
            }
        }
        std::stable_sort(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return a.Time < b.Time; });

        int lastDue = -1;
        for (int i = 0; i < TaskCount(); ++i)
            if (tasks_[static_cast<std::size_t>(i)].Time <= now)
                lastDue = i;
        bringInLine(lastDue);
        nextTaskIndex_ = lastDue + 1;
        nextTaskTime_ = nextTaskIndex_ < TaskCount() ? tasks_[static_cast<std::size_t>(nextTaskIndex_)].Time : kNever;
    } catch (const std::exception& e) {
        tasks_.clear();
        nextTaskIndex_ = -1;
        env_.logError(QStringLiteral("GetTaskForToday 0 : ") + what(e));
    }
}

void DayTasks::bringInLine(int lastDue)
{
    struct Net {
        std::int16_t prog;
        std::int32_t camera;
        std::int16_t count;
    };
    std::vector<Net> net;
    for (int i = 0; i <= lastDue; ++i) {
        const Task& t = tasks_[static_cast<std::size_t>(i)];
        for (std::int32_t cam : programCameras(t.Prog)) {
            auto it = std::find_if(net.begin(), net.end(),
                                   [&](const Net& n) { return n.prog == t.Prog && n.camera == cam; });
            const std::int16_t step = t.IsStart ? 1 : -1;
            if (it == net.end())
                net.push_back({t.Prog, cam, step});
            else
                it->count = static_cast<std::int16_t>(it->count + step);
        }
    }
    // Processes of the schedule that no due period covers stop; alarm
    // recordings (no program) are not the schedule's to stop.
    for (int pos = 0; pos < procs_.procCount();) {
        ctrlRecording* c = procs_.procs()[pos];
        if (c->prog() == -1) {
            ++pos;
            continue;
        }
        auto it = std::find_if(net.begin(), net.end(),
                               [&](const Net& n) { return n.prog == c->prog() && n.camera == c->Camera(); });
        if (it != net.end()) {
            c->setStartStopCnt(it->count);
            if (it->count >= 1) {
                ++pos;
                continue;
            }
        }
        const int before = procs_.procCount();
        c->StopProc();
        if (procs_.procCount() == before)
            ++pos; // a process that did not leave must not stop the walk
    }
    // Starts that failed before their process began are owed only to what
    // the due periods still cover: those are launched (and noted) again here.
    unlisted_.clear();
    for (const Net& n : net) {
        if (n.count < 1 || procs_.findProc(n.prog, n.camera))
            continue;
        launchCounted(n.prog, n.camera, n.count);
    }
}

void DayTasks::launchCounted(std::int16_t prog, std::int32_t camera, std::int16_t count)
{
    std::erase_if(unlisted_, [&](const Unlisted& u) { return u.prog == prog && u.camera == camera; });
    LaunchProc(prog, camera);
    if (ctrlRecording* c = procs_.findProc(prog, camera))
        c->setStartStopCnt(count);
    else if (startedUnlisted_)
        unlisted_.push_back({prog, camera, count});
}

std::int16_t DayTasks::DoTasks(bool runAll)
{
    const double limit = nowDay() + (runAll ? 1.0 : 0.0);
    nextTaskTime_ = kNever;
    if (TaskCount() == 0 || nextTaskIndex_ >= TaskCount() || nextTaskIndex_ < 0)
        return 0;
    try {
        int i = nextTaskIndex_;
        for (; i < TaskCount(); ++i) {
            if (tasks_[static_cast<std::size_t>(i)].Time > limit)
                break;
            LaunchTask(i);
        }
        if (i < TaskCount()) {
            nextTaskIndex_ = i;
            nextTaskTime_ = tasks_[static_cast<std::size_t>(i)].Time;
        } else {
            nextTaskIndex_ = TaskCount();
        }
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("DoTasks ") + what(e));
    }
    return 0;
}

void DayTasks::LaunchTask(int index)
{
    if (index < 0 || index >= TaskCount())
        return;
    const Task t = tasks_[static_cast<std::size_t>(index)];
    try {
        if (t.IsStart) {
            Query q(env_.dbConnection,
                    QStringLiteral("select prog.tpe, progcam.ccam from prog, progcam where prog.cod = ? and "
                                   "progcam.cpr = prog.cod order by progcam.rowid"),
                    {t.Prog});
            std::vector<std::int32_t> cams;
            while (q.next())
                cams.push_back(q.value(1).toInt());
            for (std::int32_t cam : cams) {
                bool found = false;
                for (ctrlRecording* c : procs_.procs()) {
                    if (c->prog() == t.Prog && c->Camera() == cam) {
                        c->setStartStopCnt(static_cast<std::int16_t>(c->StartStopCnt() + 1));
                        found = true;
                    }
                }
                if (found)
                    continue;
                // A start still owed from an earlier period counts this one too.
                std::int16_t count = 1;
                for (const Unlisted& u : unlisted_)
                    if (u.prog == t.Prog && u.camera == cam)
                        count = static_cast<std::int16_t>(u.count + 1);
                launchCounted(t.Prog, cam, count);
            }
            return;
        }
        for (auto it = unlisted_.begin(); it != unlisted_.end();) {
            if (it->prog == t.Prog && it->count <= 1) {
                it = unlisted_.erase(it);
            } else {
                if (it->prog == t.Prog)
                    --it->count;
                ++it;
            }
        }
        for (int pos = 0; pos < procs_.procCount();) {
            ctrlRecording* c = procs_.procs()[pos];
            if (c->prog() != t.Prog) {
                ++pos;
                continue;
            }
            if (c->StartStopCnt() <= 1) {
                const int before = procs_.procCount();
                c->StopProc();
                if (procs_.procCount() == before)
                    ++pos;
            } else {
                c->setStartStopCnt(static_cast<std::int16_t>(c->StartStopCnt() - 1));
                ++pos;
            }
        }
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("LaunchTask 0 : ") + what(e));
    }
}

std::int16_t DayTasks::LaunchProc(std::int16_t prog, std::int32_t camera)
{
    startedUnlisted_ = false;
    try {
        Query q(env_.dbConnection,
                QStringLiteral("select prog.rtm, prog.wm, prog.wmsc, prog.tpe, progcam.controlopts from prog, progcam "
                               "where prog.cod = ? and progcam.ccam = ? and progcam.cpr = ?"),
                {prog, camera, prog});
        if (!q.next()) {
            env_.log(0, QStringLiteral("Error LaunchProc. "), 1);
            return -1;
        }
        const std::int32_t rtm = q.value(0).toInt();
        const bool wm = q.value(1).toInt() != 0;
        const std::int32_t wmsc = q.value(2).toInt();
        const std::int32_t tpe = q.value(3).toInt();
        const QString opts = q.value(4).toString();
        const std::int32_t type = tpe & 15;
        if (type == 3 && opts.size() < 7)
            return 0;
        if (type >= 6)
            return 0;

        ctrlRecording* c = procs_.TakeElement(camera);
        static constexpr std::int32_t kModes[] = {0, 1, 2, -1, 11, 12};
        if (type != 3) {
            c->setRecordingMode(kModes[type]);
            if (type != 2)
                c->setProcFlag(tpe);
        } else {
            const QStringList f = (opts + QStringLiteral("#0#0")).split(QLatin1Char('#'));
            const auto is1 = [&](int i) { return f.value(i) == QLatin1String("1"); };
            std::int32_t mode = 0;
            if (!is1(4))
                mode = is1(5) ? 6 : (is1(2) ? 5 : 4);
            else
                mode = is1(5) ? 9 : (is1(2) ? 8 : 7);
            c->setRecordingMode(mode);
            c->SetControlInput(f.value(0).trimmed().toInt(), f.value(1) != QLatin1String("0"));
            c->setInsertMarkers(is1(3));
        }
        c->StartProc(prog, camera, wm, wmsc, rtm);
        startedUnlisted_ = !procs_.procs().contains(c);
        procs_.Release(c);
        if (type == 3)
            c->SetZEMBState(procs_.lastOutputState());
        return 0;
    } catch (const std::exception& e) {
        env_.log(0, QStringLiteral("Error LaunchProc. ") + what(e), 1);
        return -1;
    }
}

double DayTasks::GetNextStopTime(int position) const
{
    const ctrlRecording* c = procs_.procAt(position);
    if (!c)
        return 0;
    const double now = nowDay();
    for (const Task& t : tasks_)
        if (!t.IsStart && t.Prog == c->prog() && t.Time > now)
            return t.Time;
    return 0;
}

void DayTasks::RunRemainingTasks()
{
    if (nextTaskIndex_ >= 0 && nextTaskIndex_ < TaskCount())
        DoTasks(true);
}

bool DayTasks::RestartProc(std::int32_t hwnd)
{
    ctrlRecording* old = procs_.findProc(hwnd);
    if (!old)
        return false;
    const std::int16_t prog = old->prog();
    const std::int32_t camera = old->Camera();
    const std::int16_t count = old->StartStopCnt();
    const int before = procs_.procCount();
    if (LaunchProc(prog, camera) != 0)
        return false;
    if (startedUnlisted_ && prog != -1) {
        std::erase_if(unlisted_, [&](const Unlisted& u) { return u.prog == prog && u.camera == camera; });
        unlisted_.push_back({prog, camera, std::max<std::int16_t>(count, 1)});
    }
    if (procs_.procCount() > before) {
        ctrlRecording* fresh = procs_.procs().last();
        if (fresh != old)
            fresh->setStartStopCnt(std::max<std::int16_t>(count, 1));
    }
    if (procs_.findProc(hwnd))
        old->StopProc();
    return true;
}

void DayTasks::RetryFailedStarts()
{
    std::vector<std::int32_t> failed;
    for (ctrlRecording* c : procs_.procs())
        if (c->state() == ctrlRecording::Failed && !c->retriesItsRecording() && c->prog() != -1 &&
            c->StartStopCnt() >= 1)
            failed.push_back(c->hwnd());
    for (std::int32_t hwnd : failed) {
        ctrlRecording* c = procs_.findProc(hwnd);
        if (!c)
            continue;
        const std::int16_t prog = c->prog();
        const std::int32_t camera = c->Camera();
        const std::int16_t count = c->StartStopCnt();
        env_.debug(QStringLiteral("Starting again ") + QString::number(prog) + QLatin1Char('$') +
                   QString::number(camera));
        c->StopProc();
        launchCounted(prog, camera, count);
    }
    // Starts that failed before their process entered the list.
    const std::vector<Unlisted> owed = unlisted_;
    for (const Unlisted& u : owed) {
        if (procs_.findProc(u.prog, u.camera))
            continue;
        env_.debug(QStringLiteral("Starting again ") + QString::number(u.prog) + QLatin1Char('$') +
                   QString::number(u.camera));
        launchCounted(u.prog, u.camera, u.count);
    }
}

} // namespace mrv::corrimar
