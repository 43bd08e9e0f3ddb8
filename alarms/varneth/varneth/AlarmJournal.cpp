#include "varneth/AlarmJournal.h"

#include "varneth/AlarmLog.h"
#include "varneth/AlarmMessage.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mrv::varneth {
namespace {

// Only the user's own console reads it back.
constexpr mode_t kJournalMode = 0600;

QString errnoText(const QString& file, int err)
{
    return file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray record(const AlarmJournal::Message& m)
{
    QByteArray r;
    const auto n = static_cast<std::uint16_t>(m.size());
    r.append(static_cast<char>(n & 0xFF));
    r.append(static_cast<char>(n >> 8));
    r.append(reinterpret_cast<const char*>(m.data()), static_cast<qsizetype>(m.size()));
    return r;
}

bool openFolder(const QString& file, QString* error)
{
    std::string why;
    // Sticky: no other operator may delete or replace this user's journal.
    if (platform::makeSiteFolders(QFile::encodeName(QFileInfo(file).path()).toStdString(), &why,
                                  platform::kSharedFolderMode))
        return true;
    if (error)
        *error = QString::fromStdString(why);
    return false;
}

} // namespace

QString AlarmJournal::DefaultFile()
{
    return QString::fromStdString((platform::InstallationFolder::runDir() / "alarms").string()) +
           QStringLiteral("/varneth.") + QString::number(::geteuid());
}

bool AlarmJournal::Append(const Message& bytes, QString* error) const
{
    if (bytes.empty() || bytes.size() > 0xFFFF)
        return true;
    if (!openFolder(file_, error))
        return false;
    const int fd = platform::openSiteFile(QFile::encodeName(file_).toStdString(),
                                          O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW, kJournalMode);
    if (fd < 0) {
        if (error)
            *error = errnoText(file_, errno);
        return false;
    }
    // One write: a record is cut short only by the machine going down.
    const bool ok = writeAll(fd, record(bytes));
    const int err = errno;
    ::close(fd);
    if (!ok && error)
        *error = errnoText(file_, err);
    return ok;
}

std::vector<AlarmJournal::Message> AlarmJournal::Read() const
{
    std::vector<Message> out;
    // The journal is this user's alone: a link, or a file another member
    // put under its name, is no record of this console's alarms.
    const int fd = platform::openExistingSiteFile(QFile::encodeName(file_).toStdString(), O_RDONLY | O_CLOEXEC,
                                                  kJournalMode);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return out;
    }
    const QByteArray all = f.readAll();
    qsizetype at = 0;
    while (at + 2 <= all.size()) {
        const auto n = static_cast<qsizetype>(static_cast<std::uint8_t>(all[at]) |
                                              (static_cast<std::uint8_t>(all[at + 1]) << 8));
        if (n == 0 || at + 2 + n > all.size())
            break;
        const auto* p = reinterpret_cast<const std::uint8_t*>(all.constData() + at + 2);
        out.emplace_back(p, p + n);
        at += 2 + n;
    }
    return out;
}

std::vector<AlarmJournal::Message> AlarmJournal::TakeUnattended(const QString& logDir, QString* error) const
{
    std::vector<Message> kept;
    for (Message& m : Read()) {
        const AlarmEntry e = ParseAlarmMessage(m).entry;
        // An alarm the service did not log, or whose log is gone, has no
        // record to tell whether it was attended.
        const std::optional<bool> attended = ReadAcknowledged(AlarmLogFile(logDir, e.alarmTime), e.logPosition);
        if (attended && !*attended)
            kept.push_back(std::move(m));
    }
    Keep(kept, error);
    return kept;
}

bool AlarmJournal::Keep(const std::vector<Message>& messages, QString* error) const
{
    if (messages.empty()) {
        Clear();
        return true;
    }
    if (!openFolder(file_, error))
        return false;
    // Written beside the old file under a name nobody can guess, made new,
    // and put in its place: a crash now leaves one or the other whole.
    QByteArray all;
    for (const Message& m : messages)
        all += record(m);
    std::string why;
    if (!platform::writeSiteFileAtomically(QFile::encodeName(file_).toStdString(),
                                           std::string_view(all.constData(), static_cast<std::size_t>(all.size())),
                                           kJournalMode, &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

void AlarmJournal::Clear() const
{
    ::unlink(QFile::encodeName(file_).constData());
}

} // namespace mrv::varneth
