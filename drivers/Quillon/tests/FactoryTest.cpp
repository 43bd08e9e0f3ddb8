// Driver factories, the list splitter, the Pelco-P frame and the number rules.
#include "TestSupport.h"

#include "Quillon/C_CamInterface.h"
#include "Quillon/C_IODeviceInterface.h"
#include "Quillon/Convert.h"
#include "Quillon/modFuncs.h"
#include "mrv/makes/CameraMakes.h"

#include <typeinfo>

using namespace mrv::quillon;

// Keys match exactly, case and spaces included, and a miss gives an Axis driver instead of null. A
// key dropped from the factory would show here as Brand() answering AXIS.
TEST(CreateCamDriver, KnownKeysAnswerTheirOwnKeyAndEverythingElseIsAxis)
{
    const char* known[] = {"AXIS",    "SONY",     "PANASONIC", "BOSCH",      "MORVANE",      "CANON",  "MOBOTIX",
                           "LILIN",   "VIVOTEK",  "ACTI",      "PELCO",      "EQUITEL",      "CISCO",  "HONEYWELL",
                           "DLINK",   "SAMSUNG",  "ARECONT",   "PLANET",     "TRUEN",        "3S",     "SIQURA",
                           "HIKVISION", "FOSCAM", "GRANDSTREAM", "XTS",      "TRUVISION",    "NEOCOM", "FLIR",
                           "INDIGOVISION", "ONVIF", "APEXIS",  "DAHUA",      "QIHAN",        "ZTE"};
    for (const char* key : known)
        EXPECT_EQ(CreateCamDriver(QString::fromLatin1(key))->Brand(), QString::fromLatin1(key));
    // "sony" and " SONY" are the telling ones: a lookup that folded case or trimmed spaces would
    // answer SONY.
    for (const char* other : {"axis", "Axis ", "", "UNKNOWN", "sony", " SONY"}) {
        auto d = CreateCamDriver(QString::fromLatin1(other));
        // ASSERT, not EXPECT, because the next line dereferences d.
        ASSERT_TRUE(d) << other;
        EXPECT_EQ(d->Brand(), "AXIS") << other;
    }
}

// The factory keeps its own table (a row makes a class): every entry is a
// make of the makes table, and every make names an entry the factory has.
TEST(CreateCamDriver, FactoryEntriesAndTheMakesTableAgree)
{
    const QStringList entries = CamDriverEntries();
    for (const QString& entry : entries) {
        const auto make = mrv::makes::Find(entry.toStdString());
        EXPECT_TRUE(make) << "driver entry without a row in the makes table: " << entry.toStdString();
        // EXPECT_TRUE does not stop the loop, so an entry without a row skips the Brand check and
        // the remaining entries are still tried.
        if (make) {
            EXPECT_EQ(CreateCamDriver(entry)->Brand(), entry);
        }
    }
    // This direction compares the driver, not the key, since a make may borrow another make's
    // driver. Passing the size means no terminating zero is relied on.
    for (const mrv::makes::Make& make : mrv::makes::All())
        EXPECT_TRUE(entries.contains(QString::fromLatin1(make.driver.data(), make.driver.size())))
            << std::string(make.key) << " names a driver the factory lacks: " << std::string(make.driver);
}

// A make added to the makes table alone is made with the driver its row names.
TEST(CreateCamDriver, AMakeOfTheMakesTableAloneGetsTheDriverItNames)
{
    mrv::makes::Make test = *mrv::makes::Find("PELCO");
    test.key = "TESTMAKE";
    test.driver = "PELCO";
    // A named object lives to the end of the test; an unnamed one would be destroyed before
    // CreateCamDriver runs.
    const mrv::makes::Registration added(test);
    auto d = CreateCamDriver("TESTMAKE");
    EXPECT_EQ(typeid(*d), typeid(*CreateCamDriver("PELCO")));
}

TEST(CreateCamDriver, ADriverKeepsSettingsAndAnswersEmptyForWhatItsMakeLacks)
{
    auto d = CreateCamDriver("PELCO");
    d->setip("10.0.0.5");
    d->setPort(8080);
    d->setBrand("AXIS"); // ignored
    EXPECT_EQ(d->Brand(), "PELCO");
    EXPECT_EQ(d->BaseURL(), "http://10.0.0.5:8080");
    EXPECT_EQ(d->MACConnectionString(), "");
    EXPECT_FALSE(d->PTZMoveDir(4).isValid());
}

