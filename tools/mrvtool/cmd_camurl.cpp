// mrvtool camurl | iourl: the request strings the driver library builds for a
// camera or I/O device. Sets up the front class as the programs do (camurl:
// then the lets of --set NAME=VALUE in the order given), calls one member with
// the given arguments (omitted ones, or the word "missing", take the member's
// defaults; a variant without default stays absent) and prints the result on
// one line, exactly as returned: this is the tool that shows the strings,
// credentials included. camurl calls each "--then MEMBER [ARG...]" after it on
// the same object, one line each.
#include "Command.h"

#include "Quillon/C_Cam.h"
#include "Quillon/C_IODevice.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

using mrv::quillon::C_Cam;
using mrv::quillon::C_IODevice;

namespace mrv::tool {
namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The member's arguments in order; each read takes the next one or, when the
// caller gave no more, the member's default.
class ArgReader {
public:
    // The word that stands for an omitted argument.
    static constexpr const char* kMissing = "missing";

    explicit ArgReader(Args args)
        : args_(std::move(args))
    {
    }

    QString text(std::optional<QString> def = std::nullopt)
    {
        return next(def, [](const std::string& s) { return QString::fromStdString(s); });
    }
    std::uint8_t byte(std::optional<std::uint8_t> def = std::nullopt) { return integer<std::uint8_t>(def); }
    std::int16_t int16(std::optional<std::int16_t> def = std::nullopt) { return integer<std::int16_t>(def); }
    std::int32_t int32(std::optional<std::int32_t> def = std::nullopt) { return integer<std::int32_t>(def); }
    bool boolean(std::optional<bool> def = std::nullopt)
    {
        return next(def, [](const std::string& s) {
            if (s == "true")
                return true;
            if (s == "false")
                return false;
            throw UsageError("expected true or false, got " + s);
        });
    }
    float single()
    {
        return next(std::optional<float> {}, [](const std::string& s) {
            std::size_t used = 0;
            float v = 0;
            try {
                v = std::stof(s, &used);
            } catch (const std::exception&) {
                throw UsageError("not a number: " + s);
            }
            if (used != s.size() || !std::isfinite(v))
                throw UsageError("not a number: " + s);
            return v;
        });
    }
    // A variant argument; omitted without default gives the missing variant.
    QVariant variant(std::optional<QVariant> def = QVariant())
    {
        return next(def, [](const std::string& s) { return QVariant(QString::fromStdString(s)); });
    }
    void done() const
    {
        if (pos_ < args_.size())
            throw UsageError("too many arguments");
    }

private:
    template <typename T, typename F> T next(const std::optional<T>& def, F&& convert)
    {
        if (pos_ < args_.size() && args_[pos_] != kMissing)
            return convert(args_[pos_++]);
        if (pos_ < args_.size())
            ++pos_;
        if (!def)
            throw UsageError("missing argument");
        return *def;
    }
    template <typename T> T integer(std::optional<T> def)
    {
        return next(def, [](const std::string& s) {
            std::size_t used = 0;
            long long v = 0;
            try {
                v = std::stoll(s, &used);
            } catch (const std::exception&) {
                throw UsageError("not a whole number: " + s);
            }
            if (used != s.size() || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                throw UsageError("not a whole number in range: " + s);
            return static_cast<T>(v);
        });
    }

    Args args_;
    std::size_t pos_ = 0;
};

QString show(const QString& s) { return s; }
QString show(const QVariant& v) { return v.toString(); }
QString show(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
template <typename T>
requires std::is_integral_v<T> QString show(T v) { return QString::number(static_cast<long long>(v)); }

template <typename Front> using Member = std::function<QString(Front&, ArgReader&)>;

// A member without arguments (a property read or a method).
#define MRV_NOARG(Front, name)                                                                                         \
    {                                                                                                                  \
#name, [](Front & o, ArgReader&) { return show(o.name()); }                                                    \
    }

const std::map<std::string, Member<C_Cam>>& camMembers()
{
    using A = ArgReader;
    static const std::map<std::string, Member<C_Cam>> m {
        MRV_NOARG(C_Cam, Brand),
        MRV_NOARG(C_Cam, Model),
        MRV_NOARG(C_Cam, nm),
        MRV_NOARG(C_Cam, num),
        MRV_NOARG(C_Cam, Usr),
        MRV_NOARG(C_Cam, ip),
        MRV_NOARG(C_Cam, Port),
        MRV_NOARG(C_Cam, RTSPPort),
        MRV_NOARG(C_Cam, PTZ),
        MRV_NOARG(C_Cam, BackLight),
        MRV_NOARG(C_Cam, IrCutFilter),
        MRV_NOARG(C_Cam, IrLight),
        MRV_NOARG(C_Cam, PTZControl),
        MRV_NOARG(C_Cam, BrandConectionString),
        MRV_NOARG(C_Cam, ModelConectionString),
        MRV_NOARG(C_Cam, MACConnectionString),
        MRV_NOARG(C_Cam, PTZControlConnectionString),
        MRV_NOARG(C_Cam, PTZPositionConnectionString),
        MRV_NOARG(C_Cam, RemoteIP),
        MRV_NOARG(C_Cam, RemotePort),
        MRV_NOARG(C_Cam, RemotePortProxy),
        MRV_NOARG(C_Cam, UseProxy),
        MRV_NOARG(C_Cam, RemoteMode),
        MRV_NOARG(C_Cam, BaseURL),
        MRV_NOARG(C_Cam, CheckVideoStatus),
        MRV_NOARG(C_Cam, GetDateAndTime),
        MRV_NOARG(C_Cam, SetDateAndTime),
        MRV_NOARG(C_Cam, LoadCfgFromDb),
        MRV_NOARG(C_Cam, GetResDef),
        MRV_NOARG(C_Cam, ResNum),
        MRV_NOARG(C_Cam, PTZGetPresets),
        MRV_NOARG(C_Cam, MoveToHomeDLock),
        MRV_NOARG(C_Cam, AudioParameterString),
        MRV_NOARG(C_Cam, AudioReceiveString),
        MRV_NOARG(C_Cam, AudioTransmitString),
        MRV_NOARG(C_Cam, ReleaseControl),
        MRV_NOARG(C_Cam, RestartConnectionString),
        MRV_NOARG(C_Cam, SetBootPConnectionString),
        MRV_NOARG(C_Cam, AudioEnabled),
        MRV_NOARG(C_Cam, IrLightOn),
        MRV_NOARG(C_Cam, IrLightOff),
        MRV_NOARG(C_Cam, IrCutFilterOn),
        MRV_NOARG(C_Cam, IrCutFilterOff),
        MRV_NOARG(C_Cam, BackLightOn),
        MRV_NOARG(C_Cam, BackLightOff),
        MRV_NOARG(C_Cam, O3C),
        MRV_NOARG(C_Cam, MRVP),
        MRV_NOARG(C_Cam, GetFirmwareVersion),
        MRV_NOARG(C_Cam, GetHardwareVersion),
        MRV_NOARG(C_Cam, GetSerialNumber),
        { "GetRes",
            [](C_Cam& c, A& a) {
                auto t = a.byte();
                return show(c.GetRes(t, a.byte(0)));
            } },
        { "GetResWnd",
            [](C_Cam& c, A& a) {
                auto t = a.byte();
                return show(c.GetResWnd(t, a.byte(0)));
            } },
        { "GetResName",
            [](C_Cam& c, A& a) {
                auto t = a.byte();
                return show(c.GetResName(t, a.byte(0)));
            } },
        { "SnapShotString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto r = a.byte(255);
                auto q = a.byte(50);
                return show(c.SnapShotString(n, r, q, a.byte(0)));
            } },
        { "MJPEGConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto r = a.byte(255);
                auto f = a.byte(25);
                auto q = a.byte(50);
                return show(c.MJPEGConnectionString(n, r, f, q, a.byte(0)));
            } },
        { "MxPEGConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto r = a.byte(255);
                auto f = a.byte(25);
                auto q = a.byte(50);
                return show(c.MxPEGConnectionString(n, r, f, q, a.byte(0)));
            } },
        { "MPEG4ConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto u = a.boolean(true);
                auto r = a.byte(255);
                auto f = a.byte(25);
                auto q = a.byte(50);
                return show(c.MPEG4ConnectionString(n, u, r, f, q, a.byte(0)));
            } },
        { "H264ConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto u = a.boolean(true);
                auto r = a.byte(255);
                auto f = a.byte(25);
                auto q = a.byte(50);
                auto s = a.byte(0);
                auto br = a.int32(0);
                return show(c.H264ConnectionString(n, u, r, f, q, s, br, a.int32(0)));
            } },
        { "H265ConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto u = a.boolean(true);
                auto r = a.byte(255);
                auto f = a.byte(25);
                auto q = a.byte(50);
                auto s = a.byte(0);
                auto br = a.int32(0);
                return show(c.H265ConnectionString(n, u, r, f, q, s, br, a.int32(0)));
            } },
        { "VideoByProfileConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                auto u = a.boolean(true);
                return show(c.VideoByProfileConnectionString(n, u, a.text(QString())));
            } },
        { "MPEG2ConnectionString",
            [](C_Cam& c, A& a) {
                auto n = a.byte(0);
                return show(c.MPEG2ConnectionString(n, a.boolean(true)));
            } },
        { "PTZMoveTo",
            [](C_Cam& c, A& a) {
                auto p = a.variant();
                auto t = a.variant();
                return show(c.PTZMoveTo(p, t, a.variant()));
            } },
        { "PTZContinuous",
            [](C_Cam& c, A& a) {
                auto p = a.int16(0);
                auto t = a.int16(0);
                return show(c.PTZContinuous(p, t, a.int16(0)));
            } },
        { "PTZMoveRel",
            [](C_Cam& c, A& a) {
                auto x = a.int16();
                auto y = a.int16();
                auto w = a.int16();
                return show(c.PTZMoveRel(x, y, w, a.int16()));
            } },
        { "PTZMoveDir", [](C_Cam& c, A& a) { return show(c.PTZMoveDir(a.int16())); } },
        { "PTZZoomRel",
            [](C_Cam& c, A& a) {
                auto p = a.int16();
                return show(c.PTZZoomRel(p, a.int16()));
            } },
        { "PTZMoveRelBar",
            [](C_Cam& c, A& a) {
                auto w = a.int16();
                auto h = a.int16();
                auto x = a.single();
                return show(c.PTZMoveRelBar(w, h, x, a.single()));
            } },
        { "PTZSetPreset", [](C_Cam& c, A& a) { return show(c.PTZSetPreset(a.text())); } },
        { "PTZDelPreset", [](C_Cam& c, A& a) { return show(c.PTZDelPreset(a.text())); } },
        { "PTZGotoPreset", [](C_Cam& c, A& a) { return show(c.PTZGotoPreset(a.text())); } },
        { "PTZGetPresetsName", [](C_Cam& c, A& a) { return show(c.PTZGetPresetsName(a.int16())); } },
        { "ActivationConnectionString", [](C_Cam& c, A& a) { return show(c.ActivationConnectionString(a.text())); } },
        { "IOOutputConnectionString", [](C_Cam& c, A& a) { return show(c.IOOutputConnectionString(a.byte())); } },
        { "IOInputConnectionString", [](C_Cam& c, A& a) { return show(c.IOInputConnectionString(a.byte())); } },
        { "AudioConnectionTypeString", [](C_Cam& c, A& a) { return show(c.AudioConnectionTypeString(a.byte())); } },
        { "StartBuffer",
            [](C_Cam& c, A& a) {
                auto n = a.text();
                auto u = a.text(QString());
                auto pre = a.int16(-1);
                auto post = a.int16(-1);
                auto pd = a.int16(-1);
                return show(c.StartBuffer(n, u, pre, post, pd, a.int16(-1)));
            } },
        { "StopBuffer", [](C_Cam& c, A& a) { return show(c.StopBuffer(a.text())); } },
        { "ResetBuffer", [](C_Cam& c, A& a) { return show(c.ResetBuffer(a.text())); } },
        { "GetBufferImage",
            [](C_Cam& c, A& a) {
                auto n = a.text();
                return show(c.GetBufferImage(n, a.variant(QVariant(0))));
            } },
        { "GetMotionDetectionLevel",
            [](C_Cam& c, A& a) { return show(c.GetMotionDetectionLevel(a.text(QString()))); } },
        { "SetLayout", [](C_Cam& c, A& a) { return show(c.SetLayout(a.text())); } },
        { "SetMulticastConf",
            [](C_Cam& c, A& a) {
                auto id = a.int32();
                auto addr = a.text();
                auto vp = a.int32();
                auto ttl = a.int32(10);
                auto ap = a.int32(65534);
                return show(c.SetMulticastConf(id, addr, vp, ttl, ap, a.int32(65533)));
            } },
    };
    return m;
}

