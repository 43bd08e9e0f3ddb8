// The I/O device front class and the network I/O module driver.
#include "TestSupport.h"

#include "Quillon/C_IODevice.h"
#include "Quillon/C_Moxa.h"

#include <functional>

using namespace mrv::quillon;

TEST(C_IODevice, DriverChoiceAndEmptyAnswers)
{
    C_IODevice dev;
    dev.setBrand("moxa");
    EXPECT_EQ(dev.Brand(), "");
    EXPECT_EQ(dev.IOReadStateConnectionString(), "");
    EXPECT_EQ(dev.LoadCfgFromDb(), -1);

    dev.setBrand("MORVANE");
    EXPECT_EQ(dev.Brand(), "MOXA");
    dev.setPort(88);
    dev.setBrand("MORVANE"); // answers "MOXA", so this is another key: fresh driver
    EXPECT_EQ(dev.Port(), 0);
    dev.setPort(88);
    dev.setBrand("MOXA");
    EXPECT_EQ(dev.Port(), 88);
    EXPECT_EQ(dev.LoadCfgFromDb(), 0);
}

TEST(C_IODevice, AddressForms)
{
    struct Case {
        const char* ip;
        const char* url;
        bool o3c, mrvp;
    };
    const Case cases[] = {
        {"MRVP(10.0.0.9)", "http://10.0.0.9:80/cgi-bin/io/states.cgi", false, true},
        {"mrvp(10.0.0.9)", "http://10.0.0.9:80/cgi-bin/io/states.cgi", false, false},
        {"O3C(abc)", "http://abc:80/cgi-bin/io/states.cgi", true, false},
        {"o3c(abc)", "http://abc:80/cgi-bin/io/states.cgi", false, false},
        {"10.0.0.1/x?", "", false, false},
    };
    for (const Case& c : cases) {
        C_IODevice dev;
        dev.setBrand("MOXA");
        dev.setip(c.ip);
        EXPECT_EQ(dev.ip(), c.ip);
        EXPECT_EQ(dev.IOReadStateConnectionString(), c.url) << c.ip;
        EXPECT_EQ(dev.O3C(), c.o3c) << c.ip;
        EXPECT_EQ(dev.MRVP(), c.mrvp) << c.ip;
    }
    C_Moxa d; // the driver unwraps a form of its own too
    d.setip("o3c(abc)");
    EXPECT_EQ(d.IOReadStateConnectionString(), "http://abc:80/cgi-bin/io/states.cgi");
}

namespace {

struct DeviceCase {
    const char* what;
    std::function<void(C_IODevice&)> setup;
    std::function<QString(C_IODevice&)> call;
    const char* expected;
};

void runDevice(const std::vector<DeviceCase>& cases)
{
    for (const DeviceCase& c : cases) {
        C_IODevice dev;
        dev.setBrand("MOXA");
        dev.setModel("Morvane Net-ZEMB 4730K"); // 4 modules from 1, 8 points from 1
        dev.setip("192.168.1.20");
        c.setup(dev);
        EXPECT_EQ(dev.LoadCfgFromDb(), 0);
        EXPECT_EQ(c.call(dev), c.expected) << c.what;
    }
}

void noDeviceSetup(C_IODevice&) {}

} // namespace

