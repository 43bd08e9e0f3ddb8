#pragma once
// C_DriverTemplate: the common design of every camera driver. It keeps the
// contract variables, builds the credential prefix, the relay query prefix
// and the base URL, reads the model's capabilities and resolution tables from
// the camera model database, and answers every request member with "" (not
// supported). A make derives from it and overrides the requests it supports.
#include "Quillon/C_CamInterface.h"

#include <array>
#include <initializer_list>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>

#include <QStringList>

namespace mrv::hawkridge {
class CHawkridge;
}

namespace mrv::quillon {

// How a make reads p_Res against the model's resolution table, as data:
// p_Res is an entry of the table for p_TVStd, 255 the model's default
// entry (counted from 1); the fields say what the make does where that
// gives nothing. The default rule takes the loaded tables and leaves the
// resolution out wherever there is none.
struct ResolutionRule {
    // The model record's own list as the record holds it now (also
    // before LoadCfgFromDb), its default read from that list.
    bool modelRecordList = false;
    // 255 leaves the resolution out (requests where the camera then
    // chooses its own size).
    bool defaultLeftOut = false;
    // An entry that gives no value (one beyond the table) takes the
    // default entry.
    bool unknownTakesDefault = false;
    // Where the default is wanted and the model has none, the request
    // fails (DriverError) instead of leaving the resolution out.
    bool defaultRequired = false;
};

class C_DriverTemplate : public C_CamInterface {
public:
    // How a make takes the address it is given: as set, or with one more
    // "O3C(...)" wrapper taken off (an address of only "O3C(" is refused and
    // leaves the driver without an address, so no request goes to the camera
    // set before).
    enum class AddressRule { AsSet, O3C };

    // What the BrandConectionString let does with its text, read as a number
    // from 0 to 255: makes it the HTTP API generation (Sets), makes it the
    // generation less one (AddsOne: "3" gives generation 4, "255" is refused),
    // or nothing (Ignored). A refused text keeps the generation.
    enum class GenerationLet { Sets, AddsOne, Ignored };

    // brandKey: the key the factory maps to this class; apiGeneration: the HTTP
    // API generation the driver assumes until the model is loaded.
    C_DriverTemplate(QString brandKey, std::uint8_t apiGeneration, AddressRule addressRule = AddressRule::AsSet,
                     GenerationLet generationLet = GenerationLet::Sets);
    ~C_DriverTemplate() override;

    QString Brand() const override { return brandKey_; }
    void setBrand(const QString&) override {}
    QString Model() const override { return model_; }
    void setModel(const QString& v) override;
    std::uint8_t nm() const override { return nm_; }
    void setnm(std::uint8_t v) override { nm_ = v; }
    std::uint8_t num() const override { return num_; }
    void setnum(std::uint8_t v) override { num_ = v; }
    QString Usr() const override { return usr_; }
    void setUsr(const QString& v) override;
    QString Pwd() const override { return pwd_; }
    void setPwd(const QString& v) override;
    QString ip() const override { return ip_; }
    void setip(const QString& v) override;
    std::int32_t Port() const override { return port_; }
    void setPort(std::int32_t v) override { port_ = v; }
    std::int32_t RTSPPort() const override { return rtspPort_; }
    void setRTSPPort(std::int32_t v) override { rtspPort_ = v; }
    bool PTZ() const override { return ptz_; }
    void setPTZ(bool v) override { ptz_ = v; }
    bool BackLight() const override { return backLight_; }
    void setBackLight(bool v) override { backLight_ = v; }
    bool IrCutFilter() const override { return irCutFilter_; }
    void setIrCutFilter(bool v) override { irCutFilter_ = v; }
    bool IrLight() const override { return irLight_; }
    void setIrLight(bool v) override { irLight_ = v; }
    bool PTZControl() const override { return ptzControl_; }
    void setPTZControl(bool v) override { ptzControl_ = v; }
    std::int32_t MinX() const override { return 0; }
    void setMinX(std::int32_t) override {}
    std::int32_t MxX() const override { return 0; }
    void setMxX(std::int32_t) override {}
    std::int32_t MinY() const override { return 0; }
    void setMinY(std::int32_t) override {}
    std::int32_t MxY() const override { return 0; }
    void setMxY(std::int32_t) override {}
    std::int32_t MinZ() const override { return 0; }
    void setMinZ(std::int32_t) override {}
    std::int32_t MxZ() const override { return 0; }
    void setMxZ(std::int32_t) override {}
    QString BrandConectionString() const override { return {}; }
    // Sets the HTTP API generation as the class's GenerationLet says.
    void setBrandConectionString(const QString& v) override;
    QString ModelConectionString() const override { return {}; }
    void setModelConectionString(const QString&) override {}
    QString MACConnectionString() const override { return {}; }
    void setMACConnectionString(const QString&) override {}
    QString PTZControlConnectionString() const override { return {}; }
    void setPTZControlConnectionString(const QString&) override {}
    QString PTZPositionConnectionString() const override { return {}; }
    void setPTZPositionConnectionString(const QString&) override {}
    QString RemoteIP() const override { return remoteIP_; }
    void setRemoteIP(const QString& v) override;
    std::int32_t RemotePort() const override { return remotePort_; }
    void setRemotePort(std::int32_t v) override { remotePort_ = v; }
    std::int32_t RemotePortProxy() const override { return remotePortProxy_; }
    void setRemotePortProxy(std::int32_t v) override { remotePortProxy_ = v; }
    QString RemotePwd() const override { return remotePwd_; }
    void setRemotePwd(const QString& v) override { remotePwd_ = v; }
    bool UseProxy() const override { return useProxy_; }
    void setUseProxy(bool v) override { useProxy_ = v; }
    bool RemoteMode() const override { return remoteMode_; }
    void setRemoteMode(bool v) override;
    QString ExtraOptions() const override { return {}; }
    void setExtraOptions(const QString&) override {}

