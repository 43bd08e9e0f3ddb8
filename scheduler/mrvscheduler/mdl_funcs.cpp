/*
 * Helpers for the start and the windows that report a failure through their result, as an empty
 * value, the previous value or a code, and show no message themselves. GetCommonControlsVersion
 * alone writes to the program's state in main_mdl; the others hand their result back to the
 * caller.
 */
#include "mrvscheduler/mdl_funcs.h"

#include "mrvscheduler/main_mdl.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvlang/mdl_ml.h"

#include "CHawkridge.h"
#include "database/C_Rcd.h"

#include <QFile>
#include <QStringList>

#include <cstring>

namespace mrv::scheduler::mdl_funcs {

QString GetSysErrorText(std::int32_t code)
{
    char buffer[256] = {};
    // The GNU form returns the text, in the buffer or a static one.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    const QString s = QString::fromLocal8Bit(text ? text : "");
    // The C library makes up an "Unknown error" text for numbers it does not know; that counts as
    // no text.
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
    // Resource paths are case-sensitive, so PROGPROPS is looked up as progprops.jpg.
    QFile f(QStringLiteral(":/scheduler/pictures/%1.jpg").arg(name.toLower()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return PictureFromBytes(f.readAll());
}

std::int16_t ProbeDatabase(mrv::brennix::C_DBConnection& connection)
{
    mrv::brennix::C_Rcd rcd;
    // An aggregate gives a row even for an empty table, so this tests that the database answers,
    // not that it holds data.
    const std::int32_t r = rcd.OpenRcd(mrv::brennix::Sql("select max(cod) from ref"), connection);
    rcd.CloseRcd();
    return static_cast<std::int16_t>(r);
}

std::uint8_t CommonControlsVersionCode(const QString& version, std::uint8_t previous)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    bool okMajor = false, okMinor = false;
    const int major = parts.value(0).toInt(&okMajor);
    const int minor = parts.value(1).toInt(&okMinor);
    // A missing part reads as an empty string and fails as a number, so "6" keeps `previous`.
    if (parts.size() < 2 || !okMajor || !okMinor || major < 0 || minor < 0)
        return previous;
    const long code = static_cast<long>(major) * 10 + minor;
    // The code must fit one byte: "25.5" gives 255 and is kept, "25.6" gives 256 and returns
    // `previous`.
    return code > 255 ? previous : static_cast<std::uint8_t>(code);
}

void GetCommonControlsVersion()
{
    auto& st = main_mdl::State();
    st.CommonControlsVersion = CommonControlsVersionCode(QString::fromLatin1(qVersion()), st.CommonControlsVersion);
}

QString ProfileCaption(const QString& stored)
{
    return stored == QLatin1String("##DEFAULT##") ? mrv::lang::mdl_ml::GetTextOrEnglish(459).trimmed() : stored;
}

QString GetFolderOfPath(const QString& path)
{
    // The later of the two separators wins: in "/srv/rec\a.jpg" they stand at 4 and 8, giving
    // "/srv/rec".
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? QString() : path.left(i);
}

int CameraModelIconNumber(const QString& brand, const QString& model)
{
    mrv::hawkridge::CHawkridge props;
    // Only the brand is put in upper case; the model goes in as given. Both must be set before
    // LoadProperties, and the number is read after it.
    props.setBrand(brand.toUpper().toStdString());
    props.setModel(model.toStdString());
    props.LoadProperties();
    return props.IconNumber();
}

QIcon CameraModelIcon(const QString& brand, const QString& model)
{
    return mrv::client::frmCamIcons::instance().Icon(CameraModelIconNumber(brand, model));
}

} // namespace mrv::scheduler::mdl_funcs
