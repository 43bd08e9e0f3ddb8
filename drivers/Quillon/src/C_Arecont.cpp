#include "Quillon/C_Arecont.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

#include <optional>

namespace mrv::quillon {
namespace {

// "WxH" read as two whole numbers; a piece that does not read stays unset.
struct Size {
    std::optional<long long> w, h;
};

Size readSize(const QString& text)
{
    Size s;
    const qsizetype x = text.indexOf(u'x');
    if (x < 0)
        return s;
    auto whole = [](const QString& t) -> std::optional<long long> {
        bool ok = false;
        const long long v = t.toLongLong(&ok);
        return ok ? std::optional<long long>(v) : std::nullopt;
    };
    s.w = whole(text.left(x));
    s.h = whole(text.mid(x + 1));
    return s;
}

} // namespace

C_Arecont::C_Arecont()
    : C_DriverTemplate(QStringLiteral("ARECONT"), 0)
{
}

// Generation 3 names the channel of a multi-sensor model; 1 without one.
QString C_Arecont::channel(std::uint8_t p_nm) const
{
    if (apiGeneration() != 3)
        return {};
    const auto ch = queryChannel(p_nm);
    return dec(ch ? *ch : 1);
}

// The crop window of the requested size, centred on the sensor (the window
// of the largest resolution); a size up to half the sensor's width is taken
// from the half-resolution picture.
QString C_Arecont::window(std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd, const QString& fps)
{
    const std::uint8_t last = ResNum() == 0 ? 255 : static_cast<std::uint8_t>(ResNum() - 1);
    const Size sensor = readSize(GetResWnd(last, p_TVStd));
    const Size req = readSize(resolution(p_Res, p_TVStd));
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool half = sensor.w && req.w && 2 * *req.w <= *sensor.w;
    const int f = half ? 2 : 1;
    if (sensor.w && req.w)
        x0 = (*sensor.w - f * *req.w) / 2;
    if (sensor.h && req.h)
        y0 = (*sensor.h - f * *req.h) / 2;
    if (req.w)
        x1 = f * *req.w + x0;
    if (req.h)
        y1 = f * *req.h + y0;
    // The camera's quality runs from 0 (best) to 20.
    const int quality = clampQuality((101 - p_comp) * 20 / 100, 0, 20);
    return QString("res=") + (half ? "half" : "full") + "&quality=" + dec(quality) + fps + "&x0=" + dec(x0)
        + "&y0=" + dec(y0) + "&x1=" + dec(x1) + "&y1=" + dec(y1);
}

QString C_Arecont::MJPEGConnectionString(
    std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    if (apiGeneration() != 2 && apiGeneration() != 3)
        return {};
    return BaseURL() + "/mjpeg" + channel(p_nm) + u'?' + window(p_Res, p_comp, p_TVStd, "&fps=" + dec(p_Fs));
}

QString C_Arecont::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    if (apiGeneration() == 3) {
        const hawkridge::CHawkridge& rec = modelRecord();
        if (rec.HasMJPEG())
            return MJPEGConnectionString(p_nm, p_Res, 25, p_comp, p_TVStd);
        if (rec.HasH264())
            return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
        return {};
    }
    return BaseURL() + "/image?" + window(p_Res, p_comp, p_TVStd, {});
}

QString C_Arecont::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t, std::int32_t, std::int32_t)
{
    if (apiGeneration() != 2 && apiGeneration() != 3)
        return {};
    return streamAddress(streamScheme(Unicast), true) + "/h264.sdp" + channel(p_nm) + "?res=full&fps=" + dec(p_Fs)
        + "&qp=" + dec(16 + p_comp * 22 / 100) + "&forcecodec=h264";
}

QString C_Arecont::BrandConectionString() const { return BaseURL() + "/get?make"; }
QString C_Arecont::ModelConectionString() const { return BaseURL() + "/get?model"; }
QString C_Arecont::MACConnectionString() const { return BaseURL() + "/get?mac"; }
QString C_Arecont::GetMotionDetectionLevel(const QString&) { return BaseURL() + "/get?mdresult"; }
QString C_Arecont::IrCutFilterOn() { return BaseURL() + "/set?daynight=day"; }
QString C_Arecont::IrCutFilterOff() { return BaseURL() + "/set?daynight=night"; }

} // namespace mrv::quillon
