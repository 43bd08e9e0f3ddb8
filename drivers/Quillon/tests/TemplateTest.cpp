// The driver template: credentials, relay prefix, base URL, model loading with
// the resolution tables, and the output pulse pattern.
#include "TestSupport.h"

#include "Quillon/C_Axis.h"
#include "Quillon/Convert.h"

using namespace mrv::quillon;

namespace {

// Exposes the template's protected pieces that only the makes use.
class Probe : public C_Axis {
public:
    using C_Axis::BuildOutputPulsePattern;
    using C_Axis::apiGeneration;
    using C_Axis::queryChannel;
    using C_Axis::streamNumber;
};

} // namespace

TEST(DriverTemplate, BaseUrlWithCredentialsAndRelay)
{
    struct Case {
        const char* usr;
        const char* pwd;
        std::int32_t port;
        bool proxy;
        const char* base;
    };
    const Case cases[] = {
        {"", "", 0, false, "http://10.0.0.5:80"},
        {"", "", -1, false, "http://10.0.0.5:80"},
        {"", "", 8080, false, "http://10.0.0.5:8080"},
        {"admin", "pw", 0, false, "http://admin:pw@10.0.0.5:80"},
        {"   ", "pw", 0, false, "http://10.0.0.5:80"},
        {" op ", "", 0, false, "http://%20op%20:@10.0.0.5:80"},
        // Characters that would change where the request goes stay inside the credentials.
        {"a@b", "p:/w@x#?&", 0, false, "http://a%40b:p%3A%2Fw%40x%23%3F%26@10.0.0.5:80"},
        {"", "", 0, true, "http://192.168.1.9:901/query.cgi?pwd=r%26x&URL=http://10.0.0.5:80"},
        {"admin", "pw", 0, true, "http://admin:pw@192.168.1.9:901/query.cgi?pwd=r%26x&URL=http://10.0.0.5:80"},
    };
    for (const Case& c : cases) {
        C_Axis d;
        d.setPwd(c.pwd); // the order of user and password does not matter
        d.setUsr(c.usr);
        d.setip("10.0.0.5");
        d.setPort(c.port);
        d.setRemoteIP("192.168.1.9");
        d.setRemotePortProxy(901);
        d.setRemotePwd("r&x");
        d.setUseProxy(c.proxy);
        EXPECT_EQ(d.BaseURL(), c.base) << c.usr << "/" << c.pwd;
    }
}

TEST(DriverTemplate, RelaySwitchesFollowEachOther)
{
    C_Axis d;
    d.setRemoteIP("");
    EXPECT_FALSE(d.RemoteMode());
    d.setUseProxy(true);
    d.setRemoteIP("192.168.1.9");
    EXPECT_TRUE(d.RemoteMode());
    d.setRemoteMode(true);
    EXPECT_TRUE(d.UseProxy());
    d.setRemoteMode(false);
    EXPECT_FALSE(d.UseProxy());
    d.setRemoteIP("relay/x");
    d.setUseProxy(true);
    d.setip("10.0.0.5");
    EXPECT_THROW(d.BaseURL(), DriverError) << "a relay address that is no host";
}

TEST(DriverTemplate, StoredAndIgnoredVariables)
{
    C_Axis d;
    EXPECT_EQ(d.RTSPPort(), 554);
    EXPECT_FALSE(d.PTZControl());
    d.setPTZControl(true);
    EXPECT_TRUE(d.PTZControl());
    d.setMinZ(5);
    d.setMxZ(9);
    d.setExtraOptions("x");
    d.setResNum(7);
    EXPECT_EQ(d.MinZ(), 0);
    EXPECT_EQ(d.MxZ(), 0);
    EXPECT_EQ(d.ExtraOptions(), "");
    EXPECT_EQ(d.ResNum(), 0);
}

TEST(DriverTemplate, LoadCfgFromDbFillsCapabilitiesAndTables)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    Probe d;
    d.setModel("cam two"); // looked up without regard to case
    ASSERT_EQ(d.LoadCfgFromDb(), 0);
    EXPECT_EQ(d.num(), 1);
    EXPECT_TRUE(d.BackLight());
    EXPECT_FALSE(d.IrCutFilter());
    EXPECT_TRUE(d.IrLight());
    EXPECT_EQ(d.ResNum(), 2);
    EXPECT_EQ(d.GetResDef(), 2);
    struct Case {
        std::uint8_t tpe, std;
        const char *value, *name, *wnd;
    };
    const Case cases[] = {
        {0, 0, "352x288", "CIF", "352x288"}, {0, 1, "352x240", "CIF", "352x240"},
        {1, 1, "704x480", "4CIF", "704x480"}, {1, 7, "704x480", "4CIF", "704x480"},
        {2, 0, "", "", ""},                   {255, 1, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.GetRes(c.tpe, c.std), c.value) << int(c.tpe) << "/" << int(c.std);
        EXPECT_EQ(d.GetResName(c.tpe, c.std), c.name);
        EXPECT_EQ(d.GetResWnd(c.tpe, c.std), c.wnd);
    }

    d.setModel("Quad");
    ASSERT_EQ(d.LoadCfgFromDb(), 0);
    EXPECT_EQ(d.num(), 4);
    EXPECT_TRUE(d.PTZ());
    EXPECT_EQ(d.GetResName(1, 0), "704x576") << "a bare value is also name and window";
    EXPECT_EQ(d.GetRes(1, 1), "") << "a missing second table gives empty entries";
}

