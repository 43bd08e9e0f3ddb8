#include "RecPaths.h"

#include "files/modNetShare.h"
#include "mrv/platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <linux/capability.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mrv::recording {

namespace {

const QString kTab = QStringLiteral("\t");

bool isSharePath(const QString& path) { return path.startsWith(QStringLiteral("\\\\")); }

// Undoes the octal escapes of mountinfo fields ("\040" for a blank).
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() + 0 && field[i + 1] >= '0' && field[i + 1] <= '7') {
            out.append(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                         (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return QString::fromLocal8Bit(out);
}

bool underMount(const QString& path, const QString& mount)
{
    if (mount == QLatin1String("/"))
        return true;
    return path == mount || path.startsWith(mount + QLatin1Char('/'));
}

// The deepest folder of `path` that exists, with links resolved.
QString existingCanonical(const QString& path)
{
    QString p = QDir::cleanPath(path);
    while (!p.isEmpty()) {
        const QString c = QFileInfo(p).canonicalFilePath();
        if (!c.isEmpty())
            return c;
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QStringLiteral("/");
        p.truncate(slash);
    }
    return QStringLiteral("/");
}

// A unit as the operator knows it: the recording folder and the mount point
// or share it lies on ("/" alone would read as the root folder). A share
// path is shown without its login.
QString unitText(const QString& path, const QString& unit, bool share)
{
    if (share)
        return QString::fromStdString(brennix::modNetShare::ParseSharePath(path.toStdString()).path) +
               QStringLiteral(" on share ") + unit;
    return QDir::cleanPath(path) + QStringLiteral(" on mount point ") + unit;
}

} // namespace

RecPaths& RecPaths::instance()
{
    static RecPaths table;
    return table;
}

RecPaths::RecPaths() { entries_.resize(1); }

void RecPaths::setLog(LogSink sink, bool debug)
{
    log_ = std::move(sink);
    debug_ = debug;
}

void RecPaths::debugLine(const QString& text) const
{
    if (debug_ && log_)
        log_(0, text, 0, QStringLiteral("-1"));
}

void RecPaths::Clear()
{
    entries_.clear();
    entries_.resize(1);
    count_ = 0;
}

QString RecPaths::MountPointOf(const QString& path)
{
    const QString target = existingCanonical(path);
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    QString best = QStringLiteral("/");
    if (!f.open(QIODevice::ReadOnly))
        return best;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QString mount = unescapeMountField(fields[4]);
        if (underMount(target, mount) && mount.size() > best.size())
            best = mount;
    }
    return best;
}

bool RecPaths::UnitOf(const QString& path, QString* unit, bool* share, QString* user, QString* password)
{
    if (isSharePath(path)) {
        const auto parsed = brennix::modNetShare::ParseSharePath(path.toStdString());
        if (parsed.root.empty() || parsed.root.find('\\', 2) == std::string::npos)
            throw std::invalid_argument("a share path must name a share (\\\\server\\share)");
        *unit = QString::fromStdString(parsed.root);
        *share = true;
        if (user)
            *user = QString::fromStdString(parsed.user);
        if (password)
            *password = QString::fromStdString(parsed.password);
        return true;
    }
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    *unit = MountPointOf(path);
    *share = false;
    return true;
}

RecPathEntry* RecPaths::find(const QString& unit)
{
    for (int i = 0; i < count_ && i < static_cast<int>(entries_.size()); ++i) {
        RecPathEntry& e = entries_[static_cast<std::size_t>(i)];
        if (e.useCount < 1)
            continue;
        const bool same = e.isShare() ? e.unit.compare(unit, Qt::CaseInsensitive) == 0 : e.unit == unit;
        if (same)
            return &e;
    }
    return nullptr;
}