// Unlike the camera factory there is no fallback: a miss is null. MORVANE is a second key for the
// MOXA driver, which answers MOXA as its brand.
TEST(CreateIODriver, OnlyTheTwoExactKeysGiveADriver)
{
    EXPECT_EQ(CreateIODriver("MOXA")->Brand(), "MOXA");
    EXPECT_EQ(CreateIODriver("MORVANE")->Brand(), "MOXA");
    for (const char* k : {"moxa", "Morvane", "", "AXIS"})
        EXPECT_EQ(CreateIODriver(QString::fromLatin1(k)), nullptr) << k;
}

TEST(SplitString, CountsDelimitersAndKeepsOnlyANonEmptyTail)
{
    struct Case {
        const char* source;
        const char* delimiter;
        int count;
        QStringList parts;
    };
    // The count is of delimiters, not parts: "a*b*c" gives 2 and "a*b*c*" gives 3, both with three
    // parts. Empty parts at the start or in the middle stay, an empty one at the end is dropped,
    // and a letter as delimiter matches in either case.
    const Case cases[] = {
        {"a*b*c", "*", 2, {"a", "b", "c"}},
        {"a*b*c*", "*", 3, {"a", "b", "c"}},
        {"a*b*", "*", 2, {"a", "b"}},
        {"abc", "*", 0, {"abc"}},
        {"*a", "*", 1, {"", "a"}},
        {"a**b", "*", 2, {"a", "", "b"}},
        {"1x2", "X", 1, {"1", "2"}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that the parts are replaced, not appended to. An empty source,
        // tried after the loop, leaves the list alone.
        QStringList parts{"old"};
        EXPECT_EQ(SplitString(c.source, c.delimiter, parts), c.count) << c.source;
        EXPECT_EQ(parts, c.parts) << c.source;
    }
    QStringList untouched{"keep", "me"};
    EXPECT_EQ(SplitString("", "*", untouched), 0);
    EXPECT_EQ(untouched, QStringList({"keep", "me"}));
}

TEST(BuildPelcoPFrame, FramesAndOutOfRangeValues)
{
    struct Case {
        int mask, first, second;
        std::uint8_t address;
        const char* frame;
    };
    // The last byte is the XOR of the seven before it: A0^01^00^02^20^00^AF = 2C. Masks 64 and 128
    // put first in the last data byte and ignore second, so 300 passes there. A value that is used
    // must lie in 0 to 255, or the frame is empty.
    const Case cases[] = {
        {0, 0, 0, 1, "A00100000000AF0E"},
        {0, 999, -5, 1, "A00100000000AF0E"}, // values are not looked at for stop
        {2, 32, 0, 1, "A00100022000AF2C"},
        {5, 20, 10, 2, "A002000C140AAF1F"},
        {64, 5, 32, 1, "A00100030005AF08"},
        {128, 5, 300, 1, "A00100070005AF0C"},
        {0x30 | 0xC0, 1, 1, 3, "A00300600101AF6C"},
        {2, 300, 0, 1, ""},
        {2, 0, -1, 1, ""},
        {64, 256, 0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildPelcoPFrame(c.mask, c.first, c.second, c.address), c.frame) << c.mask << "," << c.first;
}

TEST(Convert, RoundsHalfToEvenAndRefusesWhatDoesNotFit)
{
    EXPECT_EQ(toInteger(2.5), 2);
    EXPECT_EQ(toInteger(3.5), 4);
    EXPECT_EQ(toInteger(-2.5), -2);
    EXPECT_EQ(toInteger(10.4), 10);
    EXPECT_EQ(textToByte(" 2 "), 2);
    EXPECT_EQ(textToByte("254.6"), 255);
    // Rounding comes before the 16-bit range check: 32767.5 goes to the even 32768, which does not
    // fit.
    EXPECT_THROW(toInteger(32767.5), DriverError);
    EXPECT_THROW(textToByte("256"), DriverError);
    EXPECT_THROW(textToByte("-1"), DriverError);
    EXPECT_THROW(textToByte("2a"), DriverError);
    EXPECT_THROW(textToByte(""), DriverError);
    EXPECT_THROW(textToInteger("so"), DriverError);
    EXPECT_THROW(checkedInteger(40000), DriverError);
}