const std::map<std::string, Member<C_IODevice>>& ioMembers()
{
    using A = ArgReader;
    static const std::map<std::string, Member<C_IODevice>> m {
        MRV_NOARG(C_IODevice, Brand),
        MRV_NOARG(C_IODevice, Model),
        MRV_NOARG(C_IODevice, Usr),
        MRV_NOARG(C_IODevice, ip),
        MRV_NOARG(C_IODevice, Port),
        MRV_NOARG(C_IODevice, BrandConectionString),
        MRV_NOARG(C_IODevice, ModelConectionString),
        MRV_NOARG(C_IODevice, MACConectionString),
        MRV_NOARG(C_IODevice, RemoteIP),
        MRV_NOARG(C_IODevice, RemotePort),
        MRV_NOARG(C_IODevice, RemotePortProxy),
        MRV_NOARG(C_IODevice, UseProxy),
        MRV_NOARG(C_IODevice, RemoteMode),
        MRV_NOARG(C_IODevice, LoadCfgFromDb),
        MRV_NOARG(C_IODevice, IOReadStateConnectionString),
        MRV_NOARG(C_IODevice, O3C),
        MRV_NOARG(C_IODevice, MRVP),
        { "ActivationConnectionString",
            [](C_IODevice& d, A& a) { return show(d.ActivationConnectionString(a.text())); } },
        { "IOReadOutputConnectionString",
            [](C_IODevice& d, A& a) {
                auto n = a.byte();
                return show(d.IOReadOutputConnectionString(n, a.byte(255)));
            } },
        { "IOReadInputConnectionString",
            [](C_IODevice& d, A& a) {
                auto n = a.byte();
                return show(d.IOReadInputConnectionString(n, a.byte(255)));
            } },
        { "SimulateEventConnectionString",
            [](C_IODevice& d, A& a) {
                auto n = a.byte();
                auto p = a.byte();
                return show(d.SimulateEventConnectionString(n, p, a.byte()));
            } },
    };
    return m;
}