void RecPaths::AddRecPath(const QString& path, const QString& user, const QString& password)
{
    QString unit, pathUser, pathPassword;
    bool share = false;
    if (!UnitOf(path, &unit, &share, &pathUser, &pathPassword))
        return;
    const QString u = user.isEmpty() ? pathUser : user;
    const QString p = password.isEmpty() ? pathPassword : password;
    debugLine(QStringLiteral("Adding ") + unitText(path, unit, share));
    // One entry per unit: the free-space job watches units, and a share
    // named with other credentials is still the same share.
    if (RecPathEntry* e = find(unit)) {
        ++e->useCount;
        debugLine(QStringLiteral("Total paths: ") + QString::number(count_));
        return;
    }
    std::size_t slot = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].useCount == 0) {
            slot = i;
            break;
        }
    }
    if (slot == entries_.size()) {
        entries_.emplace_back();
        debugLine(QStringLiteral("New path added ") + unit);
    }
    if (static_cast<int>(slot) >= count_)
        count_ = static_cast<int>(slot) + 1;
    RecPathEntry& e = entries_[slot];
    e = RecPathEntry{};
    e.useCount = 1;
    e.unit = unit;
    e.pathText = share ? unit + kTab + u + QLatin1Char('@') + p : unit;
    e.user = u;
    e.password = p;
    // Measuring connects a share with its login; the figures are not kept.
    double freeBytes = 0, total = 0;
    GetPathSpace(e.pathText, &freeBytes, &total, nullptr, log_);
    debugLine(QStringLiteral("Total paths: ") + QString::number(count_));
}

void RecPaths::RemoveRecPath(const QString& path)
{
    QString unit;
    bool share = false;
    try {
        if (!UnitOf(path, &unit, &share))
            return;
    } catch (const std::invalid_argument&) {
        return;
    }
    debugLine(QStringLiteral("Removing path: ") + unitText(path, unit, share));
    RecPathEntry* e = find(unit);
    if (!e)
        return;
    if (--e->useCount <= 0) {
        debugLine(QStringLiteral("Removed path: ") + unitText(path, unit, share));
        const auto at = static_cast<std::size_t>(e - entries_.data());
        // A retention run still going keeps its handle with the table: the
        // free-space job reaps it through the entry, so the entry stays as
        // a free slot holding the run until it ends.
        if (entries_[at].retentionRun == 0) {
            if (entries_.size() == 1)
                entries_[0] = RecPathEntry{};
            else
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
            --count_;
        } else {
            entries_[at].useCount = 0;
        }
    }
    debugLine(QStringLiteral("Total paths: ") + QString::number(count_));
}

std::int32_t GetIniString(const QString& section, const QString& key, const QString& def, QString* value,
                          std::int32_t size, const QString& file)
{
    platform::IniFile ini(file.toStdString());
    ini.load();
    QString v = QString::fromStdString(ini.value(section.toStdString(), key.toStdString(), def.toStdString()));
    v.remove(QChar(0));
    v = v.trimmed();
    if (size > 0 && v.size() > size - 1)
        v.truncate(size - 1);
    if (value)
        *value = v;
    return static_cast<std::int32_t>(v.size());
}

bool IsShareConnected(const QString& remote)
{
    QString root = remote;
    if (root.endsWith(QLatin1Char('\\')))
        root.chop(1);
    return brennix::modNetShare::IsShareConnected(root.toStdString());
}

QString GetSystemErrorText(std::int32_t code)
{
    if (code == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(code)).left(255);
}

bool ConnectNetShare(const QString& remote, const QString& user, const QString& password,
                     const RecPaths::LogSink& log)
{
    if (IsShareConnected(remote))
        return true;
    QString root = remote;
    if (root.endsWith(QLatin1Char('\\')))
        root.chop(1);
    brennix::modNetShare::ConnectShare(root.toStdString(), user.toStdString(), password.toStdString());
    if (IsShareConnected(root))
        return true;
    if (log)
        log(1049,
            QStringLiteral("ConnectNetShare: ") + root +
                QStringLiteral(": the share has no mount point; mount it and name it in [Shares] of config.ini"),
            1, {});
    return false;
}

