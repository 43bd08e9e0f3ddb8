// What every brand driver shares: texts callers choose stay inside their URL
// fields, the address rule, the clock requests and the factory.
#include "BrandTestSupport.h"

#include "Quillon/C_3S.h"
#include "Quillon/C_ACTi.h"
#include "Quillon/C_Apexis.h"
#include "Quillon/C_Arecont.h"
#include "Quillon/C_Bosch.h"
#include "Quillon/C_Canon.h"
#include "Quillon/C_DLink.h"
#include "Quillon/C_Dahua.h"
#include "Quillon/C_Equitel.h"
#include "Quillon/C_Hikvision.h"
#include "Quillon/C_IndigoVision.h"
#include "Quillon/C_LiLin.h"
#include "Quillon/C_Mobotix.h"
#include "Quillon/C_Onvif.h"
#include "Quillon/C_Panasonic.h"
#include "Quillon/C_Qihan.h"
#include "Quillon/C_Samsung.h"
#include "Quillon/C_Siqura.h"
#include "Quillon/C_Sony.h"
#include "Quillon/C_Truen.h"
#include "Quillon/C_Vivotek.h"
#include "Quillon/Convert.h"
#include "Quillon/modFuncs.h"

#include <typeindex>

using namespace mrv::quillon;

namespace {

const char* const kBrands[] = {"3S", "ARECONT", "CANON", "MOBOTIX", "SONY", "TRUEN", "HIKVISION", "ONVIF", "DAHUA",
    "INDIGOVISION", "SIQURA", "QIHAN", "APEXIS", "VIVOTEK", "DLINK", "EQUITEL", "LILIN", "PANASONIC", "SAMSUNG", "ACTI",
    "BOSCH"};

// Exposes the template's shared readers.
struct Helpers : C_DriverTemplate {
    using C_DriverTemplate::presetKey;
    using C_DriverTemplate::readOutputCode;
};

} // namespace

TEST(AllBrands, CallerTextsStayInsideTheirFields)
{
    const QString& preset = quillon_test::kCallerPreset;
    const std::vector<std::function<QVariant(C_Cam&)>> members = {
        [](C_Cam& c) { return c.BaseURL(); },
        [](C_Cam& c) { return c.SnapShotString(); },
        [](C_Cam& c) { return c.MJPEGConnectionString(); },
        [](C_Cam& c) { return c.H264ConnectionString(); },
        [](C_Cam& c) { return c.MACConnectionString(); },
        [&](C_Cam& c) { return c.PTZSetPreset("1#" + preset); },
        [&](C_Cam& c) { return c.PTZGotoPreset(preset); },
        [&](C_Cam& c) { return c.PTZDelPreset(preset); },
        [&](C_Cam& c) { return c.VideoByProfileConnectionString(0, true, preset); },
        [&](C_Cam& c) { return c.GetMotionDetectionLevel(preset); },
        [&](C_Cam& c) { return c.PTZMoveTo(preset); },
    };
    for (const char* brand : kBrands)
        EXPECT_GE(quillon_test::callerTextUrls(brand, members), 2) << brand;
}

TEST(AllBrands, AddressRuleOfEachMake)
{
    // The later makes take one more O3C( wrapper off; an address of only the
    // prefix leaves no address at all rather than the camera set before.
    for (const char* brand : {"HIKVISION", "ONVIF", "DAHUA", "INDIGOVISION", "SIQURA", "QIHAN", "APEXIS"}) {
        C_Cam cam;
        cam.setBrand(brand);
        cam.setip("O3C(o3c(192.0.2.7))");
        EXPECT_EQ(cam.BaseURL(), "http://192.0.2.7:80") << brand;
        cam.setip("O3C(O3C()");
        EXPECT_EQ(cam.BaseURL(), "") << brand;
        EXPECT_EQ(cam.ip(), "O3C(O3C()") << brand;
        cam.setip("O3C(O3C())");
        EXPECT_EQ(cam.BaseURL(), "http://:80") << brand;
    }
    // The others use the address as set: a wrapped one is no host.
    for (const char* brand : {"3S", "ARECONT", "CANON", "MOBOTIX", "SONY", "TRUEN", "VIVOTEK", "DLINK", "EQUITEL",
             "LILIN", "PANASONIC", "SAMSUNG", "ACTI", "BOSCH"}) {
        C_Cam cam;
        cam.setBrand(brand);
        cam.setip("O3C(O3C(192.0.2.7))");
        EXPECT_EQ(cam.BaseURL(), "") << brand;
        cam.setip("192.0.2.7");
        EXPECT_EQ(cam.BaseURL(), "http://192.0.2.7:80") << brand;
    }
}