    QString BaseURL() const override;
    std::int16_t LoadCfgFromDb() override;
    QString GetRes(std::uint8_t p_Tpe, std::uint8_t p_Std) override;
    std::uint8_t GetResDef() override { return resDef_; }
    QString GetResWnd(std::uint8_t p_Tpe, std::uint8_t p_Std) override;
    QString GetResName(std::uint8_t p_Tpe, std::uint8_t p_Std) override;
    void setResNum(std::uint8_t) override {}
    std::uint8_t ResNum() const override { return static_cast<std::uint8_t>(resCount_); }

    // Requests a make does not support: all "" or an empty variant.
    QString CheckVideoStatus() override { return {}; }
    QString GetDateAndTime() override { return {}; }
    QString SetDateAndTime() override { return {}; }
    QString SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return {}; }
    QString MJPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override
    {
        return {};
    }
    QString MPEG4ConnectionString(std::uint8_t, bool, std::uint8_t, std::uint8_t, std::uint8_t,
                                  std::uint8_t) override
    {
        return {};
    }
    QString H264ConnectionString(std::uint8_t, bool, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                                 std::int32_t, std::int32_t) override
    {
        return {};
    }
    QString MxPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override
    {
        return {};
    }
    QString VideoByProfileConnectionString(std::uint8_t, bool, const QString&) override { return {}; }
    QString MPEG2ConnectionString(std::uint8_t, bool) override { return {}; }
    QVariant PTZMoveTo(const QVariant&, const QVariant&, const QVariant&) override { return {}; }
    QVariant PTZContinuous(std::int16_t, std::int16_t, std::int16_t) override { return {}; }
    QVariant PTZMoveRel(std::int16_t, std::int16_t, std::int16_t, std::int16_t) override { return {}; }
    QVariant PTZMoveDir(std::int16_t) override { return {}; }
    QString PTZZoomRel(std::int16_t, std::int16_t) override { return {}; }
    QString PTZMoveRelBar(std::int16_t, std::int16_t, float, float) override { return {}; }
    QString PTZSetPreset(const QString&) override { return {}; }
    QString PTZDelPreset(const QString&) override { return {}; }
    QString PTZGotoPreset(const QString&) override { return {}; }
    QString PTZGetPresets() override { return {}; }
    QString MoveToHomeDLock() override { return {}; }
    QString ActivationConnectionString(const QString&) override { return {}; }
    QString IOOutputConnectionString(std::uint8_t) override { return {}; }
    QString IOInputConnectionString(std::uint8_t) override { return {}; }
    QString AudioParameterString() override { return {}; }
    QString AudioReceiveString() override { return {}; }
    QString AudioTransmitString() override { return {}; }
    QVariant AudioConnectionTypeString(std::uint8_t) override { return {}; }
    QVariant ReleaseControl() override { return {}; }
    QString RestartConnectionString() override { return {}; }
    QString SetBootPConnectionString() override { return {}; }
    QString AudioEnabled() override { return {}; }
    QString IrLightOn() override { return {}; }
    QString IrLightOff() override { return {}; }
    QString IrCutFilterOn() override { return {}; }
    QString IrCutFilterOff() override { return {}; }
    QString BackLightOn() override { return {}; }
    QString BackLightOff() override { return {}; }
    QString PTZGetPresetsName(std::int16_t) override { return {}; }
    QString StartBuffer(const QString&, const QString&, std::int16_t, std::int16_t, std::int16_t,
                        std::int16_t) override
    {
        return {};
    }
    QString StopBuffer(const QString&) override { return {}; }
    QString ResetBuffer(const QString&) override { return {}; }
    QString GetBufferImage(const QString&, const QVariant&) override { return {}; }
    QString GetMotionDetectionLevel(const QString&) override { return {}; }
    QString GetFirmwareVersion() override { return {}; }
    QString GetHardwareVersion() override { return {}; }
    QString GetSerialNumber() override { return {}; }
    QString SetLayout(const QString&) override { return {}; }
    QString SetMulticastConf(std::int32_t, const QString&, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) override
    {
        return {};
    }

