// Camera and I/O device detection against the scripted camera of the query
// control's tests (camera_peer.py), which answers each make's requests from
// a table of routes and every other request with 404.
#include "../LoopbackPort.h"
#include "../TestHome.h"
#include "TestPeer.h"

#include "detection/BrandProbes.h"
#include "detection/CCamDetect.h"
#include "detection/CDevDetect.h"

#include "Quillon/modFuncs.h"

#include "mrv/platform/Registry.h"
#include "mrv/vzemb/ModuleSettings.h"
#include "database/SharedDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <mrv/test/TestPaths.h>

using mrv::brennix::CCamDetect;
using mrv::brennix::CDevDetect;
using mrv::falloway::test::ensureApp;
using mrv::falloway::test::Peer;

namespace {

struct Outcome {
    bool done = false;
    bool completed = false;
    short reason = -1;
    QStringList tries; // "BRAND step stage"
};

// Runs one detection to its end (at most 120 s).
template <typename D>
Outcome runDetection(D& d)
{
    ensureApp();
    Outcome o;
    QObject::connect(&d, &D::RequestSent, [&](const QString& b, int step, int stage) {
        o.tries << QStringLiteral("%1 %2 %3").arg(b).arg(step).arg(stage);
    });
    QObject::connect(&d, &D::DetectionCompleted, [&] {
        o.done = true;
        o.completed = true;
    });
    QObject::connect(&d, &D::DetectionError, [&](short r) {
        o.done = true;
        o.reason = r;
    });
    d.Detect();
    const QDeadlineTimer deadline(120000);
    while (!o.done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return o;
}

// The Equitel handler's command and telemetry ports of the installation.
void setEquitelPorts(int commandPort, int ptzPort)
{
    mrv::platform::Registry registry;
    ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, "EquitelCommandPort", static_cast<std::uint32_t>(commandPort)));
    ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, "EquitelPTZPort", static_cast<std::uint32_t>(ptzPort)));
}

template <typename D>
void aim(D& d, const Peer& peer, int timeoutMs = 3000)
{
    d.ip = QStringLiteral("127.0.0.1");
    d.Port = peer.port();
    d.setNetworkTimeout(timeoutMs);
}

struct MakeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> routes; // path?query -> answer
    const char* brand;
    const char* model;
    const char* mac;
    const char* script = "camera_peer.py";
    std::vector<std::pair<std::string, std::string>> controls = {}; // control path -> JSON body
};

// The test list names a case by its make, not by its bytes (pointers, which
// differ from build to build and made every listing of the tests differ).
void PrintTo(const MakeCase& c, std::ostream* os) { *os << c.name; }

const std::string kSerial = "system_serialnumber='0002D1010203'\r\n";
const std::string kHikInfo = "<DeviceInfo><model>DS-2CD2142FWD-I</model><macAddress>44:19:b6:01:02:03</macAddress></DeviceInfo>";