// One rule for PTZ coordinates: a text that is no number gives no request
// at all, with every make.
TEST(AllBrands, ACoordinateThatIsNoNumberGivesNoRequest)
{
    for (const char* brand : kBrands) {
        for (const char* generation : {"", "2", "3", "4", "5"}) {
            C_Cam cam;
            cam.setBrand(brand);
            cam.setip("192.0.2.7");
            if (*generation)
                cam.setBrandConectionString(generation);
            const auto sent = [](const QVariant& request) {
                const QString text = request.toString();
                return text.contains("abc") || text.contains("reset");
            };
            for (const QVariant& bad : {QVariant(QString("abc")), QVariant(QString("1&reset=0"))}) {
                EXPECT_FALSE(sent(cam.PTZMoveTo(bad))) << brand << " " << generation;
                EXPECT_FALSE(sent(cam.PTZMoveTo(QVariant(), bad))) << brand << " " << generation;
                EXPECT_FALSE(sent(cam.PTZMoveTo(QVariant(), QVariant(), bad))) << brand << " " << generation;
            }
        }
    }
}

TEST(AllBrands, ClockRequestsReadTheLocalClockOnce)
{
    C_DriverTemplate::setLocalClock([] { return QDateTime(QDate(2019, 3, 8), QTime(9, 5, 7)); });
    struct Case {
        const char* brand;
        const char* generation;
        QString expected;
    };
    const QString b = "http://10.0.0.5:80";
    const QString q = "&year=2019&month=03&day=08&hour=09&minute=05&second=07";
    const Case cases[] = {
        {"3S", "1", b + "/date.cgi?action=set" + q},
        {"MOBOTIX", "1",
         b + "/this_server/ServerManager.srv?System_Date=2019-03-08&System_Time=09:05:07&servermanager_do=set_time"},
        {"MOBOTIX", "2", b + "/axis-cgi/admin/date.cgi?action=set" + q},
        {"INDIGOVISION", "2", b + "/cgi-bin/admin/date.cgi?action=set" + q},
        {"QIHAN", "2", b + "/cgi-bin/System.cgi?Action=Time&Year=2019&Month=03&Day=08&Hour=09&Minute=05&Second=07"},
        {"SONY", "0", b + "/command/etc.cgi?GmTime=1903080905070"},
        {"TRUEN", "2", b + "/httpapi/WriteParam?action=writeparam&page=system&channel=1&SYS_CURRENTTIME=2019/03/08%2009:05:07"},
        {"AXIS", "2", b + "/axis-cgi/admin/date.cgi?action=set" + q},
        // The makes below read the generation let as the generation less one.
        {"VIVOTEK", "1", b + "/cgi-bin/admin/setparam.cgi?system_date=2019/03/08&system_time=09:05:07"},
        {"DLINK", "8", b + "/config/datetime.cgi?method=0&date=2019-03-08&time=09:05:07"},
        {"EQUITEL", "1", b + "/cgi-bin/admin/setparam.cgi?system_date=2019/03/08&system_time=09:05:07"},
        {"LILIN", "1", b + "/setclock?Time=09:05:07:&Date=2019/03/08"},
        {"PANASONIC", "1", b + "/set?Func=Date&Kind=1&Data=201903080905"},
        {"SAMSUNG", "1", b + "/public/stw.cgi?function=timeSet&year=2019&month=03&day=08&hour=09&min=05"},
        {"SAMSUNG", "6", b + "/stw-cgi/system.cgi?msubmenu=date&action=set&SyncType=Manual&Year=2019&Month=03&Day=08"
                             "&Hour=09&Minute=05&Second=07"},
        {"SAMSUNG", "2", b + "/cgi-bin/system.cgi?msubmenu=date&action=apply&sync_type=2&year=2019&mon=03&day=08"
                             "&hour=09&min=05&sec=07"},
        {"BOSCH", "", b + "/setdate?date=20190308090507"},
    };
    for (const Case& c : cases) {
        C_Cam cam;
        cam.setBrand(c.brand);
        cam.setip("10.0.0.5");
        cam.setBrandConectionString(c.generation);
        EXPECT_EQ(cam.SetDateAndTime(), c.expected) << c.brand;
    }
    C_DriverTemplate::setLocalClock({});
}

