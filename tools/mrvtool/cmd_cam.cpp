// mrvtool cam: camera and I/O device records of the shared database, camera
// definition files and MAC address lookup.
#include "Command.h"

#include "cameraprops/FrmNewCam.h"
#include "camerapages/frmInputs.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "database/C_Rcd.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "network/C_MacCam.h"
#include "recording/RecordingRoots.h"

#include <QString>

#include <cctype>
#include <functional>
#include <cstring>
#include <iostream>
#include <sstream>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

// The verbs that store a camera's or a device's password take it (and the
// channel's) only as "-", a line of standard input.
constexpr std::string_view kAddUsage =
    "cam add (--db PATH | --remote HOST:PORT --channel-password -) --brand B --model M --ip IP [--port P] "
    "[--rtsp-port P] [--stream CODE] [--rate N] [--folder DIR] [--mac XX:XX:XX:XX:XX:XX] "
    "[--user U --password -] [--name N] [--dummy]";
constexpr std::string_view kDevAddUsage =
    "cam dev-add (--db ... | --remote ... --channel-password -) --name N --ip IP "
    "[--port P] [--user U --password -] [--model M] [--output NAME=VALUE]... [--input NAME=NUMBER]...";
constexpr std::string_view kModuleInputUsage =
    "cam module-input (--db PATH | --remote HOST:PORT --channel-password -) --name N [--message TEXT]";
const std::string kUsage = "cam show (--db PATH | --remote HOST:PORT --password -) CODE | " + std::string(kAddUsage) +
                           " | cam rcm CODE OUTFILE (--db PATH | --remote ...) | cam rcm-load FILE | "
                           "cam dev-show (--db ...) CODE | " +
                           std::string(kDevAddUsage) + " | " + std::string(kModuleInputUsage) +
                           " | cam mac IP [--remote HOST:PORT --password -]";

std::string text(const QString& s) { return s.toStdString(); }

// Opens the connection named by --db or --remote and sets the process's
// database generation. The channel password of --remote is taken only when
// `remotePassword` (the camera's password shares the option name in add).
bool connect(Args& args, C_DBConnection& conn, std::string* error, bool takeRemotePassword = true)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto remote = takeOption(args, "remote", &missing);
    const auto channelPassword = takeOption(args, "channel-password", &missing);
    if (missing) {
        *error = "an option lacks its value";
        return false;
    }
    CGlobal global;
    global.setVersion(70);
    global.setRevision(63);
    if (remote) {
        const auto address = parseHostPort(*remote);
        if (!address) {
            *error = "--remote wants HOST:PORT";
            return false;
        }
        conn.setRemote(true);
        conn.setRemoteHost(QString::fromStdString(address->host));
        conn.setRemotePort(address->port);
        std::optional<std::string> pwd = channelPassword;
        if (!pwd && takeRemotePassword)
            pwd = takeOption(args, "password");
        conn.setRemotePassword(QString::fromStdString(pwd.value_or("")));
        return true;
    }
    QString message;
    if (!conn.ADODBConnection()->open(db ? QString::fromStdString(*db) : SqlConnection::defaultFile(), &message)) {
        *error = message.toStdString();
        return false;
    }
    const int schema = SharedDatabase::detectVersion(conn);
    if (schema != SharedDatabase::kSchemaVersion) {
        *error = "the database has schema version " + std::to_string(schema) + "; update it first";
        return false;
    }
    return true;
}

// What the channel has to do with a failure, when the record was reached
// through it: a refused password or a server that does not answer.
std::string channelTrouble(C_DBConnection& conn)
{
    if (!conn.Remote())
        return {};
    C_Rcd probe;
    const std::int32_t result = probe.OpenRcd("select 1", conn);
    if (result == -2)
        return ": the server refused the request: check the channel password";
    if (result != 0)
        return ": the server does not answer: check HOST:PORT and that lindqvar runs there";
    return {};
}

std::string idText(const std::array<std::uint8_t, 8>& bytes)
{
    std::ostringstream out;
    static const char* hex = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i ? ":" : "") << hex[bytes[i] >> 4] << hex[bytes[i] & 15];
    return out.str();
}

std::string secret(const QString& s) { return s.isEmpty() ? std::string() : std::string("***"); }