// One camera of each make with a row, answering that make's model and MAC
// requests (every request variant the make's model may pick).
const MakeCase kMakes[] = {
    {"Axis",
     {{"/axis-cgi/admin/getparam.cgi?root.BRAND.PRODFULLNAME", "root.Brand.ProdFullName=AXIS M3045-V\r\n"},
      {"/axis-cgi/admin/getparam.cgi?root.Network.MacAddress", "root.Network.MacAddress=00:40:8c:12:34:56\r\n"},
      {"/axis-cgi/admin/param.cgi?action=list&group=root.Network.eth0.MACAddress",
       "root.Network.eth0.MACAddress=00:40:8c:12:34:56\r\n"}},
     "AXIS", "AXIS M3045-V", "00:40:8C:12:34:56"},
    {"Samsung",
     {{"/public/stw.cgi?function=profile&ModelName", "ModelName=SNB5000\r\n"},
      {"/public/stw.cgi?function=profile&MacAddress", "MacAddress=00:16:6c:01:02:03\r\n"},
      {"/cgi-bin/basic.cgi?msubmenu=ip&action=view", "MacAddress=00:16:6c:01:02:03\r\n"},
      {"/stw-cgi/system.cgi?msubmenu=deviceinfo&action=view", "MacAddress=00:16:6c:01:02:03\r\n"}},
     "SAMSUNG", "SAMSUNG SNB-5000", "00:16:6C:01:02:03"},
    {"Hikvision",
     {{"/System/deviceInfo", kHikInfo}, {"/ISAPI/System/deviceInfo", kHikInfo}},
     "HIKVISION", "HIKVISION DS-2CD2142FWD-I", "44:19:B6:01:02:03"},
    {"DLink",
     {{"/cgi-bin/admin/getparam.cgi?system_modelname", "system_modelname='DCS-932L'\r\n"},
      {"/cgi-bin/admin/getparam.cgi?system_serialnumber", "system_serialnumber='0050C2123456'\r\n"},
      {"/cgi-bin/admin/getparam.cgi?system_info_serialnumber", "system_serialnumber='0050C2123456'\r\n"}},
     "DLINK", "DLINK DCS-932L", "00:50:C2:12:34:56"},
    {"Arecont",
     {{"/get?model", "model=3130\r\n"}, {"/get?mac", "mac=00-1A-07-01-02-03\r\n"}},
     "ARECONT", "ARECONT AV3130", "00:1A:07:01:02:03"},
    // Behind 404s for every make before it.
    {"Sony",
     {{"/command/inquiry.cgi?inq=sysinfo", "Serial=1&ModelName=SNC-RZ30&Soft=2"},
      {"/command/inquiry.cgi?inq=network", "Ip=1.2.3.4&MacAddress=08:00:46:01:02:03"}},
     "SONY", "SONY SNC-RZ30", "08:00:46:01:02:03"},
    // Its MAC comes from the address table, which has no loopback entry.
    {"Panasonic", {{"/get?Func=Model&Kind=1", "ModelName:WV-SP306\r\n"}}, "PANASONIC", "PANASONIC WV-SP306", ""},
    {"Lilin",
     {{"/server", "device name=IPR424\r\nMAC address=00-0F-FC-01-02-03\r\n"}},
     "LILIN", "LILIN IPR424", "00:0F:FC:01:02:03"},
    // D-Link's request finds it first and refuses a model without "DCS-".
    {"Vivotek",
     {{"/cgi-bin/admin/getparam.cgi?system_modelname", "system_modelname='IP8330'\r\n"},
      {"/cgi-bin/admin/getparam.cgi?system_serialnumber", kSerial},
      {"/cgi-bin/admin/getparam.cgi?system_info_serialnumber", kSerial}},
     "VIVOTEK", "VIVOTEK IP8330", "00:02:D1:01:02:03"},
    {"Truen",
     {{"/httpapi/ReadParam?action=readpage&page=system", "SYS_MODELNAME2=x\r\nSYS_MODELNAME=TCAM-570\r\n"},
      {"/httpapi/ReadParam?action=readpage&page=network", "NET_MAC=00:1c:63:01:02:03\r\n"}},
     "TRUEN", "TRUEN TCAM-570", "00:1C:63:01:02:03"},
    {"3S",
     {{"/param.cgi?action=list&group=Brand.ProdFullName", "root.Brand.ProdFullName=\"N1031\"\r\n"},
      {"/param.cgi?action=list&group=Network.MACAddress", "root.Network.MACAddress=\"00:1c:27:01:02:03\"\r\n"}},
     "3S", "3S N1031", "00:1C:27:01:02:03"},
    {"Siqura",
     {{"/api/param.cgi?req=General.Brand.ModelName", "General.Brand.ModelName=BC820H\r\n"},
      {"/api/param.cgi?req=Network.1.MacAddress", "Network.1.MacAddress=00-0D-8B-01-02-03\r\n"}},
     "SIQURA", "SIQURA BC820H", "00:0D:8B:01:02:03"},
    {"Dahua",
     {{"/cgi-bin/magicBox.cgi?action=getDeviceType", "type=IPC-HDW4300C\r\n"},
      {"/cgi-bin/configManager.cgi?action=getConfig&name=Network", "table.Network.eth0.PhysicalAddress=3c:ef:8c:01:02:03\r\n"}},
     "DAHUA", "DAHUA IPC-HDW4300C", "3C:EF:8C:01:02:03"},
    {"Canon",
     {{"/cgi-bin/admin/getparam.cgi?root.Image1.Type", "root.Image1.Type=VB-H43\r\n"},
      {"/cgi-bin/admin/getparam.cgi?root.Network.MacAddress", "root.Network.MacAddress=00:1E:8F:01:02:03\r\n"},
      {"/admin/params.html", "root.Network.MacAddress=00:1E:8F:01:02:03\r\n"}},
     "CANON", "CANON VB-H43 Network Camera", "00:1E:8F:01:02:03"},
    {"IndigoVision",
     {{"/cgi-bin/ret.cgi", "model\"=BX620\"\nmacaddress\"=00:0a:5a:01:02:03\"\n"}},
     "INDIGOVISION", "INDIGOVISION BX620", "00:0A:5A:01:02:03"},
    {"Apexis",
     {{"/cgi-bin/get_status.cgi", "var ret_mrvmodel=\"APM-J011\";\r\n"},
      {"/cgi-bin/get_params.cgi?type=13", "var byMACAddr=\"00:0d:c5:01:02:03\";\r\n"}},
     "APEXIS", "APEXIS APM-J011", "00:0D:C5:01:02:03"},
    {"Qihan",
     {{"/cgi-bin/System.cgi?Action=DeviceModel", "<model>QH-NV407</model>"},
      {"/cgi-bin/Param.cgi?Action=Getnetwork", "<MacAddr>00:0a:ab:01:02:03</MacAddr>"}},
     "QIHAN", "QIHAN QH-NV407", "00:0A:AB:01:02:03"},
    {"Acti",
     {{"/cgi-bin/cmd/system?SYSTEM_INFO", "Production ID =D31-V1\r\nMAC Address =00:0F:7C:01:02:03\r\n"}},
     "ACTI", "ACTI D31", "00:0F:7C:01:02:03"},
    {"Mobotix",
     {{"/cgi-bin/image.jpg?size=160x120&quality=1",
       std::string("\xff\xd8\xff\xfe", 4) + "SECTION ID=x\nCFL=M24M\nMAC=00:03:c5:01:02:03\nENDSECTION ID=x\n"}},
     "MOBOTIX", "MOBOTIX M24M", "00:03:C5:01:02:03"},
    // The Hikvision handler's answer of a model that HIKVISION refuses.
    {"TruVision",
     {{"/System/deviceInfo", "<DeviceInfo><model>TVD-1204</model><macAddress>00a1b2010203</macAddress></DeviceInfo>"},
      {"/ISAPI/System/deviceInfo", "<DeviceInfo><model>TVD-1204</model><macAddress>00a1b2010203</macAddress></DeviceInfo>"}},
     "TRUVISION", "TRUVISION TVD-1204", "00:A1:B2:01:02:03"},
    {"Foscam", {{"/get_params.cgi", "var id='00ABCD010203';\r\n"}}, "FOSCAM", "FOSCAM FI8918W", "00:AB:CD:01:02:03"},
    {"Neocom",
     {{"/get_model.cgi", "model=NC-300\r\n"}, {"/get_params.cgi", "var id='00:1e:01:01:02:03';\r\n"}},
     "NEOCOM", "NEOCOM NC-300", "00:1E:01:01:02:03"},
    {"Grandstream",
     {{"/goform/systeminfo?cmd=get", "productmode=GXV3610\r\nmac=00:0B:82:01:02:03\r\n"}},
     "GRANDSTREAM", "GRANDSTREAM GXV3610", "00:0B:82:01:02:03"},
    {"XTS",
     {{"/config/info.cgi", "{\"model\": \"XTS-NVR-12\", \"macaddr\": \"00:1b:2c:01:02:03\", \"x\": 1}"}},
     "XTS", "XTS NVR-12", "00:1B:2C:01:02:03"},
    // The serial number 12345 is the MAC 00:00:00:01:23:45.
    {"Flir",
     {{"/page/factory/production/info", "{\"modelNumber\": \"A310\", \"serialNumber\": \"12345\", \"x\": 1}"}},
     "FLIR", "FLIR A310", "00:00:00:01:23:45"},
    {"Planet",
     {{"/util/query.cgi", "company_name=PLANET\r\nmodel_number=ICA-4200\r\nmac=00-30-4F-01-02-03\r\n"}},
     "PLANET", "PLANET ICA-4200", "00:30:4F:01:02:03"},
    // Nothing but the Pelco services (the scripted camera's model "Spectra
    // IV"): the last make of the order; its MAC comes from the address table.
    {"Pelco", {}, "PELCO", "PELCO Spectra IV", ""},
    {"Onvif",
     {{"/__ctl/onvif", R"({"manufacturer": "ONVIF", "model": "Generic Device"})"}},
     "ONVIF", "ONVIF Generic Device", "00:11:22:AA:BB:CC"},
    // The makes whose handler speaks the camera's own protocol or session.
    {"Bosch", {}, "BOSCH", "BOSCH VIPX1 Video Server", "00:04:63:01:A2:B3", "rcpp_peer.py"},
    {"Cisco",
     {{"/DeviceBasicInfo.xml?version=1.0&action=get",
       "<DeviceInfo><DeviceBasicInfo><model>CIVS-IPC-2500</model><macAddress>00-1f-9e-01-02-03</macAddress>"
       "</DeviceBasicInfo></DeviceInfo>"}},
     "CISCO", "CISCO CIVS-IPC-2500", "00:1F:9E:01:02:03", "session_peer.py"},
    {"Zte",
     {{"/sys_info/version_info.gch", "Transfer_meaning('x');\r\nProductDescription.value = 'ZXV10 C520';\r\n"},
      {"/sys_conf/lan_way_conf.gch", "MACAddress.value = '00:19:c6:01:02:03';\r\n"}},
     "ZTE", "ZTE ZXV10 C520", "00:19:C6:01:02:03", "session_peer.py"},
    // The OID request finds nothing; the handler's pseudo-requests of the
    // second request family answer after its login. The Pelco services
    // before it fail.
    {"Honeywell", {}, "HONEYWELL", "HONEYWELL HD4DIP", "00:40:84:01:02:03", "session_peer.py",
     {{"/__ctl/session", R"({"product": "CYPRESS"})"}, {"/__ctl/pelco", R"({"fail": ["GetModelName"]})"}}},
    // An ONVIF device that is this DAHUA model, missing from the model
    // database, is tried as DAHUA at sub-step 2 at once.
    {"OnvifDahua",
     {{"/__ctl/onvif", R"({"manufacturer": "DAHUA", "model": "IPC-HFW5431E-Z"})"},
      {"/api/param.cgi?req=General.Brand.ModelName", "General.Brand.ModelName=IPC-HFW5431E-Z\r\n"},
      {"/cgi-bin/configManager.cgi?action=getConfig&name=Network", "table.Network.eth0.PhysicalAddress=3c:ef:8c:0a:0b:0c\r\n"}},
     "DAHUA", "DAHUA IPC-HFW5431E-Z", "3C:EF:8C:0A:0B:0C"},
    // A device that speaks only its TCP command interface: its HTTP port
    // refuses, which leads from AXIS on to the makes at the end of the order.
    {"Equitel", {}, "EQUITEL", "EQUITEL EQ-2000", "00:1B:3F:01:02:03", "equitel_peer.py",
     {{"/__ctl/set", R"({"answers": {"GNAM": "EQ-2000", "GMAC": "00-1b-3f-01-02-03\r\n"}})"}}},
};