TEST(AllBrands, FactoryMakesEachBrandsOwnClass)
{
    const std::pair<const char*, std::type_index> classes[] = {
        {"3S", typeid(C_3S)}, {"ARECONT", typeid(C_Arecont)}, {"CANON", typeid(C_Canon)},
        {"MOBOTIX", typeid(C_Mobotix)}, {"SONY", typeid(C_Sony)}, {"TRUEN", typeid(C_Truen)},
        {"HIKVISION", typeid(C_Hikvision)}, {"ONVIF", typeid(C_Onvif)}, {"DAHUA", typeid(C_Dahua)},
        {"INDIGOVISION", typeid(C_IndigoVision)}, {"SIQURA", typeid(C_Siqura)}, {"QIHAN", typeid(C_Qihan)},
        {"APEXIS", typeid(C_Apexis)}, {"VIVOTEK", typeid(C_Vivotek)}, {"DLINK", typeid(C_DLink)},
        {"EQUITEL", typeid(C_Equitel)}, {"LILIN", typeid(C_LiLin)}, {"PANASONIC", typeid(C_Panasonic)},
        {"SAMSUNG", typeid(C_Samsung)}, {"ACTI", typeid(C_ACTi)}, {"BOSCH", typeid(C_Bosch)}};
    for (const auto& [key, type] : classes) {
        const auto d = CreateCamDriver(QString::fromLatin1(key));
        const C_CamInterface& driver = *d;
        EXPECT_EQ(std::type_index(typeid(driver)), type) << key;
        EXPECT_EQ(d->Brand(), key);
    }
}

TEST(AllBrands, OutputCodesAndPresetNumbers)
{
    struct Code {
        const char* dev;
        int number; // -1: no output code
        bool on;
    };
    for (const Code& c : {Code{"00ON", 0, true}, Code{"17OFF", 17, false}, Code{"SOS", -1, false},
             Code{"1ON", -1, false}, Code{"0", -1, false}, Code{"", -1, false}, Code{"00on", -1, false},
             Code{"xxON", -1, false}, Code{"00ONX", -1, false}, Code{"-1ON", -1, false}}) {
        const auto got = Helpers::readOutputCode(c.dev);
        EXPECT_EQ(got.has_value(), c.number >= 0) << c.dev;
        if (got && c.number >= 0) {
            EXPECT_EQ(got->number, c.number) << c.dev;
            EXPECT_EQ(got->on, c.on) << c.dev;
        }
    }
    EXPECT_EQ(Helpers::presetKey("07#Gate"), 7);
    EXPECT_EQ(Helpers::presetKey("3"), 3);
    for (const char* bad : {"", "#Gate", "Gate", "-1", "1.5", " 3", "3 #x", "40000", "99999999999"})
        EXPECT_THROW(Helpers::presetKey(bad), DriverError) << bad;
}
