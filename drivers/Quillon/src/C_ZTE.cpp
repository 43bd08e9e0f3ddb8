#include "Quillon/C_ZTE.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_ZTE::C_ZTE()
    : C_DriverTemplate(QStringLiteral("ZTE"), 2, AddressRule::O3C)
{
}

// The stream ID counts the streams of the channel from 1.
QString C_ZTE::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    if (!Unicast)
        return {};
    return streamAddress("rtsp", true) + "/000000010500001101.sdp?StreamID=" + dec(streamNumber(p_nm) + 1)
        + "&forcecodec=h264";
}

QString C_ZTE::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
}

QString C_ZTE::MACConnectionString() const { return BaseURL() + "/sys_conf/lan_way_conf.gch"; }
QString C_ZTE::ModelConectionString() const { return BaseURL() + "/sys_info/version_info.gch"; }

QString C_ZTE::BackLightOn() { return BaseURL() + "/cgi-bin/camctrl.cgi?backlight_num=1"; }
QString C_ZTE::BackLightOff() { return BaseURL() + "/cgi-bin/camctrl.cgi?backlight_num=0"; }

QString C_ZTE::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/sys_hand_op/alarm_output_control_setalarm.gch?oindex=" + dec(code->number)
        + "&ival=" + (code->on ? "1" : "0");
}

// Both releases, of a direction and of a zoom button, stop the head; the
// centre of the pad has no command.
QVariant C_ZTE::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kCodes[] = {"0", "0", "5", "3", "7", "1", nullptr, "2", "6", "4", "8", "16", "17"};
    if (Dir < -2 || Dir > 10 || !kCodes[Dir + 2])
        return {};
    return BaseURL() + "/channels_conf/Control_Video_Oper.gch?ntype=" + QLatin1String(kCodes[Dir + 2])
        + "&nchannelid=0";
}

QVariant C_ZTE::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
