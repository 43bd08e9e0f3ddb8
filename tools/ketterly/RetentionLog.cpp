#include "RetentionLog.h"

#include "channel/RemoteChannel.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace mrv::ketterly {

RetentionLog::RetentionLog(QString folder)
    : folder_(folder.isEmpty() ? QString::fromStdString(platform::InstallationFolder::logDir().string())
                               : std::move(folder))
{
}

QString RetentionLog::currentFile() const
{
    return QDir(folder_).filePath(QStringLiteral("ketterly") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                  QStringLiteral(".log"));
}

void RetentionLog::write(const QString& text, bool error) const
{
    QDir().mkpath(folder_);
    QFile f(currentFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss\t")).toLatin1();
    if (error)
        line.append('\x01');
    line.append(brennix::toAnsi(QString::fromStdString(platform::logText(text.toStdString()))));
    line.append("\r\n");
    f.write(line);
}

} // namespace mrv::ketterly