TEST(C_Moxa, Requests)
{
    auto viaRelay = [](C_IODevice& d) {
        d.setRemoteIP("10.0.0.5");
        d.setRemotePortProxy(901);
        d.setUseProxy(true);
    };
    auto user = [](C_IODevice& d) {
        d.setUsr("admin");
        d.setPwd("p@ss");
    };
    auto virtualModule = [](C_IODevice& d) {
        d.setModel("Morvane Virtual ZEMB");
        d.setPort(88);
    };
    runDevice({
        {"state", noDeviceSetup, [](C_IODevice& d) { return d.IOReadStateConnectionString(); },
         "http://192.168.1.20:80/cgi-bin/io/states.cgi"},
        {"port 8080", [](C_IODevice& d) { d.setPort(8080); },
         [](C_IODevice& d) { return d.IOReadStateConnectionString(); },
         "http://192.168.1.20:8080/cgi-bin/io/states.cgi"},
        {"credentials", user, [](C_IODevice& d) { return d.ModelConectionString(); },
         "http://admin:p%40ss@192.168.1.20:80/cgi-bin/model.cgi"},
        {"blank user", [](C_IODevice& d) { d.setUsr("  "); d.setPwd("x"); },
         [](C_IODevice& d) { return d.MACConectionString(); }, "http://192.168.1.20:80/cgi-bin/macaddress.cgi"},
        {"relay", viaRelay, [](C_IODevice& d) { return d.IOReadStateConnectionString(); },
         "http://10.0.0.5:901/query.cgi?pwd=&URL=http://192.168.1.20:80/cgi-bin/io/states.cgi"},
        {"brand query", noDeviceSetup, [](C_IODevice& d) { return d.BrandConectionString(); }, ""},
        {"virtual module is local", virtualModule, [](C_IODevice& d) { return d.IOReadStateConnectionString(); },
         "http://localhost:88/cgi-bin/io/states.cgi"},
        {"virtual module on the remote site",
         [&](C_IODevice& d) {
             virtualModule(d);
             d.setRemoteIP("10.0.0.5");
         },
         [](C_IODevice& d) { return d.IOReadStateConnectionString(); }, "http://10.0.0.5:88/cgi-bin/io/states.cgi"},
        {"virtual module through the relay",
         [&](C_IODevice& d) {
             virtualModule(d);
             viaRelay(d);
         },
         [](C_IODevice& d) { return d.IOReadStateConnectionString(); },
         "http://10.0.0.5:901/query.cgi?pwd=&URL=http://localhost:88/cgi-bin/io/states.cgi"},
        {"all inputs", noDeviceSetup, [](C_IODevice& d) { return d.IOReadInputConnectionString(3); },
         "http://192.168.1.20:80/cgi-bin/io/readallinputs.cgi?dev=3"},
        {"one input", noDeviceSetup, [](C_IODevice& d) { return d.IOReadInputConnectionString(3, 0); },
         "http://192.168.1.20:80/cgi-bin/io/readinput.cgi?dev=3&port=0"},
        {"all outputs", noDeviceSetup, [](C_IODevice& d) { return d.IOReadOutputConnectionString(0); },
         "http://192.168.1.20:80/cgi-bin/io/readalloutputs.cgi?dev=0"},
        {"one output", noDeviceSetup, [](C_IODevice& d) { return d.IOReadOutputConnectionString(1, 7); },
         "http://192.168.1.20:80/cgi-bin/io/readoutput.cgi?dev=1&port=7"},
        {"output 5 on", noDeviceSetup, [](C_IODevice& d) { return d.ActivationConnectionString("005ON"); },
         "http://192.168.1.20:80/cgi-bin/io/writeoutput.cgi?dev=1&port=6&action=1"},
        {"output 13 off", noDeviceSetup, [](C_IODevice& d) { return d.ActivationConnectionString("013OFF"); },
         "http://192.168.1.20:80/cgi-bin/io/writeoutput.cgi?dev=2&port=6&action=0"},
        {"lower-case on is off", noDeviceSetup, [](C_IODevice& d) { return d.ActivationConnectionString("005on"); },
         "http://192.168.1.20:80/cgi-bin/io/writeoutput.cgi?dev=1&port=6&action=0"},
        {"two digits", noDeviceSetup, [](C_IODevice& d) { return d.ActivationConnectionString("5ON"); }, ""},
        {"virtual output", virtualModule, [](C_IODevice& d) { return d.ActivationConnectionString("200ON"); },
         "http://localhost:88/cgi-bin/io/writeoutput.cgi?dev=0&port=200&action=1"},
        // 4 modules of 8 inputs: the rising edge weighs 64.
        {"rising edge", noDeviceSetup, [](C_IODevice& d) { return d.SimulateEventConnectionString(1, 5, 1); },
         "http://192.168.1.20:80/cgi-bin/tools/forcealarm.cgi?sensor=77"},
        {"falling edge", noDeviceSetup, [](C_IODevice& d) { return d.SimulateEventConnectionString(1, 5, 0); },
         "http://192.168.1.20:80/cgi-bin/tools/forcealarm.cgi?sensor=13"},
        {"virtual rising edge", virtualModule, [](C_IODevice& d) { return d.SimulateEventConnectionString(0, 3, 1); },
         "http://localhost:88/cgi-bin/tools/forcealarm.cgi?sensor=515"},
        {"unknown model has no numbering", [](C_IODevice& d) { d.setModel("Other"); },
         [](C_IODevice& d) { return d.SimulateEventConnectionString(0, 1, 1); }, ""},
    });
}

TEST(C_Moxa, NumberingNeedsLoadedProperties)
{
    C_IODevice dev;
    dev.setBrand("MOXA");
    dev.setModel("Morvane Net-ZEMB 4730K");
    dev.setip("192.168.1.20");
    EXPECT_EQ(dev.ActivationConnectionString("005ON"), "");
    EXPECT_EQ(dev.SimulateEventConnectionString(1, 5, 1), "");
}

TEST(C_Moxa, NextPowerOfTwo)
{
    struct Case {
        double x;
        std::int32_t p;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {17, 32}, {16, 16}, {33, 64}, {1073741824.0, 1073741824}, {1073741825.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(C_Moxa::NextPowerOfTwo(c.x), c.p) << c.x;
}
