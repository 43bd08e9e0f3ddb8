#include "Retention.h"

#include "RecPaths.h"
#include "database/SqlConnection.h"
#include "files/modNetShare.h"
#include "recording/CRecording.h"
#include "recording/CStennard.h"
#include "recording/RecordTypes.h"
#include "recording/RecordingLock.h"
#include "recording/RecordingRoots.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/NamedMutex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace mrv::ketterly {
namespace {

namespace bt = mrv::brennix;

constexpr auto kLockWait = std::chrono::milliseconds(2000);
constexpr double kLegacyTime = 2e17; // descriptor times of the oldest layout

bool isShare(const QString& unit) { return unit.startsWith(QStringLiteral("\\\\")); }

// Day number of a recording time (FILETIME of the recording's time base).
double dayOf(std::int64_t fileTime)
{
    const bt::DateMs d = bt::modTimeFuncs::FileTimeToDate(fileTime);
    return d.date + d.ms / 86400000.0;
}

// Hours, minutes and seconds packed as the recs rows keep a duration.
double packedDuration(double init, double end)
{
    const auto s = static_cast<std::int64_t>(std::floor((end - init) * 86400.0 + 1e-6));
    return s > 0 ? static_cast<double>((s / 3600) * 65536 + ((s % 3600) / 60) * 256 + (s % 60)) : 0.0;
}

// Now in the configured zone and in UTC (recs keeps UTC times negated).
struct Now {
    double local = bt::modTimeZones::NowTZ();
    double utc = bt::modTimeZones::LocalToUTC(local);
};

// The files of a recording's set: "<name>.*" beside it.
QStringList setFiles(const QString& base)
{
    QStringList out;
    for (const std::string& f : bt::RecordingSetFiles(base.toStdString()))
        out << QString::fromStdString(f);
    return out;
}

struct Descriptor {
    bt::DscHeader header;
    std::vector<bt::DscItem> items;
};

std::optional<Descriptor> readDescriptor(const std::string& path)
{
    try {
        bt::CStennard f;
        f.FileOpen(path, bt::kOpenRead);
        Descriptor d;
        f.FileSeek(1);
        if (f.FileGet(&d.header, bt::kDscHeaderBytes, bt::OT_DSCHEADER) != bt::kDscHeaderBytes)
            return std::nullopt;
        for (std::int32_t i = 0; i < d.header.sectionCount; ++i) {
            bt::DscItem it;
            f.FileSeek(bt::kDscHeaderBytes + bt::kDscItemBytes * i + 1);
            if (f.FileGet(&it, bt::kDscItemBytes, bt::OT_DSCITEM) != bt::kDscItemBytes)
                return std::nullopt;
            if (i > 0 && it.start == 0 && it.section == 0)
                break; // an item the writer never filled: the list ends before it
            d.items.push_back(it);
        }
        f.FileClose();
        return d;
    } catch (...) {
        return std::nullopt;
    }
}

// Writes the descriptor beside the old one and puts it in its place in one
// step, so a reader sees either the old or the new list.
bool replaceDescriptor(const std::string& path, const Descriptor& d)
{
    const std::string tmp = path + ".new";
    std::remove(tmp.c_str());
    try {
        bt::CStennard f;
        f.FileOpen(tmp, bt::kOpenWrite);
        f.FileSeek(1);
        bt::DscHeader h = d.header;
        f.FilePut(&h, bt::kDscHeaderBytes, bt::OT_DSCHEADER);
        for (const bt::DscItem& item : d.items) {
            bt::DscItem it = item;
            f.FilePut(&it, bt::kDscItemBytes, bt::OT_DSCITEM);
        }
        f.FileClose();
    } catch (...) {
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& args)
{
    CommandLine c;
    if (args.isEmpty()) {
        c.kind = CommandLine::Expired;
        return c;
    }
    const QString line = args.join(QLatin1Char(' '));
    const QString word = QStringLiteral("oldest ");
    if (!line.startsWith(word, Qt::CaseInsensitive)) {
        c.why = QStringLiteral("expected no arguments, or oldest <unit>##<fraction>");
        return c;
    }
    const QString rest = line.mid(word.size());
    const qsizetype at = rest.lastIndexOf(QStringLiteral("##"));
    if (at < 0) {
        c.why = QStringLiteral("expected oldest <unit>##<fraction>");
        return c;
    }
    const QString unit = rest.left(at).trimmed();
    if (unit.contains(QLatin1Char('\t')) || (isShare(unit) && unit.contains(QLatin1Char('@')))) {
        // A login on a command line is visible to every local user; shares
        // are reached through their mount points instead.
        c.why = QStringLiteral("a unit never carries a login");
        return c;
    }
    bool ok = false;
    const double fraction = rest.mid(at + 2).trimmed().toDouble(&ok); // "." whatever the locale
    if (unit.isEmpty() || !ok || !(fraction >= 0 && fraction <= 1)) {
        c.why = QStringLiteral("expected a unit and a fraction from 0 to 1 written with \".\"");
        return c;
    }
    c.kind = CommandLine::Oldest;
    c.unit = unit;
    c.fraction = fraction;
    return c;
}

Retention::Retention(QString connection, RetentionLog log)
    : connection_(std::move(connection)), log_(std::move(log)),
      freeShare_([](const QString& unit) { return recording::GetFreeShare(unit); })
{
}

QString Retention::UnitFolder(const QString& unit)
{
    if (!isShare(unit))
        return QDir::cleanPath(unit);
    const QString mounted = QString::fromStdString(bt::modNetShare::MountedPath(unit.toStdString()));
    return isShare(mounted) ? QString() : QDir::cleanPath(mounted);
}

bool Retention::execute(const QString& sql, const QVariantList& values) const
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    log_.error(QStringLiteral("Database: ") + q.lastError().text());
    return false;
}

QList<Retention::Rec> Retention::select(const QString& where, const QVariantList& values) const
{
    QList<Rec> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select id, file, inittime, endtime, frames, whenexpired from recs where "
                                  "file is not null and file <> '' and coalesce(lock, 0) = 0 and (") +
                   where + QStringLiteral(") order by abs(inittime), id"))) {
        log_.error(QStringLiteral("Database: ") + q.lastError().text());
        return out;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        log_.error(QStringLiteral("Database: ") + q.lastError().text());
        return out;
    }
    while (q.next()) {
        Rec r;
        r.id = q.value(0).toInt();
        QString file = QString::fromStdString(bt::modNetShare::LocalPath(q.value(1).toString().toStdString()));
        for (const char* ext : {".dsc", ".dat"})
            if (file.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
                file.chop(4);
        r.base = file;
        r.inittime = q.value(2).toDouble();
        r.hasEnd = !q.value(3).isNull();
        r.endtime = q.value(3).toDouble();
        r.hasFrames = !q.value(4).isNull();
        r.frames = q.value(4).toInt();
        r.whenexpired = q.value(5).isNull() ? -1 : q.value(5).toInt();
        out.append(r);
    }
    return out;
}

