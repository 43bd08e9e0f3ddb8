#include "Quillon/C_Cisco.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Cisco::C_Cisco()
    : CiscoForms(QStringLiteral("CISCO"))
{
}

// ---------------------------------------------------------------- streams

QString C_Cisco::streamingSetting(const char* scheme, const QString& channelName, std::uint8_t channel) const
{
    return QString::fromLatin1(scheme) + "://" + relayQueryPrefix() + host() + u':' + dec(rtspPort())
        + "/StreamingSetting?version=1.0&action=getRTSPStream&ChannelID=" + dec(channel) + "&ChannelName="
        + channelName + dec(channel);
}

QString C_Cisco::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    if (apiGeneration() != 3)
        return {};
    const std::uint8_t c = streamChannel(p_nm);
    if (!Unicast)
        return streamingSetting("rtpm", QStringLiteral("Channel"), c) + "&forcecodec=h264";
    return streamingSetting("rtpu", QStringLiteral("Channel"), c) + "&forcecodec=h264&HTTPPort=" + dec(httpPort());
}

QString C_Cisco::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    if (!Unicast)
        return {};
    if (apiGeneration() == 1)
        return streamingSetting("rtsp", QStringLiteral("MP4S"), streamChannel(p_nm)) + "&HTTPPort=" + dec(httpPort());
    if (apiGeneration() == 2)
        return mediaSav("rtsp");
    return {};
}

QString C_Cisco::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t p_Fs, std::uint8_t, std::uint8_t)
{
    if (apiGeneration() == 1 || apiGeneration() == 2)
        return BaseURL() + "/img/video.mjpeg?Speed=" + dec(p_Fs);
    return streamingSetting("rtpu", QStringLiteral("Channel"), streamChannel(p_nm)) + "&forcecodec=mjpeg&HTTPPort="
        + dec(httpPort());
}

QString C_Cisco::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    if (apiGeneration() == 1)
        return BaseURL() + "/img/video.mjpeg?Speed=30";
    if (apiGeneration() == 2)
        return cgiSnapshot(p_Res, p_comp);
    return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
}

// ------------------------------------------------------- pages and presets

QString C_Cisco::ModelConectionString() const
{
    if (apiGeneration() == 1 || apiGeneration() == 3)
        return BaseURL() + "/DeviceBasicInfo.xml?version=1.0&action=get";
    if (apiGeneration() == 2)
        return utilQuery();
    return {};
}

QString C_Cisco::MACConnectionString() const { return ModelConectionString(); }

QString C_Cisco::IOInputConnectionString(std::uint8_t)
{
    if (apiGeneration() == 1 || apiGeneration() == 3)
        return BaseURL() + "/IOPortStatus.xml?version=1.0&action=get";
    return queryIo();
}

QString C_Cisco::GetDateAndTime()
{
    return apiGeneration() == 3 ? BaseURL() + "/TimeSetting.xml?version=1.0&action=get" : QString();
}

QString C_Cisco::presetText(const QString& p_presetname)
{
    const QString key = p_presetname.section(u'#', 0, 0);
    if (key.isEmpty())
        throw DriverError("no preset");
    return encoded(key);
}

QString C_Cisco::PTZSetPreset(const QString& p_presetname)
{
    return BaseURL() + "/adm/file.cgi?todo=add_preset&pt_pname=" + presetText(p_presetname);
}

QString C_Cisco::PTZDelPreset(const QString& p_presetname)
{
    return BaseURL() + "/adm/file.cgi?todo=delete_preset&pt_pname=" + presetText(p_presetname);
}

QString C_Cisco::PTZGotoPreset(const QString& p_presetname)
{
    return BaseURL() + "/pt/ptctrl.cgi?preset=move," + presetText(p_presetname);
}

QString C_Cisco::PTZGetPresets() { return BaseURL() + "/pt/ptctrl.cgi?preset=all"; }

// Generation 2 steps in the eight directions and home; a code without a step
// has no request.
QVariant C_Cisco::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kSteps[] = {"UL", "U", "UR", "L", "H", "R", "DL", "D", "DR"};
    if (apiGeneration() != 2 || Dir < 0 || Dir > 8)
        return {};
    return BaseURL() + "/pt/ptctrl.cgi?mv=" + QLatin1String(kSteps[Dir]) + ",10";
}

} // namespace mrv::quillon