void printCamera(C_DBCam& c)
{
    print("DbCamId", c.DbCamId);
    print("Nm", text(c.Nm));
    print("nmx", text(c.nmx));
    print("Id", idText(c.idBytes()));
    print("Brand", text(c.Brand));
    print("Model", text(c.Model()));
    print("ip", text(c.ip));
    print("Port", c.Port);
    print("num", c.num);
    print("usr", text(c.usr));
    print("Pwd", secret(c.Pwd));
    print("fs", c.fs);
    print("Rmtfs", c.Rmtfs);
    print("rtm", c.rtm);
    print("Path", text(c.Path));
    print("RS", secret(c.RS));
    print("PtzCtrl", c.PtzCtrl);
    print("PresetMode", c.PresetMode);
    print("um", QString::number(static_cast<double>(c.um)).toStdString());
    print("al", c.al);
    print("Qu", c.Qu);
    print("RmtQu", c.RmtQu);
    print("Wm", c.Wm);
    print("WMSC", c.WMSC);
    print("Wv", text(c.Wv));
    print("WvLoop", c.WvLoop);
    print("comp", c.comp);
    print("stream", c.stream);
    print("Rmtcomp", c.Rmtcomp);
    print("Rmtstream", c.Rmtstream);
    print("RXVol", c.RXVol);
    print("TXVol", c.TXVol);
    print("RXMute", c.RXMute);
    print("TXMute", c.TXMute);
    print("Audio", c.Audio);
    print("ImageProc", c.ImageProc);
    print("EQUProc", c.EQUProc);
    print("equLevel", QString::number(c.equLevel).toStdString());
    print("NivelProc", c.NivelProc);
    print("BlackPoint", c.BlackPoint);
    print("WhitePoint", c.WhitePoint);
    print("Gamma", QString::number(c.Gamma).toStdString());
    print("WhenExpired", c.WhenExpired);
    print("ExtraOptions", text(c.ExtraOptions));
    print("ZudCAImg", c.ZudCAImg);
    print("ZudCASeg", c.ZudCASeg);
    print("ZudCPImg", c.ZudCPImg);
    print("ZudCPSeg", c.ZudCPSeg);
    print("ZudPPImg", c.ZudPPImg);
    print("ZudPPTm", text(c.ZudPPTm));
    print("Flags", c.Flags);
    // The address with the login, its password hidden.
    print("Url", text(c.usr.trimmed().isEmpty() ? c.Url() : QStringLiteral("http://") + c.usr + QStringLiteral(":***@") +
                                                                c.ip + QLatin1Char(':') + QString::number(c.Port)));
    print("RTSPPort", c.RTSPPort);
    print("Dispatch", c.Dispatch);
    print("PrivChanged", c.PrivChanged);
    int n = 0;
    for (const auto& p : c.CxProfilesCll()) {
        const std::string k = "profile." + std::to_string(n++) + ".";
        print(k + "Nm", text(p->Nm));
        print(k + "ProfileId", p->ProfileId);
        print(k + "StreamType", p->StreamType);
        print(k + "FrameRate", p->FrameRate);
        print(k + "Compression", p->Compression);
        print(k + "Resolution", p->Resolution);
        print(k + "RemoteDefault", p->RemoteDefault);
        print(k + "Flags", p->Flags);
        print(k + "Dispatch", p->Dispatch);
    }
    n = 0;
    for (const auto& p : c.positionsCll()) {
        const std::string k = "position." + std::to_string(n++) + ".";
        print(k + "Nm", text(p->Nm));
        print(k + "X", p->X);
        print(k + "y", p->y);
        print(k + "z", p->z);
        print(k + "vr", p->vr);
    }
    n = 0;
    for (const auto& a : c.actvsCll()) {
        const std::string k = "activation." + std::to_string(n++) + ".";
        print(k + "Nm", text(a->Nm));
        print(k + "actv", a->actv);
    }
    n = 0;
    for (const auto& r : c.rgnsCll()) {
        const std::string k = "region." + std::to_string(n++) + ".";
        print(k + "Left", r->Left);
        print(k + "Top", r->Top);
        print(k + "Width", r->Width);
        print(k + "Height", r->Height);
    }
    n = 0;
    for (const auto& p : c.IVProfilesCll()) {
        const std::string k = "ivprofile." + std::to_string(n++) + ".";
        print(k + "ProfName", text(p->ProfName));
        print(k + "ProfID", p->ProfID);
        print(k + "ProcType", p->ProcType);
        print(k + "Params", text(p->Params));
    }
    n = 0;
    for (const auto& p : c.UserPrivCll()) {
        const std::string k = "privilege." + std::to_string(n++) + ".";
        print(k + "usr", text(p->usr));
        print(k + "priv", p->priv);
    }
}

bool parseCode(const std::string& s, std::int16_t& code)
{
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used);
        if (used != s.size() || v < -32768 || v > 32767)
            return false;
        code = static_cast<std::int16_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// A port given on the command line: a whole number from 0 to 65535.