bool Retention::inUse(const QString& base)
{
    for (const QString& f : setFiles(base))
        if (!platform::FileShareLock::isUnshared(QFile::encodeName(f).toStdString()))
            return true;
    return false;
}

bool Retention::onUnit(const Rec& r, const QString& unit, const QString& folder) const
{
    if (isShare(unit))
        return r.base.startsWith(folder + QLatin1Char('/'));
    return recording::RecPaths::MountPointOf(QFileInfo(r.base).path()) == recording::RecPaths::MountPointOf(folder);
}

bool Retention::deleteRecording(const Rec& r)
{
    if (!setFiles(r.base).isEmpty()) {
        // Only in the recording folders the installation records into: a
        // row naming any other file keeps it, and the row stays too.
        if (!roots_)
            roots_ = bt::RecordingRoots::Configured(QSqlDatabase::database(connection_, false));
        if (!roots_->contains(r.base.toStdString())) {
            log_.error(QStringLiteral("Recording ") + r.base +
                       QStringLiteral(" lies outside the recording folders of the cameras and programs; it is kept"));
            return false;
        }
        bt::CRecording rec;
        rec.setRecordingRoots(*roots_);
        rec.DeleteRecording(r.base.toStdString(), true);
        if (!setFiles(r.base).isEmpty()) {
            log_.error(QStringLiteral("Cannot delete the files of recording ") + r.base);
            return false;
        }
    }
    execute(QStringLiteral("delete from objpriv where idObj = ? and ObjType = 6"), {r.id});
    return execute(QStringLiteral("delete from recs where id = ?"), {r.id});
}

