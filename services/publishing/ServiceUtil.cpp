/*
 * Stateless helpers that turn Qt strings into calls of the platform and share code and bring the
 * results back. Only RestartService() reports its failures, through the log it is given.
 */
#include "ServiceUtil.h"

#include "ServiceLog.h"

#include "files/modNetShare.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/ServiceControl.h"

#include <QFileInfo>

namespace mrv::lindqvar {

// QString::number ignores the locale; 15 significant digits turn 0.1 + 0.2 into 0.3, and large
// numbers get an exponent, as in 1e+20.
QString FormatDecimalDot(double number) { return QString::number(number, 'g', 15); }

std::int32_t GetIniString(const QString& section, const QString& key, const QString& fallback, QString& value,
                          std::int32_t size, const QString& file)
{
    QString text = QString::fromStdString(mrv::platform::IniFile::getProfileString(
        file.toStdString(), section.toStdString(), key.toStdString(), fallback.toStdString()));
    // A size of 5 keeps 4 characters; a size of 0 or less sets no limit.
    if (size > 0 && text.size() > size - 1)
        text.truncate(size - 1);
    // Counted before the clean-up, so a blank, ab and a blank give 4 while value is ab.
    const auto read = static_cast<std::int32_t>(text.size());
    // NULs go before trimming, as a blank in front of a closing NUL would else stay.
    text.remove(QChar(0));
    value = text.trimmed();
    return read;
}

bool IsNetShareConnected(const QString& path)
{
    const auto share = mrv::brennix::modNetShare::ParseSharePath(path.toStdString());
    QString plain = QString::fromStdString(share.path);
    return QFileInfo::exists(plain.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

void ConnectNetShare(const QString& path, const QString& user, const QString& password)
{
    if (!IsNetShareConnected(path))
        mrv::brennix::modNetShare::ConnectShare(path.toStdString(), user.toStdString(), password.toStdString());
}

std::int16_t RestartService(const QString& name, ServiceLog& log)
{
    std::string error;
    if (mrv::platform::ServiceControl::query(name.toStdString()) == mrv::platform::ServiceControl::State::NotInstalled) {
        log.LogError(1049, QStringLiteral("RestartService: %1 OpenService failed. LastDllError: 1060").arg(name));
        return -1;
    }
    if (!mrv::platform::ServiceControl::restart(name.toStdString(), &error)) {
        // Both values go in by one arg() call, so a %2 within the name is not replaced by the
        // error.
        log.LogError(1049, QStringLiteral("RestartService: %1 StartService failed. LastDllError: %2")
                               .arg(name, QString::fromStdString(error)));
        return -1;
    }
    return 0;
}

} // namespace mrv::lindqvar