bool parseNumber(const std::string& s, int low, int high, std::int32_t& value)
{
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used);
        if (used != s.size() || v < low || v > high)
            return false;
        value = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool parseMac(const std::string& s, std::array<std::uint8_t, 8>& id)
{
    if (s.size() != 17)
        return false;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i > 0 && s[i * 3 - 1] != ':' && s[i * 3 - 1] != '-')
            return false;
        const std::string byte = s.substr(i * 3, 2);
        if (!std::isxdigit(static_cast<unsigned char>(byte[0])) || !std::isxdigit(static_cast<unsigned char>(byte[1])))
            return false;
        id[i] = static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16));
    }
    return true;
}

bool parsePort(const std::optional<std::string>& s, std::int32_t fallback, std::int32_t& port)
{
    if (!s) {
        port = fallback;
        return true;
    }
    return parseNumber(*s, 0, 65535, port);
}

// Loads one record by code and prints it: the shape of `cam show` and
// `cam dev-show`.
template <typename Record, typename Load, typename Print>
int showRecord(Args& args, const char* what, Load load, Print printRecord)
{
    C_DBConnection conn;
    std::string error;
    if (!connect(args, conn, &error))
        return fail(error);
    std::int16_t code = 0;
    if (args.size() != 1 || !parseCode(args[0], code))
        return usage("cam");
    Record record;
    record.setDBConn(&conn);
    if ((record.*load)(code) != 0)
        return fail(std::string(what) + " " + args[0] + " could not be loaded" + channelTrouble(conn));
    printRecord(record);
    return 0;
}

int runShow(Args& args)
{
    return showRecord<C_DBCam>(args, "camera", &C_DBCam::LoadCamera, [](C_DBCam& cam) { printCamera(cam); });
}

int runAdd(Args& args)
{
    C_DBConnection conn;
    std::string error;
    if (!connect(args, conn, &error, false))
        return fail(error);
    const auto brand = takeOption(args, "brand");
    const auto model = takeOption(args, "model");
    const auto ip = takeOption(args, "ip");
    const auto port = takeOption(args, "port");
    const auto user = takeOption(args, "user");
    const auto password = takeOption(args, "password");
    const auto name = takeOption(args, "name");
    const auto rtspPort = takeOption(args, "rtsp-port");
    const auto stream = takeOption(args, "stream");
    const auto rate = takeOption(args, "rate");
    const auto folder = takeOption(args, "folder");
    const auto mac = takeOption(args, "mac");
    const bool dummy = takeFlag(args, "dummy");
    if (!brand || !model || !ip || !args.empty())
        return usage("cam");
    if (!mrv::client::newcam::IsCameraHost(QString::fromStdString(*ip)))
        return fail("--ip wants an IP address or a host name, not " + *ip);
    C_DBCam cam;
    cam.setDBConn(&conn);
    cam.Brand = QString::fromStdString(*brand);
    cam.setModel(QString::fromStdString(*model));
    cam.ip = QString::fromStdString(*ip);
    if (!parsePort(port, 80, cam.Port))
        return fail("--port wants a port from 0 to 65535, not " + *port);
    if (!parsePort(rtspPort, 0, cam.RTSPPort))
        return fail("--rtsp-port wants a port from 0 to 65535, not " + *rtspPort);
    // Stream profile 0: the stream type code (kind in the low four bits,
    // encoder - 1 in the high four, as the connection page lists them) and
    // the pictures a second.
    std::int32_t value = 0;
    const auto profile0 = [&cam](const std::function<void(C_CxProfile&)>& set) {
        for (const auto& p : cam.CxProfilesCll())
            if (p->ProfileId == 0)
                set(*p);
    };
    if (stream) {
        if (!parseNumber(*stream, 0, 255, value))
            return fail("--stream wants a stream type code from 0 to 255, not " + *stream);
        cam.stream = static_cast<std::uint8_t>(value);
        profile0([&](C_CxProfile& p) { p.StreamType = static_cast<std::uint8_t>(value); });
    }
    if (rate) {
        if (!parseNumber(*rate, 1, 255, value))
            return fail("--rate wants pictures a second from 1 to 255, not " + *rate);
        cam.fs = static_cast<std::uint8_t>(value);
        profile0([&](C_CxProfile& p) { p.FrameRate = static_cast<std::uint8_t>(value); });
    }
    if (folder) {
        if (folder->empty() || folder->front() != '/')
            return fail("--folder wants an absolute folder, not \"" + *folder + "\"");
        cam.Path = QString::fromStdString(*folder);
    }
    if (mac) {
        // The camera's identity, by which its device alarms find it: the
        // six bytes of its MAC, then two zero bytes.
        std::array<std::uint8_t, 8> id{};
        if (!parseMac(*mac, id))
            return fail("--mac wants six bytes as XX:XX:XX:XX:XX:XX, not " + *mac);
        cam.setIdBytes(id);
    }
    cam.num = 1;
    cam.usr = QString::fromStdString(user.value_or(""));
    cam.Pwd = QString::fromStdString(password.value_or(""));
    cam.Nm = QString::fromStdString(name.value_or(*ip));
    if (cam.AddCamToDb(dummy) != 0)
        return fail("the camera could not be added" +
                    (cam.lastError().isEmpty() ? channelTrouble(conn) : ": " + text(cam.lastError())));
    // The retention tool deletes expired recordings only in the folders
    // config.ini names: the camera's joins them (on this machine only).
    std::string why;
    if (folder && !conn.Remote() && !RecordingRoots::AddConfigured(*folder, &why))
        return fail("the camera is stored (code " + std::to_string(cam.DbCamId) +
                    "), but its folder could not be added to [Recording] of config.ini: " + why);
    print("code", cam.DbCamId);
    return 0;
}