Retention::Step Retention::deleteOldestSection(Rec& r)
{
    bt::RecordingLock lock(r.base.toStdString());
    bt::RecordingLocker locker(lock, kLockWait);
    if (!locker.owns() || inUse(r.base))
        return Step::Skipped;
    const std::string dsc = r.base.toStdString() + ".dsc";
    // Audio, metadata and text tracks have section lists of their own; such
    // a set is deleted whole rather than left with lists that disagree.
    bool tracks = false;
    for (const QString& f : setFiles(r.base))
        tracks = tracks || f.endsWith(QStringLiteral(".ads")) || f.endsWith(QStringLiteral(".syn")) ||
                 f.endsWith(QStringLiteral(".tes")) || f.endsWith(QStringLiteral(".mds"));
    std::optional<Descriptor> d;
    if (!tracks && QFileInfo::exists(QString::fromStdString(dsc)))
        d = readDescriptor(dsc);
    if (!d || d->items.size() < 2 || static_cast<double>(d->header.start) > kLegacyTime)
        return deleteRecording(r) ? Step::RecordingDeleted : Step::Skipped;

    const bt::DscItem gone = d->items.front();
    d->items.erase(d->items.begin());
    d->header.start = d->items.front().start;
    d->header.totalFrames -= gone.frameCount;
    d->header.sectionCount = static_cast<std::int32_t>(d->items.size());
    if (!replaceDescriptor(dsc, *d)) {
        log_.error(QStringLiteral("Cannot rewrite the descriptor of recording ") + r.base);
        return Step::Skipped;
    }
    for (const auto kind : {bt::SectionFile::Index, bt::SectionFile::Data})
        QFile::remove(QString::fromStdString(bt::sectionPath(r.base.toStdString(), kind, gone.section)));

    const bool utc = r.inittime < 0 || d->header.timeBase == 1;
    const double init = dayOf(d->header.start);
    r.inittime = utc ? -init : init;
    QString sql = QStringLiteral("update recs set inittime = ?");
    QVariantList values{r.inittime};
    if (r.hasFrames) {
        r.frames = std::max(0, r.frames - gone.frameCount);
        sql += QStringLiteral(", frames = ?");
        values << r.frames;
    }
    if (r.hasEnd && r.endtime != 0) {
        sql += QStringLiteral(", duration = ?");
        values << packedDuration(init, std::abs(r.endtime));
    }
    execute(sql + QStringLiteral(" where id = ?"), values << r.id);
    return Step::SectionDeleted;
}

int Retention::DeleteExpired()
{
    const Now now;
    int deleted = 0;
    for (const Rec& r : select(QStringLiteral("(cadtime < 0 and -cadtime <= ?) or (cadtime > 0 and cadtime <= ?)"),
                               {now.utc, now.local})) {
        bt::RecordingLock lock(r.base.toStdString());
        bt::RecordingLocker locker(lock, kLockWait);
        if (!locker.owns() || inUse(r.base))
            continue; // still being written or played: the next run tries again
        if (r.whenexpired != -1)
            log_.write(QStringLiteral("Archiving is not available: recording %1 is deleted instead of going to "
                                      "archive location %2")
                           .arg(r.base)
                           .arg(r.whenexpired));
        if (deleteRecording(r))
            ++deleted;
    }
    return deleted;
}

int Retention::DeleteOldest(const QString& unit, double fraction)
{
    const QString folder = UnitFolder(unit);
    if (folder.isEmpty()) {
        log_.error(unit + QStringLiteral(": the share has no mount point ([Shares] of config.ini)"));
        return 1;
    }
    std::optional<double> free = freeShare_(unit);
    if (!free) {
        log_.error(unit + QStringLiteral(": the free space cannot be read; nothing is deleted"));
        return 1;
    }
    if (*free >= fraction)
        return 0;
    const Now now;
    const QList<Rec> candidates =
        select(QStringLiteral("cadtime is null or cadtime = 0 or (cadtime < 0 and -cadtime > ?) or "
                              "(cadtime > 0 and cadtime > ?)"),
               {now.utc, now.local});
    for (Rec r : candidates) {
        if (!onUnit(r, unit, folder))
            continue;
        for (;;) {
            const Step step = deleteOldestSection(r);
            if (step == Step::Skipped)
                break;
            free = freeShare_(unit);
            if (!free) {
                log_.error(unit + QStringLiteral(": the free space cannot be read; deleting stops"));
                return 1;
            }
            if (*free >= fraction)
                return 0;
            if (step == Step::RecordingDeleted)
                break;
        }
    }
    log_.error(unit + QStringLiteral(": no more recordings can be deleted; free ") +
               QString::number(*free * 100, 'f', 1) + QStringLiteral("%"));
    return 1;
}

int RunTool(const QStringList& args)
{
    RetentionLog log;
    const CommandLine c = ParseCommandLine(args);
    if (c.kind == CommandLine::Wrong) {
        std::fprintf(stderr, "Wrong command line: %s\n", c.why.toLocal8Bit().constData());
        log.error(QStringLiteral("Wrong command line: ") + c.why);
        return 2;
    }
    bt::SqlConnection db;
    QString error;
    if (!db.open(bt::SqlConnection::defaultFile(), &error)) {
        log.error(QStringLiteral("Database: ") + error);
        return 1;
    }
    // The service and the clients write to the same file meanwhile.
    QSqlQuery(db.database()).exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    Retention retention(db.database().connectionName(), log);
    if (c.kind == CommandLine::Expired) {
        log.write(QStringLiteral("Deleting expired recordings..."));
        retention.DeleteExpired();
        return 0;
    }
    log.write(QStringLiteral("Deleting oldest recordings from ") + c.unit + QStringLiteral(" ") +
              QString::number(c.fraction * 100, 'g', 4) + QStringLiteral("%"));
    return retention.DeleteOldest(c.unit, c.fraction);
}

} // namespace mrv::ketterly