#undef MRV_NOARG

// The lets of the contract variables, for --set NAME=VALUE.
using Setter = std::function<void(C_Cam&, const std::string&)>;

std::uint8_t byteValue(const std::string& s)
{
    ArgReader r(Args{s});
    return r.byte();
}
std::int32_t longValue(const std::string& s)
{
    ArgReader r(Args{s});
    return r.int32();
}
bool boolValue(const std::string& s)
{
    ArgReader r(Args{s});
    return r.boolean();
}

#define MRV_SET_TEXT(name) {#name, [](C_Cam& c, const std::string& v) { c.set##name(QString::fromStdString(v)); }}
#define MRV_SET(name, read) {#name, [](C_Cam& c, const std::string& v) { c.set##name(read(v)); }}

const std::map<std::string, Setter>& camSetters()
{
    static const std::map<std::string, Setter> m {
        MRV_SET_TEXT(Brand), MRV_SET_TEXT(Model), MRV_SET(nm, byteValue), MRV_SET(num, byteValue),
        MRV_SET_TEXT(Usr), MRV_SET_TEXT(Pwd), MRV_SET_TEXT(ip), MRV_SET(Port, longValue),
        MRV_SET(RTSPPort, longValue), MRV_SET(PTZ, boolValue), MRV_SET(BackLight, boolValue),
        MRV_SET(IrCutFilter, boolValue), MRV_SET(IrLight, boolValue), MRV_SET(PTZControl, boolValue),
        MRV_SET(MinX, longValue), MRV_SET(MxX, longValue), MRV_SET(MinY, longValue), MRV_SET(MxY, longValue),
        MRV_SET(MinZ, longValue), MRV_SET(MxZ, longValue), MRV_SET_TEXT(BrandConectionString),
        MRV_SET_TEXT(ModelConectionString), MRV_SET_TEXT(MACConnectionString),
        MRV_SET_TEXT(PTZControlConnectionString), MRV_SET_TEXT(PTZPositionConnectionString),
        MRV_SET_TEXT(RemoteIP), MRV_SET(RemotePort, longValue), MRV_SET(RemotePortProxy, longValue),
        MRV_SET_TEXT(RemotePwd), MRV_SET(UseProxy, boolValue), MRV_SET(RemoteMode, boolValue),
        MRV_SET_TEXT(ExtraOptions), MRV_SET(ResNum, byteValue),
    };
    return m;
}