void SplitShareKey(const QString& pathText, QString* root, QString* user, QString* password)
{
    const qsizetype at = pathText.lastIndexOf(QLatin1Char('@'));
    const QString head = at < 0 ? pathText : pathText.left(at);
    if (password)
        *password = at < 0 ? QString() : pathText.mid(at + 1);
    const qsizetype tab = head.lastIndexOf(QLatin1Char('\t'));
    if (root)
        *root = tab < 0 ? head : head.left(tab);
    if (user)
        *user = tab < 0 ? QString() : head.mid(tab + 1);
}

namespace {

// Whether the file systems let this process write their reserved blocks:
// their reserve is root's (the default owner of it), and any process with
// CAP_SYS_RESOURCE may use it.
bool mayUseReservedBlocks()
{
    if (::geteuid() == 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_SYS_RESOURCE / 32].effective & (1u << (CAP_SYS_RESOURCE % 32))) != 0;
}

// The blocks this process can fill. The blocks a file system keeps back for
// root count for a process that may write them, as the recording writer of
// a service run as root does, so that the free space said is the room the
// writer has. Of what f_bfree counts, an ext file system keeps back from
// root too the reserve of its own metadata (2 % of its blocks, at most 4096);
// f_bavail leaves out both reserves.
fsblkcnt_t writableBlocks(const struct statvfs& st)
{
    if (st.f_bfree <= st.f_bavail || !mayUseReservedBlocks())
        return st.f_bavail;
    const fsblkcnt_t ownReserve = std::min<fsblkcnt_t>(st.f_blocks / 50, 4096);
    return std::max(st.f_bavail, st.f_bfree > ownReserve ? st.f_bfree - ownReserve : 0);
}

} // namespace

bool GetPathSpace(const QString& pathText, double* freeBytes, double* totalBytes, QString* error,
                  const RecPaths::LogSink& log)
{
    QString local = pathText;
    if (isSharePath(pathText)) {
        QString root, user, password;
        SplitShareKey(pathText, &root, &user, &password);
        ConnectNetShare(root, user, password, log);
        const std::string mounted = brennix::modNetShare::MountedPath(root.toStdString());
        if (isSharePath(QString::fromStdString(mounted))) {
            if (error)
                *error = root + QStringLiteral(": the share has no mount point");
            return false;
        }
        local = QString::fromStdString(mounted);
    }
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(local).constData(), &st) != 0) {
        if (error)
            *error = local + QStringLiteral(": ") + GetSystemErrorText(errno);
        return false;
    }
    *freeBytes = static_cast<double>(static_cast<std::uint64_t>(writableBlocks(st)) * st.f_frsize);
    *totalBytes = static_cast<double>(static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize);
    return true;
}

std::optional<double> GetFreeShare(const QString& pathText, QString* error, const RecPaths::LogSink& log)
{
    double freeBytes = 0, total = 0;
    if (!GetPathSpace(pathText, &freeBytes, &total, error, log))
        return std::nullopt;
    if (total <= 0)
        return 0.99;
    return freeBytes / total;
}

QString GetUnitThreshold(const QString& connectionName, const QString& unit, const QString& pathText)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    if (!isSharePath(unit)) {
        if (!q.prepare(QStringLiteral("select val from prms where nm = ?")))
            return {};
        q.addBindValue(QStringLiteral("F") + unit);
        if (!q.exec())
            return {};
        return q.next() ? q.value(0).toString() : QStringLiteral("10");
    }
    if (!q.prepare(QStringLiteral("select nm, val from prms where substr(nm, 1, 3) = ?")))
        return {};
    q.addBindValue(QStringLiteral("F\\\\"));
    if (!q.exec())
        return {};
    while (q.next()) {
        const QStringList f = q.value(1).toString().split(QLatin1Char('#'));
        if (f.size() != 2)
            continue;
        QString root;
        SplitShareKey(f[1], &root, nullptr, nullptr);
        if (f[1] == pathText || root.compare(unit, Qt::CaseInsensitive) == 0)
            return f[0];
    }
    return QStringLiteral("10");
}

} // namespace mrv::recording
