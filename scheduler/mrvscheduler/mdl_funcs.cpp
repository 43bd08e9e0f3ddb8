#include "mrvscheduler/mdl_funcs.h"

#include "database/C_Rcd.h"

#include <QFile>

#include <cstring>

namespace mrv::scheduler::mdl_funcs {

QString GetSysErrorText(std::int32_t code)
{
    char buffer[256] = {};
    // The GNU form returns the text, in the buffer or a static one.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    const QString s = QString::fromLocal8Bit(text ? text : "");
    if (s.isEmpty() || s.startsWith(QLatin1String("Unknown error")))
        return {};
    return s.left(255);
}

QImage PictureFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

QImage LoadJpgResource(const QString& name)
{
    QFile f(QStringLiteral(":/scheduler/pictures/%1.jpg").arg(name.toLower()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return PictureFromBytes(f.readAll());
}

std::int16_t ProbeDatabase(mrv::brennix::C_DBConnection& connection)
{
    mrv::brennix::C_Rcd rcd;
    const std::int32_t r = rcd.OpenRcd(mrv::brennix::Sql("select max(cod) from ref"), connection);
    rcd.CloseRcd();
    return static_cast<std::int16_t>(r);
}

QString GetFolderOfPath(const QString& path)
{
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? QString() : path.left(i);
}

} // namespace mrv::scheduler::mdl_funcs