#undef MRV_SET_TEXT
#undef MRV_SET

// Every "--set NAME=VALUE" of args, in order; each is checked before any is applied.
std::vector<std::pair<Setter, std::string>> readSets(Args& args)
{
    std::vector<std::pair<Setter, std::string>> sets;
    bool missing = false;
    while (auto item = takeOption(args, "set", &missing)) {
        const auto eq = item->find('=');
        if (eq == std::string::npos)
            throw UsageError("--set wants NAME=VALUE: " + *item);
        const auto it = camSetters().find(item->substr(0, eq));
        if (it == camSetters().end())
            throw UsageError("--set: no such variable: " + item->substr(0, eq));
        sets.emplace_back(it->second, item->substr(eq + 1));
    }
    if (missing)
        throw UsageError("--set lacks its value");
    return sets;
}

// args up to the first "--then", and each "--then" part after it.
std::vector<Args> splitThen(const Args& args)
{
    std::vector<Args> parts(1);
    for (const std::string& a : args) {
        if (a == "--then")
            parts.emplace_back();
        else
            parts.back().push_back(a);
    }
    return parts;
}

// The settings both front classes share, read from the options.
struct Settings {
    std::string brand, model, ip, user, password, proxy, proxyPassword;
    std::optional<std::int32_t> port, rtspPort;
    std::optional<std::uint8_t> channel;
};