TEST(DriverTemplate, EachTableIsCutAtItsOwnSigns)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    C_Axis d;
    d.setModel("Odd NTSC");
    ASSERT_EQ(d.LoadCfgFromDb(), 0);
    EXPECT_EQ(d.GetResName(0, 1), "Q");
    EXPECT_EQ(d.GetRes(0, 1), "176x120");
    d.setModel("Short NTSC");
    ASSERT_EQ(d.LoadCfgFromDb(), 0);
    EXPECT_EQ(d.GetRes(1, 0), "2x2");
    EXPECT_EQ(d.GetRes(1, 1), "");
}

TEST(DriverTemplate, FailedOrUnknownModelsLeaveNothingOfAnEarlierModel)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    for (const char* model : {"No default", "Only default", "Many cams", "Not in the database"}) {
        Probe d;
        d.setModel("Quad");
        ASSERT_EQ(d.LoadCfgFromDb(), 0);
        d.setModel(model);
        EXPECT_EQ(d.LoadCfgFromDb(), -1) << model;
        EXPECT_EQ(d.ResNum(), 0) << model;
        EXPECT_EQ(d.GetResDef(), 0) << model;
        EXPECT_EQ(d.GetRes(0, 0), "") << model;
        EXPECT_FALSE(d.PTZ()) << model;
        EXPECT_NE(d.num(), 4) << model;
        EXPECT_EQ(d.apiGeneration(), 2) << model;
    }
    Probe fresh;
    fresh.setModel("Not in the database");
    EXPECT_EQ(fresh.LoadCfgFromDb(), -1);
    EXPECT_EQ(fresh.num(), 0);
}

TEST(DriverTemplate, GenerationFollowsTheLastOfCreationLoadAndBrandWrite)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    Probe d;
    EXPECT_EQ(d.apiGeneration(), 2);
    d.setBrandConectionString("1");
    EXPECT_EQ(d.apiGeneration(), 1);
    EXPECT_THROW(d.setBrandConectionString("abc"), DriverError);
    EXPECT_THROW(d.setBrandConectionString("256"), DriverError);
    EXPECT_EQ(d.apiGeneration(), 1);
    d.setModel("Gen Three");
    ASSERT_EQ(d.LoadCfgFromDb(), 0);
    EXPECT_EQ(d.apiGeneration(), 3);
    d.setBrandConectionString("2.5");
    EXPECT_EQ(d.apiGeneration(), 2) << "rounded half to even";
}

TEST(DriverTemplate, OutputPulsePattern)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    const QString b = "\\";
    struct Case {
        const char* model;
        std::uint8_t code;
        QString pattern;
    };
    const Case cases[] = {
        {"Cam Two", 0, "/"},
        {"Cam Two", 1, b},
        {"Cam Two", 2, "/500" + (b + "500").repeated(6) + b},
        {"Cam Two", 3, "/500" + (b + "500").repeated(5) + "/500" + b},
        {"Cam Two", 36, "/500/500" + (b + "500").repeated(3) + "/500" + b + "500" + b},
        {"Cam Two", 65, "/500" + QString("/500").repeated(6) + b},
        {"Inverted", 0, b},
        {"Inverted", 1, "/"},
        {"Inverted", 2, b + "500" + QString("/500").repeated(6) + "/"},
    };
    for (const Case& c : cases) {
        Probe d;
        d.setModel(c.model);
        EXPECT_EQ(d.BuildOutputPulsePattern(c.code), c.pattern) << c.model << " " << int(c.code);
    }
    // Six pulses carry no more: a larger code would repeat a smaller one's.
    for (const std::uint8_t code : {66, 70, 255}) {
        Probe d;
        d.setModel("Cam Two");
        EXPECT_THROW(d.BuildOutputPulsePattern(code), mrv::quillon::DriverError) << int(code);
    }
}

TEST(DriverTemplate, ChannelAndStreamOfP_nm)
{
    Probe d;
    d.setnum(4);
    d.setnm(3);
    EXPECT_EQ(d.queryChannel(0), 3);
    EXPECT_EQ(d.queryChannel(2), 2);
    EXPECT_EQ(d.queryChannel(5), std::nullopt);
    d.setnum(1);
    EXPECT_EQ(d.queryChannel(0), std::nullopt);
    d.setnm(1);
    EXPECT_EQ(d.streamNumber(1), 0);
    EXPECT_EQ(d.streamNumber(1 + 16 * 2), 2);
    // The callers' default 0 (any p_nm below nm) is the channel's first stream.
    EXPECT_EQ(d.streamNumber(0), 0);
}
