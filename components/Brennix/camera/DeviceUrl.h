#pragma once
// The address of a camera or I/O device row, "http://user:password@ip:port"
// (no "user:password@" when the user is blank), as the records' Url() give
// it.
#include <QString>

#include <cstdint>

namespace mrv::brennix {

inline QString deviceUrl(const QString& usr, const QString& pwd, const QString& ip, std::int32_t port)
{
    QString url = QStringLiteral("http://");
    if (!usr.trimmed().isEmpty())
        url += usr + QLatin1Char(':') + pwd + QLatin1Char('@');
    return url + ip + QLatin1Char(':') + QString::number(port);
}

} // namespace mrv::brennix
