#include "Quillon/C_Morvane.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"

namespace mrv::quillon {
namespace {

bool isLocal(const QString& address) { return address.compare(QLatin1String("LOCALHOST"), Qt::CaseInsensitive) == 0; }

// "bitmaplist=" for a list file (".txt"), else "bitmap="; a bare file name.
QString bitmapItem(const QString& field)
{
    if (field.contains(u'/'))
        throw DriverError("bitmap is no bare file name");
    return (field.endsWith(QLatin1String(".txt")) ? "bitmaplist=" : "bitmap=") + url::encode(field);
}

// Seconds below 40 are written in milliseconds.
QString refreshTime(const QString& field)
{
    const long long n = textToInteger(field);
    return dec(n < 40 ? n * 1000 : n);
}

} // namespace

C_Morvane::C_Morvane()
    : C_DriverTemplate(QStringLiteral("MORVANE"), 0, AddressRule::AsSet, GenerationLet::Ignored)
{
    setRemotePortProxy(-1);
}

std::int32_t C_Morvane::serverPort() const { return url::portOr(Port(), 8088); }

QString C_Morvane::BaseURL() const { return addressPart("http", true, serverPort()); }

QString C_Morvane::StreamServerHost() const
{
    if (!isLocal(ip()))
        return host();
    if (RemotePortProxy() != -1 && RemoteMode() && !UseProxy())
        return url::checkedHost(RemoteIP());
    return QStringLiteral("localhost");
}

QString C_Morvane::stream(const char* scheme, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
    std::uint8_t p_TVStd, const char* suffix)
{
    enum Kind { Matrix, Overlay, Synthetic, Transcoded };
    static const std::pair<const char*, const char*> kKinds[] = {{"MORVANE VIRTUAL MATRIX", "/fenwyn.cgi"},
        {"MORVANE DYNAMIC OVERLAY", "/dynoverlay.cgi"}, {"MORVANE SYNTHETIC CAMERA", "/synthetic.cgi"},
        {"MORVANE TRANSCODED CAMERA", "/transcoded.cgi"}};
    // The fields each kind reads: up to field 1, 3, 1 and 2.
    static const int kFields[] = {2, 4, 2, 3};
    const QString kindName = Model().toUpper();
    int kind = -1;
    for (int i = 0; i < 4; ++i)
        if (kindName == QLatin1String(kKinds[i].first))
            kind = i;
    if (kind < 0)
        return {}; // no such virtual camera
    // A camera, group or transcoding number: digits only.
    auto number = [](const QString& field) {
        const QString digits = digitsOnly(field);
        if (digits.isEmpty())
            throw DriverError("virtual camera setting is no number");
        return digits;
    };
    QString query = QLatin1String(kKinds[kind].second);
    if (isLocal(ip())) {
        if (!extraOptions_.contains(u'|'))
            return {};
        const QStringList f = extraOptions_.split(u'|');
        if (f.size() < kFields[kind])
            throw DriverError("virtual camera settings lack a field");
        switch (kind) {
        case Matrix: query += "?group=" + number(f[1]); break;
        case Overlay:
            query += "?camera=" + number(f[1]) + u'&' + bitmapItem(f[0]) + "&refreshtime=" + refreshTime(f[2])
                + "&maskcolor=" + hexField(toLong(parseNumber(f[3])), 32, 1);
            break;
        case Synthetic: query += u'?' + bitmapItem(f[0]) + "&refreshtime=" + refreshTime(f[1]); break;
        case Transcoded: query += "?camera=" + number(f[1]) + "&transcodedid=" + number(f[2]); break;
        }
        query += u'&';
    } else {
        query += u'?';
    }
    // A model without that resolution, or without a default, leaves it to the server.
    const QString size = resolution(p_Res, p_TVStd);
    if (!size.isEmpty())
        query += "resolution=" + encoded(size) + u'&';
    query += "fps=" + dec(p_Fs) + "&compression=" + dec(p_comp) + QLatin1String(suffix);
    return QString::fromLatin1(scheme) + "://" + credentialPrefix() + relayQueryPrefix() + StreamServerHost() + u':'
        + dec(serverPort()) + query;
}

QString C_Morvane::MJPEGConnectionString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
    std::uint8_t p_TVStd)
{
    return stream("http", p_Res, p_Fs, p_comp, p_TVStd, "");
}

QString C_Morvane::MPEG4ConnectionString(std::uint8_t, bool, std::uint8_t p_Res, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return stream("rhttp", p_Res, p_Fs, p_comp, p_TVStd, "&streamtype=1");
}

QString C_Morvane::H264ConnectionString(std::uint8_t, bool, std::uint8_t p_Res, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t, std::int32_t)
{
    return stream("rhttp", p_Res, p_Fs, p_comp, p_TVStd, "&streamtype=2&st=/h264");
}

} // namespace mrv::quillon