std::int32_t portValue(const std::string& s, const char* what)
{
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(s, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != s.size() || v < 0 || v > 65535)
        throw UsageError(std::string(what) + " is not a port number: " + s);
    return static_cast<std::int32_t>(v);
}

Settings readSettings(Args& args, bool camera)
{
    Settings s;
    bool missing = false;
    auto opt = [&](const char* name) { return takeOption(args, name, &missing).value_or(""); };
    s.brand = opt("brand");
    s.model = opt("model");
    s.ip = opt("ip");
    s.user = opt("user");
    s.password = opt("password");
    s.proxy = opt("remote-proxy");
    s.proxyPassword = opt("proxy-password");
    if (auto p = takeOption(args, "port", &missing))
        s.port = portValue(*p, "--port");
    if (camera) {
        if (auto p = takeOption(args, "rtsp-port", &missing))
            s.rtspPort = portValue(*p, "--rtsp-port");
        if (auto c = takeOption(args, "channel", &missing)) {
            const std::int32_t v = portValue(*c, "--channel");
            if (v > 255)
                throw UsageError("--channel is not a channel number: " + *c);
            s.channel = static_cast<std::uint8_t>(v);
        }
    }
    if (missing)
        throw UsageError("an option lacks its value");
    if (s.brand.empty() || s.ip.empty())
        throw UsageError("--brand and --ip are required");
    return s;
}