int runRcm(Args& args)
{
    C_DBConnection conn;
    std::string error;
    if (!connect(args, conn, &error))
        return fail(error);
    std::int16_t code = 0;
    if (args.size() != 2 || !parseCode(args[0], code))
        return usage("cam");
    C_DBCam cam;
    cam.setDBConn(&conn);
    if (cam.LoadCamera(code) != 0)
        return fail("camera " + args[0] + " could not be loaded" + channelTrouble(conn));
    if (cam.SaveToFile(QString::fromStdString(args[1])) != 0)
        return fail("cannot write " + args[1]);
    print("file", args[1]);
    return 0;
}

int runRcmLoad(Args& args)
{
    if (args.size() != 1)
        return usage("cam");
    C_DBCam cam;
    if (cam.LoadFromFile(QString::fromStdString(args[0])) != 0)
        return fail(args[0] + " is no camera definition file (557 bytes)");
    print("Id", idText(cam.idBytes()));
    print("Nm", text(cam.Nm));
    print("Brand", text(cam.Brand));
    print("Model", text(cam.Model()));
    print("ip", text(cam.ip));
    print("Port", cam.Port);
    print("num", cam.num);
    return 0;
}

void printDevice(C_DBIODevice& d)
{
    print("DbDevID", d.DbDevID);
    print("Nm", text(d.Nm));
    std::array<std::uint8_t, 8> id{};
    std::memcpy(id.data(), &d.Id, sizeof d.Id);
    print("Id", idText(id));
    print("Brand", text(d.Brand));
    print("Model", text(d.Model));
    print("ip", text(d.ip));
    print("Port", d.Port);
    print("usr", text(d.usr));
    print("Pwd", secret(d.Pwd));
    print("RS", secret(d.RS));
    print("al", d.al);
    print("PrivChanged", d.PrivChanged);
    int n = 0;
    for (const auto& a : d.actvsCll()) {
        const std::string k = "activation." + std::to_string(n++) + ".";
        print(k + "Nm", text(a->Nm));
        print(k + "actv", a->actv);
    }
    n = 0;
    for (const auto& in : d.inputsCll()) {
        const std::string k = "input." + std::to_string(n++) + ".";
        print(k + "Nm", text(in->Nm));
        print(k + "innum", in->innum);
    }
    n = 0;
    for (const auto& p : d.UserPrivCll()) {
        const std::string k = "privilege." + std::to_string(n++) + ".";
        print(k + "usr", text(p->usr));
        print(k + "priv", p->priv);
    }
}

int runDevShow(Args& args)
{
    return showRecord<C_DBIODevice>(args, "device", &C_DBIODevice::LoadDevice,
                                    [](C_DBIODevice& dev) { printDevice(dev); });
}