    // The local wall clock the clock-setting requests read; tests and tools
    // may replace it (an empty function restores the system clock).
    static void setLocalClock(std::function<QDateTime()> clock);
    static QDateTime localNow();

protected:
    // The HTTP API generation the requests are built for.
    std::uint8_t apiGeneration() const { return apiGeneration_; }
    void setApiGeneration(std::uint8_t generation) { apiGeneration_ = generation; }
    // The HTTP API generation of the model record's last lookup.
    std::uint8_t modelGeneration() const;

    // Pieces of every request (see UrlGrammar.h). Each throws DriverError when
    // the camera or relay address is not a valid host.
    QString credentialPrefix() const { return credentialPrefix_; }
    QString relayQueryPrefix() const;
    QString host() const;
    std::int32_t httpPort() const;
    std::int32_t rtspPort() const;
    // scheme "://" [credential prefix] [relay query prefix] host [":" port]
    QString addressPart(const char* scheme, bool withCredentials, std::optional<std::int32_t> port,
                        bool withRelay = true) const;

    // nm, or 1 when no channel is selected.
    std::uint8_t cameraNumber() const { return nm_ == 0 ? 1 : nm_; }
    // The stream configuration p_nm asks for on makes with several:
    // (p_nm - nm) / 16. A p_nm below nm (the callers' default 0 among them)
    // asks for the first stream of the driver's own channel.
    std::uint8_t streamNumber(std::uint8_t p_nm) const;
    // scheme "://" [credential prefix] host ":" RTSP port (554 for 0 or less);
    // stream URLs never go through the relay's query proxy.
    QString streamAddress(const char* scheme, bool withCredentials) const;
    // "rtsp" when Unicast, else "rtpm" (RTP multicast).
    static const char* streamScheme(bool Unicast) { return Unicast ? "rtsp" : "rtpm"; }

    // The one encoder for texts callers choose that go into a URL (user,
    // password, preset and profile names, tokens, windows).
    static QString encoded(const QString& text);
    // The text if it is one or more ASCII digits, else "": for fields the
    // camera reads as numbers.
    static QString digitsOnly(const QString& text);
    // Whether text is an IPv4 or IPv6 multicast address literal.
    static bool isMulticastLiteral(const QString& text);
    // A PTZ coordinate as written into a request: a number's decimal text, a
    // text only when it reads as a number (without its blanks); none for
    // anything else.
    static std::optional<QString> coordinateText(const QVariant& value);
    // The same coordinate as a whole number, for makes that write it in a
    // fixed form; throws DriverError when it is no number or too wide.
    static std::int32_t coordinateNumber(const QVariant& value);
    // "&" key value for each given coordinate, in order; none when a given
    // one is no number (a PTZ request then gives the empty variant).
    static std::optional<QString> coordinateItems(
        std::initializer_list<std::pair<const char*, const QVariant*>> axes);
    // Whether Usr is blank (only spaces): then no login goes into a URL.
    bool loginBlank() const { return credentialPrefix_.isEmpty(); }

