// The camera front class: driver choice by brand key, the address forms, the
// empty answers without a driver and the H.264/H.265 derivations.
#include "TestSupport.h"

#include "Quillon/C_Cam.h"

using namespace mrv::quillon;

TEST(C_Cam, WithoutBrandEveryMemberIsEmptyAndLoadReportsFailure)
{
    C_Cam cam;
    cam.setPort(8080);
    cam.setModel("Plain");
    EXPECT_EQ(cam.Brand(), "");
    EXPECT_EQ(cam.Model(), "");
    EXPECT_EQ(cam.Port(), 0);
    EXPECT_FALSE(cam.PTZ());
    EXPECT_EQ(cam.BaseURL(), "");
    EXPECT_EQ(cam.SnapShotString(), "");
    EXPECT_FALSE(cam.PTZMoveDir(4).isValid());
    EXPECT_EQ(cam.LoadCfgFromDb(), -1);
}

TEST(C_Cam, SameKeyKeepsTheDriverAnyOtherTextReplacesIt)
{
    C_Cam cam;
    cam.setBrand("sony"); // not a key: the Axis driver
    EXPECT_EQ(cam.Brand(), "AXIS");
    cam.setPort(8080);
    cam.setBrand("AXIS");
    EXPECT_EQ(cam.Port(), 8080);
    cam.setBrand("axis");
    EXPECT_EQ(cam.Port(), 0) << "another case is another key: fresh driver";

    cam.setBrand("SONY");
    cam.setModel("Sony Cam");
    cam.setPort(81);
    cam.setip("10.1.1.5");
    cam.setBrand("SONY");
    EXPECT_EQ(cam.Brand(), "SONY");
    EXPECT_EQ(cam.Model(), "Sony Cam");
    EXPECT_EQ(cam.Port(), 81);
    cam.setBrand("CANON");
    EXPECT_EQ(cam.Model(), "");
    EXPECT_EQ(cam.Port(), 0);
    EXPECT_EQ(cam.BaseURL(), "http://:80") << "the new driver has no address";
    EXPECT_EQ(cam.ip(), "10.1.1.5") << "the front class keeps its own copy";
}

TEST(C_Cam, AddressFormsAreUnwrappedForTheDriver)
{
    struct Case {
        const char* ip;
        const char* base;
        bool o3c, mrvp;
    };
    const Case cases[] = {
        {"O3C(192.168.0.90)", "http://192.168.0.90:80", true, false},
        {"o3c(10.1.1.5)", "http://10.1.1.5:80", false, false},
        {"MRVP(ABC123)", "http://ABC123:80", false, true},
        {"mrvp(ABC123)", "http://ABC123:80", false, false},
        {"O3C()", "http://:80", true, false},
        {"10.0.0.7", "http://10.0.0.7:80", false, false},
    };
    for (const Case& c : cases) {
        C_Cam cam;
        cam.setBrand("AXIS");
        cam.setip(c.ip);
        EXPECT_EQ(cam.ip(), c.ip);
        EXPECT_EQ(cam.BaseURL(), c.base) << c.ip;
        EXPECT_EQ(cam.O3C(), c.o3c) << c.ip;
        EXPECT_EQ(cam.MRVP(), c.mrvp) << c.ip;
    }
    // Only a closing ")" is taken off; a bare prefix is an empty address,
    // never the previous camera's, with every make.
    for (const char* brand : {"AXIS", "HIKVISION", "DAHUA", "TRUVISION", "ZTE"}) {
        C_Cam cam;
        cam.setBrand(brand);
        cam.setip("O3C()");
        const QString empty = cam.BaseURL();
        for (const char* bare : {"O3C(", "MRVP("}) {
            cam.setip("10.0.0.7");
            cam.setip(bare);
            EXPECT_EQ(cam.BaseURL(), empty) << brand << " " << bare;
        }
        cam.setip("O3C(192.0.2.7");
        EXPECT_TRUE(cam.BaseURL().contains("//192.0.2.7:")) << brand << " " << cam.BaseURL().toStdString();
    }
}

TEST(C_Cam, AnAddressThatIsNoHostGivesNoRequestAtAll)
{
    C_Cam cam;
    cam.setBrand("AXIS");
    for (const char* bad : {"10.0.0.5/evil?", "cam@10.0.0.5", "10.0.0.5:81", "a b", "host#x"}) {
        cam.setip(bad);
        EXPECT_EQ(cam.BaseURL(), "") << bad;
        EXPECT_EQ(cam.SnapShotString(), "") << bad;
    }
    for (const char* good : {"cam-1.example.net", "[fe80::1]", "192.168.0.1"}) {
        cam.setip(good);
        EXPECT_EQ(cam.BaseURL(), QString("http://") + good + ":80") << good;
    }
}

TEST(C_Cam, H264IgnoresTheCallersBitrateAndH265IsDerivedFromIt)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    C_Cam cam;
    cam.setBrand("AXIS");
    cam.setModel("Plain");
    ASSERT_EQ(cam.LoadCfgFromDb(), 0);
    cam.setip("10.0.0.5");
    const QString h264 = cam.H264ConnectionString();
    EXPECT_EQ(h264, "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=25"
                    "&compression=50&videokeyframeinterval=50");
    EXPECT_EQ(cam.H264ConnectionString(0, true, 255, 25, 50, 0, 4000, 50), h264);
    EXPECT_EQ(cam.H265ConnectionString(0, true, 255, 25, 50, 0, 4000, 50),
              "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h265&resolution=704x576&fps=25"
              "&compression=50&videokeyframeinterval=50");
    C_Cam none;
    EXPECT_EQ(none.H265ConnectionString(), "");
}

TEST(C_Cam, AFailingDriverMemberGivesTheEmptyValue)
{
    C_Cam cam;
    cam.setBrand("AXIS");
    cam.setip("10.0.0.5");
    EXPECT_EQ(cam.PTZZoomRel(5, 0), "");
    EXPECT_EQ(cam.ActivationConnectionString("sos"), "");
    cam.setBrandConectionString("300"); // refused: the generation stays 2
    EXPECT_EQ(cam.CheckVideoStatus(), "http://10.0.0.5:80/axis-cgi/view/videostatus.cgi?status=1");
}
