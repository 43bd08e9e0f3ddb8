#include "Quillon/C_Apexis.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Apexis::C_Apexis()
    : C_DriverTemplate(QStringLiteral("APEXIS"), 2, AddressRule::O3C)
{
}

QString C_Apexis::login(const char* passwordKey) const
{
    if (loginBlank())
        return {};
    return "user=" + encoded(Usr()) + u'&' + QLatin1String(passwordKey) + u'=' + encoded(Pwd());
}

// url, then separator and the login when there is one.
QString C_Apexis::withLogin(const QString& url, char separator) const
{
    const QString l = login("pwd");
    return l.isEmpty() ? url : url + QChar::fromLatin1(separator) + l;
}

QString C_Apexis::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    const QString l = login("passwd");
    return streamAddress(streamScheme(Unicast), true) + "/live/av" + dec(streamNumber(p_nm))
        + (l.isEmpty() ? QString() : u'?' + l) + "&forcecodec=h264";
}

QString C_Apexis::MJPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return withLogin(BaseURL() + "/cgi-bin/videostream.cgi", '?');
}

QString C_Apexis::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return withLogin(BaseURL() + "/cgi-bin/video_snapshot.cgi", '?');
}

QVariant C_Apexis::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kCommands[] = {"10", "10", "13", "0", "15", "2", "11", "3", "14", "1", "16", "7", "6"};
    if (Dir < -2 || Dir > 10)
        return {};
    return withLogin(
        BaseURL() + "/cgi-bin/decoder_control.cgi?type=0&cmd=" + QLatin1String(kCommands[Dir + 2]), '&');
}

// The camera counts its presets from 0, the system from 1.
QString C_Apexis::preset(const char* type, const QString& p_presetname) const
{
    return withLogin(BaseURL() + "/cgi-bin/decoder_control.cgi?type=" + QLatin1String(type) + "&cmd="
            + dec(static_cast<long long>(presetKey(p_presetname, 999999999)) - 1),
        '&');
}

QString C_Apexis::PTZGotoPreset(const QString& p_presetname) { return preset("2", p_presetname); }
QString C_Apexis::PTZSetPreset(const QString& p_presetname) { return preset("1", p_presetname); }

QString C_Apexis::MACConnectionString() const
{
    return withLogin(BaseURL() + "/cgi-bin/get_params.cgi?type=13", '&');
}

QString C_Apexis::ModelConectionString() const { return BaseURL() + "/cgi-bin/get_status.cgi"; }

QVariant C_Apexis::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
