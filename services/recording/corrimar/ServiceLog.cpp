#include "ServiceLog.h"
#include "mrv/platform/SiteFiles.h"

#include "app/ServiceLogLine.h"
#include "files/SiteFile.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/MailslotClient.h"
#include "mrv/platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace mrv::corrimar {
namespace {

QByteArray ansi(const QString& text) { return QByteArray::fromStdString(mrv::platform::utf8ToCp1252(text.toStdString())); }

} // namespace

ServiceLog::ServiceLog()
    : texts_([](std::int32_t) { return QString(); })
    , clock_([] { return QDateTime::currentDateTime(); })
{
}

ServiceLog::~ServiceLog() { CloseLog(); }

QString ServiceLog::folder() const
{
    return folder_.isEmpty() ? QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()) : folder_;
}

void ServiceLog::purge(const QDate& today) const
{
    // Daily logs and alarm logs, with the parts a full log was split into.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8})(-\\d+)?\\.(log|alm)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QDir dir(folder());
    for (const QString& name : dir.entryList(QDir::Files)) {
        const auto match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (date.isValid() && date.daysTo(today) >= 8)
            dir.remove(name); // one that cannot go stays; the purge goes on
    }
}

void ServiceLog::bound() const
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}(-\\d+)?\\.log$"),
                                            QRegularExpression::CaseInsensitiveOption);
    mrv::platform::boundLogFiles(
        QFile::encodeName(folder()).toStdString(),
        [](const std::string& name) { return pattern.match(QString::fromStdString(name)).hasMatch(); },
        QFile::encodeName(QFileInfo(file_.fileName()).fileName()).toStdString(), limit_);
}

std::int16_t ServiceLog::OpenLog()
{
    CloseLog();
    const QDate today = clock_().date();
    logDate_ = today;
    QDir dir(folder());
    if (!dir.exists() && !mrv::platform::makeSiteFolders(QFile::encodeName(folder()).constData(), nullptr,
                                                          mrv::platform::kSharedFolderMode))
        return -1;
    purge(today);
    file_.setFileName(dir.filePath(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    // Created when missing, never truncated: the day's earlier lines stay.
    // Never through what a member put under the day's name.
    if (!mrv::brennix::OpenSiteFile(file_, QIODevice::WriteOnly | QIODevice::Append, mrv::brennix::kServiceFile)) {
        file_.setFileName(QString());
        return -1;
    }
    room_ = limit_ - file_.size();
    bound();
    return 0;
}

void ServiceLog::CloseLog()
{
    if (file_.isOpen())
        file_.close();
}

bool ServiceLog::rotate()
{
    const QString current = file_.fileName();
    file_.close();
    QString base = current;
    base.chop(4); // ".log"
    int n = 1;
    while (QFile::exists(QStringLiteral("%1-%2.log").arg(base).arg(n)))
        ++n;
    QFile::rename(current, QStringLiteral("%1-%2.log").arg(base).arg(n));
    file_.setFileName(current);
    if (!mrv::brennix::OpenSiteFile(file_, QIODevice::WriteOnly | QIODevice::Append, mrv::brennix::kServiceFile))
        return false;
    room_ = limit_ - file_.size();
    bound();
    return true;
}

QString ServiceLog::composeText(std::int32_t msgId, const QString& args) const
{
    const QString text = msgId != 0 ? texts_(msgId).left(511) : QString();
    // No arguments: the message as it stands, its markers too.
    return args.isEmpty() ? text : mrv::brennix::ServiceMessageText(text, args);
}

QByteArray ServiceLog::mailslotRecord(std::int32_t msgId, const QString& text, std::uint8_t flag,
                                      const QString& tag) const
{
    QByteArray record = QByteArray::number(flag != 0 ? 1 : 0) + '#' + ansi(text);
    QStringList suffix;
    if (msgId != 0)
        suffix << QString::number(msgId);
    if (!tag.isEmpty())
        suffix << tag;
    if (!suffix.isEmpty())
        record += '$' + ansi(suffix.join(QLatin1Char('$')));
    record = record.left(kRecordSize);
    record.append(QByteArray(kRecordSize - record.size(), '\0'));
    return record;
}

void ServiceLog::WriteLog(std::int32_t msgId, const QString& args, std::uint8_t flag, const QString& tag)
{
    const QString composed = composeText(msgId, args);
    const QDateTime now = clock_();
    const QByteArray line = mrv::brennix::ServiceLogLine(now, composed, flag != 0);
    if (now.date() != logDate_ || !file_.isOpen())
        OpenLog();
    if (!file_.isOpen())
        return; // lines written while no log is open are lost, the mailslot copy too
    // A full file is kept aside and a fresh one begins: nothing is overwritten.
    if (room_ - line.size() < 0 && file_.size() > 0 && !rotate())
        return;
    room_ -= line.size();
    file_.write(line);
    file_.flush();
    if (tag == QLatin1String("-1"))
        return;
    mrv::platform::MailslotClient slot(mailslot_.toStdString());
    const QByteArray record = mailslotRecord(msgId, mrv::brennix::ServiceLogText(composed), flag, tag);
    slot.write(record.constData(), static_cast<std::size_t>(record.size())); // no reader: nothing is sent
}

void ServiceLog::LogError(std::int32_t msgId, const QString& text, const QString& tag)
{
    if (!text.trimmed().isEmpty())
        WriteLog(msgId, text, 1, tag);
}

} // namespace mrv::corrimar