int runDevAdd(Args& args)
{
    C_DBConnection conn;
    std::string error;
    if (!connect(args, conn, &error, false))
        return fail(error);
    C_DBIODevice dev;
    dev.setDBConn(&conn);
    dev.Brand = QStringLiteral("MOXA");
    dev.Model = QString::fromStdString(takeOption(args, "model").value_or("E2210"));
    dev.Nm = QString::fromStdString(takeOption(args, "name").value_or(""));
    const auto ip = takeOption(args, "ip");
    if (ip && !mrv::client::newcam::IsCameraHost(QString::fromStdString(*ip)))
        return fail("--ip wants an IP address or a host name, not " + *ip);
    const auto port = takeOption(args, "port");
    if (!parsePort(port, 80, dev.Port))
        return fail("--port wants a port from 0 to 65535, not " + *port);
    dev.usr = QString::fromStdString(takeOption(args, "user").value_or(""));
    dev.Pwd = QString::fromStdString(takeOption(args, "password").value_or(""));
    while (const auto out = takeOption(args, "output")) {
        const auto eq = out->find('=');
        auto a = std::make_shared<C_Actvs>();
        a->Nm = QString::fromStdString(out->substr(0, eq));
        a->actv = eq == std::string::npos ? 0 : std::atoi(out->c_str() + eq + 1);
        dev.actvsCll().Add(a);
    }
    while (const auto in = takeOption(args, "input")) {
        const auto eq = in->find('=');
        auto item = std::make_shared<C_Inputs>();
        item->Nm = QString::fromStdString(in->substr(0, eq));
        item->innum = eq == std::string::npos ? 0 : std::atoi(in->c_str() + eq + 1);
        dev.inputsCll().Add(item);
    }
    if (!ip || !args.empty())
        return usage("cam");
    dev.ip = QString::fromStdString(*ip);
    if (dev.AddDevToDb() != 0)
        return fail("the device could not be added" +
                    (dev.lastError().isEmpty() ? channelTrouble(conn) : ": " + text(dev.lastError())));
    print("code", dev.DbDevID);
    return 0;
}

// An input of the virtual I/O module, fed by nothing (switched by whoever sets
// it) or by a TCP text message, stored as the module's inputs page stores it.
int runModuleInput(Args& args)
{
    C_DBConnection conn;
    std::string error;
    if (!connect(args, conn, &error))
        return fail(error);
    const auto name = takeOption(args, "name");
    const auto message = takeOption(args, "message");
    if (!name || name->empty() || !args.empty())
        return usage("cam");
    mrv::client::frmInputs::RowFields source;
    if (message) {
        source.intype = 1;
        if (!message->empty())
            source.params = QString::fromStdString(*message);
    }
    using Result = mrv::client::frmInputs::ModuleInputAdded::Result;
    const auto added = mrv::client::frmInputs::AddModuleInput(conn, QString::fromStdString(*name), source);
    switch (added.result) {
    case Result::Added:
        print("id", added.id);
        return 0;
    case Result::Full:
        return fail("the virtual I/O module has all its 256 inputs");
    case Result::NotRead:
        return fail("the module's inputs could not be read" + channelTrouble(conn));
    case Result::NotAdded:
        return fail("the input could not be added" + channelTrouble(conn));
    case Result::NotReadAfter:
        break;
    }
    return fail("the input may have been added, but the module's inputs could not be read" + channelTrouble(conn));
}

int runMac(Args& args)
{
    C_MacCam mac;
    bool missing = false;
    if (const auto remote = takeOption(args, "remote", &missing)) {
        const auto address = parseHostPort(*remote);
        if (!address)
            return usage("cam");
        mac.setRemote(true);
        mac.setRemoteHost(QString::fromStdString(address->host));
        mac.setRemotePort(address->port);
        mac.setRemotePassword(QString::fromStdString(takeOption(args, "password").value_or("")));
    }
    if (missing || args.size() != 1)
        return usage("cam");
    QString address = QString::fromStdString(args[0]);
    const QByteArray bytes = mac.GetMACAddrByIP(address);
    if (bytes.size() < 6)
        return fail("no MAC address known for " + args[0]);
    std::array<std::uint8_t, 8> id{};
    for (int i = 0; i < 6; ++i)
        id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
    print("mac", idText(id).substr(0, 17));
    return 0;
}

int runCam(Args& args)
{
    if (args.empty())
        return usage("cam");
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "show")
        return runShow(args);
    if (sub == "add")
        return runAdd(args);
    if (sub == "rcm")
        return runRcm(args);
    if (sub == "rcm-load")
        return runRcmLoad(args);
    if (sub == "dev-show")
        return runDevShow(args);
    if (sub == "dev-add")
        return runDevAdd(args);
    if (sub == "module-input")
        return runModuleInput(args);
    if (sub == "mac")
        return runMac(args);
    return usage("cam");
}

Registrar camCmd({"cam", kUsage,
                  "camera and I/O device records, camera definition files, MAC lookup", runCam});
Registrar camAddCmd({"cam add", std::string(kAddUsage), "adds a camera record", runAdd});
Registrar camDevAddCmd({"cam dev-add", std::string(kDevAddUsage), "adds an I/O device record", runDevAdd});

} // namespace
} // namespace mrv::tool