// Splits "HOST:PORT" of --remote-proxy.
std::pair<QString, std::int32_t> proxyAddress(const std::string& text)
{
    const auto address = parseHostPort(text);
    if (!address)
        throw UsageError("--remote-proxy wants HOST:PORT");
    return { QString::fromStdString(address->host), address->port };
}

template <typename Front> void applyCommon(Front& f, const Settings& s)
{
    f.setBrand(QString::fromStdString(s.brand));
    if (!s.model.empty())
        f.setModel(QString::fromStdString(s.model));
}

template <typename Front> void applyConnection(Front& f, const Settings& s)
{
    f.setUsr(QString::fromStdString(s.user));
    f.setPwd(QString::fromStdString(s.password));
    f.setip(QString::fromStdString(s.ip));
    if (s.port)
        f.setPort(*s.port);
    if (!s.proxy.empty()) {
        const auto [host, port] = proxyAddress(s.proxy);
        f.setRemoteIP(host);
        f.setRemotePortProxy(port);
        f.setRemotePwd(QString::fromStdString(s.proxyPassword));
        f.setUseProxy(true);
    }
}

template <typename Front>
int callMember(Front& front, const std::map<std::string, Member<Front>>& members, Args& args)
{
    if (args.empty())
        throw UsageError("which member?");
    const auto it = members.find(args.front());
    if (it == members.end())
        return fail("unknown member: " + args.front());
    ArgReader reader(Args(args.begin() + 1, args.end()));
    const QString result = it->second(front, reader);
    reader.done();
    std::cout << result.toStdString() << '\n';
    return 0;
}

int runCamUrl(Args& all)
{
    try {
        std::vector<Args> parts = splitThen(all);
        Args& args = parts.front();
        const auto sets = readSets(args);
        const Settings s = readSettings(args, true);
        C_Cam cam;
        applyCommon(cam, s);
        if (!s.model.empty())
            cam.LoadCfgFromDb();
        if (s.channel)
            cam.setnm(*s.channel);
        applyConnection(cam, s);
        if (s.rtspPort)
            cam.setRTSPPort(*s.rtspPort);
        for (const auto& [set, value] : sets)
            set(cam, value);
        for (Args& part : parts) {
            if (const int rc = callMember(cam, camMembers(), part))
                return rc;
        }
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "mrvtool: " << e.what() << '\n';
        return usage("camurl");
    }
}

int runIoUrl(Args& args)
{
    try {
        const Settings s = readSettings(args, false);
        C_IODevice dev;
        applyCommon(dev, s);
        applyConnection(dev, s);
        dev.LoadCfgFromDb();
        return callMember(dev, ioMembers(), args);
    } catch (const UsageError& e) {
        std::cerr << "mrvtool: " << e.what() << '\n';
        return usage("iourl");
    }
}

Registrar camUrlCmd({ "camurl",
    "camurl --brand B [--model M] --ip IP [--port P] [--rtsp-port P] [--user U --password -] "
    "[--channel N] [--remote-proxy HOST:PORT --proxy-password -] [--set NAME=VALUE]... MEMBER [ARG...] "
    "[--then MEMBER [ARG...]]...",
    "the request string a camera driver builds for one member", runCamUrl });
Registrar ioUrlCmd({ "iourl",
    "iourl --brand B [--model M] --ip IP [--port P] [--user U --password -] "
    "[--remote-proxy HOST:PORT --proxy-password -] MEMBER [ARG...]",
    "the request URL an I/O device driver builds for one member", runIoUrl });

} // namespace
} // namespace mrv::tool