class EveryMake : public ::testing::TestWithParam<MakeCase> {};

} // namespace

TEST_P(EveryMake, IsFoundWithItsModelAndMac)
{
    ensureApp();
    const MakeCase& c = GetParam();
    const bool equitel = std::string(c.script) == "equitel_peer.py";
    std::optional<mrv::brennix::test::TestHome> home;
    if (equitel)
        home.emplace();
    Peer peer(c.script);
    ASSERT_GT(peer.port(), 0);
    for (const auto& [path, body] : c.controls)
        peer.control(path, QByteArray::fromStdString(body));
    for (const auto& [path, body] : c.routes) {
        if (path == "/__ctl/onvif")
            peer.control(path, QByteArray::fromStdString(body)); // the ONVIF device's information
        else
            peer.route(path, 200, body);
    }
    CCamDetect d;
    aim(d, peer);
    if (std::string(c.script) == "session_peer.py") {
        d.Login = QStringLiteral("admin"); // the session peer's login
        d.password = QStringLiteral("secret");
    }
    if (equitel) {
        setEquitelPorts(peer.value("text"), peer.value("ptz"));
        d.Port = mrv::brennix::test::freeLoopbackPort();
    }
    const Outcome o = runDetection(d);
    SCOPED_TRACE("requests: " + o.tries.join(", ").toStdString());
    ASSERT_TRUE(o.completed) << "reason " << o.reason;
    EXPECT_EQ(d.Brand().toStdString(), c.brand);
    EXPECT_EQ(d.Model().toStdString(), c.model);
    EXPECT_EQ(d.MAC().toStdString(), c.mac);
    if (std::string(c.name) == "OnvifDahua") {
        EXPECT_EQ(o.tries.indexOf(QStringLiteral("DAHUA 2 0")), o.tries.indexOf(QStringLiteral("ONVIF 0 0")) + 1);
    }
    if (std::string(c.name) == "Dahua") {
        EXPECT_FALSE(o.tries.contains(QStringLiteral("DAHUA 0 0"))) << "DAHUA has no request at sub-step 0";
        EXPECT_TRUE(o.tries.contains(QStringLiteral("DAHUA 1 0")));
    }
    if (equitel) {
        EXPECT_EQ(o.tries.first(), QStringLiteral("AXIS 0 0"));
        EXPECT_EQ(o.tries.mid(o.tries.size() - 2), (QStringList{"EQUITEL 0 0", "EQUITEL 0 1"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Detection, EveryMake, ::testing::ValuesIn(kMakes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraDetection, EveryMakeWithARowIsInTheTableAbove)
{
    using namespace mrv::brennix::detection;
    QStringList tested;
    for (const MakeCase& c : kMakes)
        tested << QString::fromLatin1(c.brand);
    for (const CAMBRAND b : probedBrands()) {
        EXPECT_TRUE(tested.contains(brandKey(b))) << brandKey(b).toStdString();
    }
}

// The detection keeps its own table (a make's probes are code): every make
// the driver factory makes is tried, with a probe, but the suite's own
// virtual camera, which no network answers for.
TEST(CameraDetection, EveryMakeOfTheDriverFactoryIsTried)
{
    using namespace mrv::brennix::detection;
    QStringList tried;
    for (const CAMBRAND b : brandOrder()) {
        tried << brandKey(b);
        EXPECT_TRUE(probeFor(b)) << brandKey(b).toStdString();
    }
    for (const QString& make : mrv::quillon::CamDriverEntries()) {
        if (make != QLatin1String("MORVANE")) {
            EXPECT_TRUE(tried.contains(make)) << "the detection lacks a row for " << make.toStdString();
        }
    }
}

TEST(CameraDetection, TransportErrorsAndRefusedLoginsEndTheSearchAsTheyShould)
{
    ensureApp();
    // No Equitel device listens either.
    mrv::brennix::test::TestHome home;
    const int closed = mrv::brennix::test::freeLoopbackPort();
    setEquitelPorts(closed, closed);
    {
        // A silent address: AXIS times out, EQUITEL is tried next.
        Peer peer;
        peer.route("*", 200, "", QJsonObject{{"hold", true}});
        CCamDetect d;
        aim(d, peer, 1000);
        const Outcome o = runDetection(d);
        EXPECT_EQ(o.reason, 0);
        EXPECT_EQ(o.tries, (QStringList{"AXIS 0 0", "EQUITEL 0 0"}));
    }
    {
        // A refused port: AXIS, then PELCO on its services' port (whose
        // handler reports a failed exchange, so its second variant follows),
        // HONEYWELL's refused connection, EQUITEL.
        CCamDetect d;
        d.ip = QStringLiteral("127.0.0.1");
        d.Port = closed;
        const Outcome o = runDetection(d);
        EXPECT_EQ(o.reason, 0);
        EXPECT_EQ(o.tries, (QStringList{"AXIS 0 0", "PELCO 0 0", "PELCO 1 0", "HONEYWELL 0 0", "EQUITEL 0 0"}));
    }
    {
        // 401 ends the search after the first request.
        Peer peer;
        peer.auth("basic", "admin", "right");
        CCamDetect d;
        aim(d, peer);
        d.Login = QStringLiteral("admin");
        d.password = QStringLiteral("wrong");
        const Outcome o = runDetection(d);
        EXPECT_EQ(o.reason, 2);
        EXPECT_EQ(o.tries, QStringList{QStringLiteral("AXIS 0 0")});
    }
    {
        // A server that speaks no HTTP: AXIS, ONVIF, 3S, ACTI, then the end.
        Peer peer;
        peer.route("*", 200, "", QJsonObject{{"garbage", true}});
        peer.control("/__ctl/onvif", R"({"onvif_garbage": true})");
        CCamDetect d;
        aim(d, peer);
        const Outcome o = runDetection(d);
        EXPECT_EQ(o.reason, 0);
        EXPECT_EQ(o.tries, (QStringList{"AXIS 0 0", "ONVIF 0 0", "3S 0 0", "ACTI 0 0"}));
    }
}

TEST(CameraDetection, EachMakeAndSubStepIsTriedOncePerDetection)
{
    // ARECONT's answer is no valid HTTP, which leads back to SAMSUNG before it.
    ensureApp();
    Peer peer;
    peer.route("/get?model", 200, "", QJsonObject{{"garbage", true}});
    CCamDetect d;
    aim(d, peer);
    const Outcome o = runDetection(d);
    SCOPED_TRACE("requests: " + o.tries.join(", ").toStdString());
    EXPECT_TRUE(o.done) << "the search ends (here at the scripted camera's Pelco services)";
    EXPECT_EQ(o.tries.count(QStringLiteral("ARECONT 0 0")), 1);
    EXPECT_EQ(o.tries.count(QStringLiteral("SAMSUNG 0 0")), 1);
}

TEST(CameraDetection, CancelledRequestsReportNothing)
{
    ensureApp();
    Peer peer;
    peer.route("*", 200, "", QJsonObject{{"hold", true}});
    CCamDetect d;
    aim(d, peer, 60000);
    int events = 0;
    QObject::connect(&d, &CCamDetect::DetectionCompleted, [&] { ++events; });
    QObject::connect(&d, &CCamDetect::DetectionError, [&](short) { ++events; });
    d.Detect();
    ASSERT_EQ(peer.held(1, 30000), 1);
    // A new detection abandons the held request; its late report is not
    // taken for the new request's.
    d.Detect();
    ASSERT_EQ(peer.held(2, 30000), 2);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(events, 0);
    d.Cancel();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(events, 0);
}

// ---------------------------------------------------------------------------
// I/O devices

TEST(DeviceDetection, MoxaModelAndMacAndHowEachRequestMayFail)
{
    ensureApp();
    const struct {
        const char* name;
        const char* model;     // nullptr: held
        const char* mac;       // nullptr: held; "": 404
        bool completed;
        const char* wantModel;
        const char* wantMac;
        int requests;
    } cases[] = {
        {"trimmed", "  ioLogik E1214  ", "00:90:e8:01:02:03 eth0 up", true, "ioLogik E1214", "00:90:E8:01:02:03", 2},
        {"model number alone", "NE-4110S", "00:90:e8:01:02:04", true, "NE-4110S", "00:90:E8:01:02:04", 2},
        {"mac 404", "ioLogik E1214", "", true, "ioLogik E1214", "", 2},
        {"mac time-out", "ioLogik E1214", nullptr, false, "", "", 2},
        {"model time-out", nullptr, "x", false, "", "", 1},
        {"short model", "E1", "x", false, "", "", 1},
        // what other devices and web servers answer to a request they do not serve
        {"unknown command", "UNKNOWN COMMAND", "x", false, "", "", 1},
        {"error text", "Error: command not supported", "x", false, "", "", 1},
        {"invalid", "Invalid request", "x", false, "", "", 1},
        {"several lines", "ioLogik E1214\nsecond line", "x", false, "", "", 1},
        // a model is told by its own form, whatever words a refusal uses
        {"bad command", "Bad command", "BAD", false, "", "", 1},
        {"command not found", "Command not found", "x", false, "", "", 1},
        {"nak", "NAK", "x", false, "", "", 1},
        {"err", "ERR", "x", false, "", "", 1},
        {"err and a number", "ERR 42", "x", false, "", "", 1},
        {"status line", "HTTP/1.1 400 Bad Request", "x", false, "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer;
        if (c.model)
            peer.route("/cgi-bin/model.cgi", 200, c.model);
        else
            peer.route("/cgi-bin/model.cgi", 200, "", QJsonObject{{"hold", true}});
        if (!c.mac)
            peer.route("/cgi-bin/macaddress.cgi", 200, "", QJsonObject{{"hold", true}});
        else if (*c.mac)
            peer.route("/cgi-bin/macaddress.cgi", 200, c.mac);
        CDevDetect d;
        aim(d, peer, 1000);
        const Outcome o = runDetection(d);
        EXPECT_EQ(o.completed, c.completed) << o.reason;
        if (c.completed) {
            EXPECT_EQ(d.Model().toStdString(), c.wantModel);
            EXPECT_EQ(d.MAC().toStdString(), c.wantMac);
        } else {
            EXPECT_EQ(o.reason, 0);
        }
        EXPECT_EQ(o.tries.size(), c.requests);
    }
}

// The suite's own virtual I/O module answers the model request with
// "UNKNOWN COMMAND": that is no model, and nothing of a known make is found.
TEST(DeviceDetection, TheVirtualModuleIsNoDeviceOfAKnownMake)
{
    ensureApp();
    mrv::brennix::test::TestHome home;
    const QString db = home.path(QStringLiteral("vureda.ddd"));
    ASSERT_TRUE(mrv::brennix::SharedDatabase::create(db));
    const int port = mrv::brennix::test::freeLoopbackPort();
    {
        using mrv::vzemb::ModuleSettings;
        mrv::platform::Registry registry;
        ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, ModuleSettings::kPortSetting, port));
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, ModuleSettings::kBindSetting, "127.0.0.1"));
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, "FILE", db.toStdString()));
    }
    QProcess module;
    module.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    module.start(QString(mrv::test::program("ebberston")), {QStringLiteral("-debug")});
    ASSERT_TRUE(module.waitForStarted(60000));
    // Until it listens (it ends when it cannot).
    const auto listening = [port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    while (!listening())
        ASSERT_FALSE(module.waitForFinished(200)) << "ebberston ended before it listened";

    QProcess tool;
    tool.start(QString(mrv::test::program("mrvtool")),
               {"detect", "--device", "--ip", "127.0.0.1", "--port", QString::number(port), "--user",
                mrv::vzemb::ModuleSettings::kDefaultUser, "--password", "-", "--timeout", "20000"});
    tool.write(QByteArray(mrv::vzemb::ModuleSettings::kDefaultPassword) + "\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QByteArray out = tool.readAllStandardOutput();
    EXPECT_EQ(tool.exitCode(), 1) << out.toStdString();
    EXPECT_FALSE(out.contains("model=")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("error=0\n")) << out.toStdString();
    module.terminate();
    if (!module.waitForFinished(60000)) {
        module.kill();
        module.waitForFinished();
    }
}

// ---------------------------------------------------------------------------
// mrvtool detect

TEST(DetectTool, PrintsEachRequestAndTheResultAndNeverThePassword)
{
    ensureApp();
    Peer peer;
    peer.route("/get?model", 200, "model=3130\r\n");
    peer.route("/get?mac", 200, "mac=00-1A-07-01-02-03\r\n");
    QProcess tool;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_DIAGLOG"), QStringLiteral("stderr"));
    tool.setProcessEnvironment(env);
    tool.start(QString(mrv::test::program("mrvtool")), {"detect", "--ip", "127.0.0.1", "--port", QString::number(peer.port()),
                                              "--user", "admin", "--password", "-", "--timeout", "3000"});
    tool.write("s3cr3t-pw\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QByteArray out = tool.readAllStandardOutput();
    const QByteArray err = tool.readAllStandardError();
    EXPECT_EQ(tool.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("try brand=AXIS step=0 stage=0\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("try brand=ARECONT step=0 stage=1\n"));
    EXPECT_TRUE(out.endsWith("brand=ARECONT\nmodel=ARECONT AV3130\nmac=00:1A:07:01:02:03\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("s3cr3t-pw"));
    EXPECT_FALSE(err.contains("s3cr3t-pw"));

    peer.auth("basic", "admin", "other");
    tool.start(QString(mrv::test::program("mrvtool")), {"detect", "--ip", "127.0.0.1", "--port", QString::number(peer.port()),
                                              "--user", "admin", "--password", "-"});
    tool.write("s3cr3t-pw\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(tool.readAllStandardOutput().endsWith("error=2\n"));

    // Nobody listens: nothing found is a failure, never a make.
    const QString closed = QString::number(mrv::brennix::test::freeLoopbackPort());
    tool.start(QString(mrv::test::program("mrvtool")), {"detect", "--ip", "127.0.0.1", "--port", closed, "--timeout", "3000"});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 1);
    const QByteArray nothing = tool.readAllStandardOutput();
    EXPECT_TRUE(nothing.endsWith("error=0\n")) << nothing.toStdString();
    EXPECT_FALSE(nothing.contains("\nbrand=")) << nothing.toStdString();
    EXPECT_TRUE(tool.readAllStandardError().contains("nothing was found at 127.0.0.1"));
}