    // An output code: a two-digit output number (counted from 0) followed by
    // "ON" or "OFF". Anything else is no output code.
    struct OutputCode {
        std::uint8_t number;
        bool on;
    };
    static std::optional<OutputCode> readOutputCode(const QString& dev);
    // The preset number of a preset text "number[#name]": the digits before
    // the first "#" (the whole text without one). Throws unless they are only
    // digits with a value of at most max.
    static std::int32_t presetKey(const QString& p_presetname, std::int32_t max = 32767);
    // The name after the first "#", encoded; throws when there is no "#".
    static QString presetName(const QString& p_presetname);
    // The audio level word of p_Level: 1 LOW, 2 MEDIUM, 3 HIGH, else UNLIMITED.
    static QString audioLevelWord(std::uint8_t p_Level);
    // value held to lo..hi.
    static int clampQuality(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }
    // "&pan=" pan "&tilt=" tilt "&zoom=" Zoom for the given ones, by the one
    // rule of coordinateItems: none when a given one is no number.
    static std::optional<QString> positionItems(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
    {
        return coordinateItems({{"pan", &pan}, {"tilt", &tilt}, {"zoom", &Zoom}});
    }
    // Upper-case hexadecimal of value in two's complement of `bits` bits,
    // padded with "0" to at least minDigits digits.
    static QString hexField(std::int64_t value, int bits, int minDigits);
    // The local clock (localNow) read once and written in a Qt date format;
    // literal text stands in single quotes.
    static QString clockText(const char* qtFormat);
    // "&year=YYYY&month=MM&day=DD&hour=HH&minute=MM&second=SS"
    static constexpr const char* kClockQuery = "'&year='yyyy'&month='MM'&day='dd'&hour='HH'&minute='mm'&second='ss";

    // The channel a request names for p_nm on a multi-channel device, or none.
    std::optional<std::uint8_t> queryChannel(std::uint8_t p_nm) const;

    // The rules most makes follow: leave the resolution out where there is
    // none; leave it out for 255 too (the camera's own size); fail where the
    // default is wanted and the model has none.
    static constexpr ResolutionRule kResolutionLeftOut{};
    static constexpr ResolutionRule kResolutionOptional{.defaultLeftOut = true};
    static constexpr ResolutionRule kResolutionNeedsDefault{.defaultRequired = true};
    // The entry p_Res stands for by the rule (it may lie beyond the table);
    // none when the resolution is left out.
    std::optional<std::uint8_t> resolutionEntry(std::uint8_t p_Res, std::uint8_t p_TVStd,
                                                const ResolutionRule& rule) const;
    // The value text of that entry; "" leaves the resolution out.
    QString resolution(std::uint8_t p_Res, std::uint8_t p_TVStd, const ResolutionRule& rule = {}) const;

    // The model record object, created (without a lookup) if there is none.
    hawkridge::CHawkridge& modelRecord() const;
    // Output pulse pattern text for an output code (0 on, 1 off, 2 to 65
    // six pulses); a larger code has no pattern and throws DriverError.
    QString BuildOutputPulsePattern(std::uint8_t code) const;


private:
    void BuildCredentialPrefix();
    void lookUpModel();

    const QString brandKey_;
    std::uint8_t apiGeneration_;
    const AddressRule addressRule_;
    const GenerationLet generationLet_;
    // The address written into requests; none after a refused address.
    std::optional<QString> hostAddress_ = QString();
    QString model_;
    std::uint8_t nm_ = 0, num_ = 0;
    QString usr_, pwd_, ip_;
    std::int32_t port_ = 0, rtspPort_ = 554;
    bool ptz_ = false, backLight_ = false, irCutFilter_ = false, irLight_ = false, ptzControl_ = false;
    QString remoteIP_, remotePwd_;
    std::int32_t remotePort_ = 0, remotePortProxy_ = 0;
    bool useProxy_ = false, remoteMode_ = false;
    QString credentialPrefix_;
    mutable std::unique_ptr<hawkridge::CHawkridge> record_;
    // Per TV standard: values, names and window sizes, parallel lists.
    std::array<QStringList, 2> resValue_, resName_, resWnd_;
    std::int16_t resCount_ = 0;
    std::uint8_t resDef_ = 0;
};

} // namespace mrv::quillon
