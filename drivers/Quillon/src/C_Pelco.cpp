#include "Quillon/C_Pelco.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

namespace mrv::quillon {

C_Pelco::C_Pelco()
    : C_DriverTemplate(QStringLiteral("PELCO"), 2, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

QString C_Pelco::virtualPath(const char* name) const
{
    return u'/' + QLatin1String(name) + (apiGeneration() == 2 ? "" : "2");
}

QString C_Pelco::tunnelAddress(const char* scheme) const
{
    QString relay = relayQueryPrefix();
    if (!relay.isEmpty())
        relay.insert(relay.size() - 7, u'r'); // "&URL=http://" -> "&URL=rhttp://"
    return QString::fromLatin1(scheme) + "://" + credentialPrefix() + relay + host() + u':' + dec(httpPort());
}

QString C_Pelco::rtpStream(const char* scheme, bool Unicast, std::uint8_t p_nm) const
{
    return streamAddress(scheme, true) + "/stream" + dec(streamNumber(p_nm) + 1) + (Unicast ? "" : "m");
}

// ---------------------------------------------------------------- streams

QString C_Pelco::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    if (apiGeneration() == 4)
        return addressPart("rtpu", false, std::nullopt, false) + "/?";
    return tunnelAddress("http");
}

QString C_Pelco::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t p_Fs, std::uint8_t,
    std::uint8_t)
{
    switch (apiGeneration()) {
    case 2: return BaseURL() + "/?fps=" + dec(p_Fs);
    case 3: {
        // Models without PTZ count their JPEG ids from 1.
        const int id = streamNumber(p_nm) + (modelRecord().HasPTZ() ? 0 : 1);
        return BaseURL() + "/jpeg?id=" + dec(id);
    }
    case 5: return BaseURL() + "/jpeg?id=" + dec(streamNumber(p_nm));
    default: return {};
    }
}

QString C_Pelco::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t)
{
    const char* rtp = Unicast ? "rtpu" : "rtpm";
    switch (apiGeneration()) {
    case 2:
        return tunnelAddress("rhttp") + "/?quality=" + (p_comp > 50 ? "low" : "high") + "&fps=" + dec(p_Fs) + "&unicast="
            + (Unicast ? "1" : "0");
    case 3: return rtpStream(rtp, Unicast, p_nm);
    case 4: return addressPart(rtp, true, std::nullopt, false) + "/?encoder=" + dec(streamNumber(p_nm) + 1);
    default: return {};
    }
}

QString C_Pelco::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    switch (apiGeneration()) {
    case 3: return rtpStream(Unicast ? "rtpu" : "rtpm", Unicast, p_nm) + "?forcecodec=h264";
    case 5: return rtpStream(streamScheme(Unicast), Unicast, p_nm) + "?forcecodec=h264";
    default: return {};
    }
}

// ---------------------------------------------------------- virtual paths

// Generation 2 answers the model name on its own port.
QString C_Pelco::ModelConectionString() const
{
    return addressPart("http", true, apiGeneration() == 2 ? 49152 : httpPort()) + "/GetModelName";
}

QString C_Pelco::PTZPositionConnectionString() const { return BaseURL() + virtualPath("GetPosition"); }

QVariant C_Pelco::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return BaseURL() + virtualPath("ContinuousPTZ") + "?x=" + dec(checkedInteger(160LL * pan))
        + "&y=" + dec(checkedInteger(80LL * tilt)) + "&z=" + dec(Zoom);
}

// Fixed speeds: 12000 across, 3000 up and down, 1 for the zoom.
QVariant C_Pelco::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kSteps[] = {"x=0&y=0", "x=0&y=0", "x=-12000&y=3000", "y=3000", "x=12000&y=3000",
        "x=-12000", nullptr, "x=12000", "x=-12000&y=-3000", "y=-3000", "x=12000&y=-3000", "z=-1", "z=1"};
    if (Dir < -2 || Dir > 10 || !kSteps[Dir + 2])
        return {};
    return BaseURL() + virtualPath("ContinuousPTZ") + u'?' + QLatin1String(kSteps[Dir + 2]);
}

QVariant C_Pelco::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const auto items = coordinateItems({{"p", &pan}, {"t", &tilt}, {"z", &Zoom}});
    if (!items)
        return {};
    const QString path = BaseURL() + virtualPath("SetPosition");
    return items->isEmpty() ? path : path + u'?' + items->mid(1);
}

} // namespace mrv::quillon
