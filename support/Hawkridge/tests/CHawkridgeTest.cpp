// The model record object against model databases packed by gcab.
#include "CHawkridge.h"
#include "Fixture.h"
#include "Properties.h"

#include <gtest/gtest.h>

#include <string>

using mrv::hawkridge::CHawkridge;
using namespace hawkridge_test;

namespace {

// Fields 2 to 38 with a distinct value in nearly every field.
const std::string kFull = "1;4;CIF=352x288*4CIF=704x576*2;CIF=352x240*4CIF=704x480*2;25;30;3;/admin/admin.shtml;"
                          "1;0;1;1;0;1;0;0;1;4;5;17;1;0;500;DEWARP=150#X=1;1;1;prog;427;3;8;6;9;10;2;2;0;-1";

// Writes one "name=value" line per property, so a single comparison covers the whole object and a
// mismatch shows which property differs.
std::string dump(const CHawkridge& h)
{
    std::string s;
    for (const auto& [name, value] : mrv::hawkridge::propertiesInSlotOrder(h))
        s += name + "=" + value + "\n";
    return s;
}

// Brand and model are the lookup keys and must be set before LoadProperties. Creating the object
// is what loads the database, so a test has to name its file before calling this.
CHawkridge lookup(const std::string& brand, const std::string& model)
{
    CHawkridge h;
    h.setBrand(brand);
    h.setModel(model);
    h.LoadProperties();
    return h;
}

// The expected dump of kFull, whose first value is field 2 because record() is given brand and
// model separately. HasBackLight is 1 from a field of "2" and HasIrLight is 1 from "-1", as any
// number but 0 counts as true there. The capability fields are stored as 3, 8, 6, 9, 10 but
// printed with MxPEG (10) before H.265 (9).
const char* const kFullDump = "MaxFR0=25\nMaxFR1=30\nBrand=AXIS\nModel=Caméra 1\nHasPTZ=1\nMaxPAN=0\nMinPAN=0\n"
                              "MaxTILT=0\nMinTILT=0\nMaxZOOM=0\nMinZOOM=0\nNumOfCams=4\n"
                              "Resolutions0=CIF=352x288*4CIF=704x576*2\nResolutions1=CIF=352x240*4CIF=704x480*2\n"
                              "HTTPAPIVersion=3\nIconNumber=17\nAdminURL=/admin/admin.shtml\nInvertOutput=1\n"
                              "InvertInput=0\nOutputPulseLen=500\nInittabProgs=DEWARP=150#X=1\nUse2Dirs=1\n"
                              "FWDepend=1\nProgPath=prog\nHasIO=1\nCapabilities=427\nHasMPEG2=0\nHasMPEG4=1\n"
                              "HasMJPEG=1\nHasBuiltInAudio=1\nPortCam=4\nHasBackLight=1\nHasIrCutFilter=0\n"
                              "HasIrLight=1\nEncoders=2\nHasH264=1\nHasMxPEG=0\nHasMulticast=0\n"
                              "MJPEGCapabilities=3\nMPEG4Capabilities=8\nH264Capabilities=6\nMxPEGCapabilities=10\n"
                              "GenCapabilities=5\nHasH265=0\nH265Capabilities=9\n";

// What an object holds after a lookup that found nothing, for brand AXIS.
const char* const kAxisUnknownDump = "MaxFR0=0\nMaxFR1=0\nBrand=AXIS\nModel=NO SUCH\nHasPTZ=0\nMaxPAN=0\nMinPAN=0\n"
                                     "MaxTILT=0\nMinTILT=0\nMaxZOOM=0\nMinZOOM=0\nNumOfCams=0\nResolutions0=\n"
                                     "Resolutions1=\nHTTPAPIVersion=2\nIconNumber=2\nAdminURL=\nInvertOutput=0\n"
                                     "InvertInput=0\nOutputPulseLen=0\nInittabProgs=\nUse2Dirs=0\nFWDepend=0\n"
                                     "ProgPath=\nHasIO=0\nCapabilities=0\nHasMPEG2=0\nHasMPEG4=0\nHasMJPEG=0\n"
                                     "HasBuiltInAudio=0\nPortCam=1\nHasBackLight=0\nHasIrCutFilter=0\n"
                                     "HasIrLight=0\nEncoders=1\nHasH264=0\nHasMxPEG=0\nHasMulticast=1\n"
                                     "MJPEGCapabilities=7\nMPEG4Capabilities=0\nH264Capabilities=7\n"
                                     "MxPEGCapabilities=0\nGenCapabilities=7\nHasH265=0\nH265Capabilities=0\n";

TEST(CHawkridge, KnownModelTakesEveryFieldOfItsRecord)
{
    // Each test names its own file before it creates an object. The database is shared by the
    // whole process, so the rows of the previous test would otherwise still be in use.
    DbFolder folder;
    // The file is Windows-1252: 0xE9 is 'é'. The lookup ignores case, accented
    // letters included, and the texts read back as the database spells them.
    CHawkridge::setDatabaseFile(folder.pack({record("SONY", "other", kFull), record("AXIS", "Cam\xE9ra 1", kFull)}));
    // The SONY row comes first and has the same field values, so only the brand and model in the
    // dump tell whether the right row was taken.
    const CHawkridge h = lookup("AXIS", "CAMÉRA 1");
    EXPECT_TRUE(h.Found());
    EXPECT_EQ(dump(h), kFullDump);
}

// Creating an object loads the database but looks nothing up. The properties checked here are all
// non-zero after a missed AXIS lookup (2, 2, 1 and true), so zeros show that the defaults are
// applied by LoadProperties and not by the constructor.
TEST(CHawkridge, NewObjectHoldsZerosUntilItsFirstLookup)
{
    DbFolder folder;
    CHawkridge::setDatabaseFile(folder.pack({record("AXIS", "M1", kFull)}));
    const CHawkridge h;
    EXPECT_EQ(h.HTTPAPIVersion(), 0);
    EXPECT_EQ(h.IconNumber(), 0);
    EXPECT_EQ(h.PortCam(), 0);
    EXPECT_FALSE(h.HasMulticast());
}

TEST(CHawkridge, UnknownModelAfterAKnownOneKeepsNothingOfIt)
{
    DbFolder folder;
    CHawkridge::setDatabaseFile(folder.pack({record("AXIS", "Cam\xE9ra 1", kFull)}));
    CHawkridge h = lookup("AXIS", "Caméra 1");
    // Stops the test if the first lookup loaded nothing, since the checks below would then prove
    // nothing about leftovers.
    ASSERT_TRUE(h.HasPTZ());
    // Only the model changes. The brand stays AXIS, so the expected dump holds the AXIS defaults,
    // such as multicast 1 and MJPEG capabilities 7, and not plain zeros.
    h.setModel("NO SUCH");
    h.LoadProperties();
    EXPECT_FALSE(h.Found());
    EXPECT_EQ(dump(h), kAxisUnknownDump);
}

TEST(CHawkridge, BrandDefaultsOfAnUnknownModel)
{
    DbFolder folder;
    CHawkridge::setDatabaseFile(folder.pack({record("AXIS", "M1", kFull)}));
    // What a brand is expected to supply when its model is not in the database.
    struct Case {
        const char* brand;
        bool multicast;
        int mjpeg, mpeg4, h264, mxpeg, general;
    };
    // Read as STREAMCAPABILITIES bits, 7 is frame rate, resolution and quality (1 + 2 + 4), and 12
    // is quality and multi-encoder (4 + 8). The last two rows expect no brand defaults: "3S" has
    // none, and "Sony" is not "SONY", because this comparison, unlike the row lookup, respects
    // case.
    const Case cases[] = {
        {"AXIS", true, 7, 0, 7, 0, 7},    {"SONY", true, 1, 0, 0, 0, 2},     {"PANASONIC", false, 2, 0, 0, 0, 2},
        {"BOSCH", true, 3, 8, 0, 0, 2},   {"MOBOTIX", false, 1, 0, 0, 0, 0}, {"MORVANE", false, 7, 7, 7, 0, 0},
        {"LILIN", false, 3, 0, 0, 0, 2},  {"VIVOTEK", true, 12, 8, 0, 0, 0}, {"ACTI", true, 4, 0, 0, 0, 0},
        {"3S", false, 0, 0, 0, 0, 0},     {"Sony", false, 0, 0, 0, 0, 0},
    };
    CHawkridge h;
    // One object through all brands: no brand's defaults may leak into the next.
    for (const auto& c : cases) {
        h.setBrand(c.brand);
        h.setModel("unknown model");
        h.LoadProperties();
        // The brand is added to each message because all rows share these lines.
        EXPECT_EQ(h.HasMulticast(), c.multicast) << c.brand;
        EXPECT_EQ(h.MJPEGCapabilities(), c.mjpeg) << c.brand;
        EXPECT_EQ(h.MPEG4Capabilities(), c.mpeg4) << c.brand;
        EXPECT_EQ(h.H264Capabilities(), c.h264) << c.brand;
        EXPECT_EQ(h.MxPEGCapabilities(), c.mxpeg) << c.brand;
        EXPECT_EQ(h.GenCapabilities(), c.general) << c.brand;
        // From here on the defaults are the same for every brand, including those without defaults
        // of their own.
        EXPECT_EQ(h.HTTPAPIVersion(), 2) << c.brand;
        EXPECT_EQ(h.IconNumber(), 2) << c.brand;
        EXPECT_EQ(h.PortCam(), 1) << c.brand;
        EXPECT_EQ(h.Encoders(), 1) << c.brand;
        EXPECT_EQ(h.H265Capabilities(), 0) << c.brand;
        // With no row found, the brand stays as the caller spelled it.
        EXPECT_EQ(h.Brand(), c.brand);
    }
}

TEST(CHawkridge, FaultyFieldEndsTheParseWithTheLaterPropertiesAtTheirDefaults)
{
    DbFolder folder;
    // Each line is complete except for the fault named.
    CHawkridge::setDatabaseFile(folder.pack({
        record("AXIS", "good", kFull),
        record("AXIS", "empty field 3", "1;;CIF*1;CIF*1;25;30;3;/;1;0;1;1;0;1;0;0;1;4;5;17;1;0;500;;1;1;p;4;3;8;6;9;10;2;2;0;1"),
        record("AXIS", "blank in a flag", "1 ;4;CIF*1;CIF*1;25;30;3;/;1;0;1;1;0;1;0;0;1;4;5;17;1;0;500;;1;1;p;4;3;8;6;9;10;2;2;0;1"),
        record("AXIS", "frame rate too big", "1;4;CIF*1;CIF*1;25;32768;3;/;1;0;1;1;0;1;0;0;1;4;5;17;1;0;500;;1;1;p;4;3;8;6;9;10;2;2;0;1"),
        record("AXIS", "api 256", "1;4;CIF*1;CIF*1;25;30;256;/;1;0;1;1;0;1;0;0;1;4;5;17;1;0;500;;1;1;p;4;3;8;6;9;10;2;2;0;1"),
        record("AXIS", "short line", "1;4;CIF*1;CIF*1;25;30;3;/;1;0;1;1"),
        record("AXIS", "light not a number", "1;4;CIF*1;CIF*1;25;30;3;/;1;0;1;1;0;1;0;0;1;4;5;17;1;0;500;;1;1;p;4;3;8;6;9;10;2;2;0;on"),
    }));
    // Expected values after the parse of one faulty line. Those before the fault come from the
    // line, those from the fault on are the defaults for AXIS: API version 2, multicast true, icon
    // 2 and one encoder.
    struct Case {
        const char* model;
        bool ptz;
        int cams, fr1, api;
        bool io, h264, multicast;
        int icon, encoders;
        bool backLight, irLight;
    };
    // An empty field 3 leaves only HasPTZ from the line. "1 " in a flag is no fault: it reads as
    // false and all later fields load. 32768 is one more than an int16_t holds, so MaxFR(1) stays
    // 0, while 256 fails one field later and keeps the 30. The short line ends with field 13,
    // HasH264, so multicast comes from the defaults. In the last line just field 38 fails, which
    // leaves HasIrLight false and the rest loaded.
    const Case cases[] = {
        {"empty field 3", true, 0, 0, 2, false, false, true, 2, 1, false, false},
        {"blank in a flag", false, 4, 30, 3, true, true, false, 17, 2, true, true},
        {"frame rate too big", true, 4, 0, 2, false, false, true, 2, 1, false, false},
        {"api 256", true, 4, 30, 2, false, false, true, 2, 1, false, false},
        {"short line", true, 4, 30, 3, true, true, true, 2, 1, false, false},
        {"light not a number", true, 4, 30, 3, true, true, false, 17, 2, true, false},
    };
    CHawkridge h;
    for (const auto& c : cases) {
        // The object first holds a complete model, so a value that survives
        // from it would show.
        h.setBrand("AXIS");
        h.setModel("good");
        h.LoadProperties();
        h.setModel(c.model);
        h.LoadProperties();
        // Found tells that a row matched, not that its line was complete.
        EXPECT_TRUE(h.Found()) << c.model;
        EXPECT_EQ(h.HasPTZ(), c.ptz) << c.model;
        EXPECT_EQ(h.NumOfCams(), c.cams) << c.model;
        EXPECT_EQ(h.MaxFR(1), c.fr1) << c.model;
        EXPECT_EQ(h.HTTPAPIVersion(), c.api) << c.model;
        EXPECT_EQ(h.HasIO(), c.io) << c.model;
        EXPECT_EQ(h.HasH264(), c.h264) << c.model;
        EXPECT_EQ(h.HasMulticast(), c.multicast) << c.model;
        EXPECT_EQ(h.IconNumber(), c.icon) << c.model;
        EXPECT_EQ(h.Encoders(), c.encoders) << c.model;
        EXPECT_EQ(h.HasBackLight(), c.backLight) << c.model;
        EXPECT_EQ(h.HasIrLight(), c.irLight) << c.model;
        // The address is field 9, right after the API version. A version of 3 can only come from
        // the line, as the default is 2, so it marks the cases in which the parse got as far as
        // the address.
        EXPECT_EQ(h.AdminURL(), c.api == 3 ? "/" : "") << c.model;
    }
}

TEST(CHawkridge, LowerCaseBrandFindsTheRowsButNotTheBrandDefaults)
{
    DbFolder folder;
    // The record ends before HasMulticast, which thus comes from the defaults.
    CHawkridge::setDatabaseFile(folder.pack({record("AXIS", "M1", "0;1;640x480*1;640x480*1;25;30;2;/;0;0;0;1")}));
    // Both lookups hit the same row, whose last field is 13, HasH264. They differ only in the
    // spelling of the brand.
    const CHawkridge upper = lookup("AXIS", "m1");
    const CHawkridge lower = lookup("axis", "m1");
    EXPECT_TRUE(lower.Found());
    // Brand and model are fields 0 and 1 of the row, so a hit replaces the caller's spelling with
    // that of the database.
    EXPECT_EQ(lower.Brand(), "AXIS");
    EXPECT_EQ(lower.Model(), "M1");
    EXPECT_TRUE(lower.HasH264());
    EXPECT_TRUE(upper.HasMulticast());
    EXPECT_EQ(upper.GenCapabilities(), 7);
    // The defaults go by the brand as the caller set it: "axis" gets none, although Brand() reads
    // "AXIS" afterwards.
    EXPECT_FALSE(lower.HasMulticast());
    EXPECT_EQ(lower.GenCapabilities(), 0);
}

TEST(CHawkridge, OtherTvStandardsGiveTwentyFiveFramesAndTheFirstList)
{
    DbFolder folder;
    CHawkridge::setDatabaseFile(folder.pack({record("AXIS", "M1", kFull)}));
    const CHawkridge h = lookup("AXIS", "M1");
    EXPECT_EQ(h.MaxFR(0), 25);
    EXPECT_EQ(h.MaxFR(1), 30);
    EXPECT_EQ(h.MaxFR(2), 25);
    // 255 is the largest value the uint8_t parameter can take.
    EXPECT_EQ(h.MaxFR(255), 25);
    // Without an argument the standard is 0. The list comes back unsplit: the trailing "*2" names
    // the second entry, 4CIF, as the default.
    EXPECT_EQ(h.Resolutions(), "CIF=352x288*4CIF=704x576*2");
    EXPECT_EQ(h.Resolutions(1), "CIF=352x240*4CIF=704x480*2");
    EXPECT_EQ(h.Resolutions(2), h.Resolutions(0));
}

TEST(CHawkridge, SameModelNameInTwoBrandsIsListedTwiceAndFoundByBrand)
{
    DbFolder folder;
    // The two X100 rows differ in icon number (11 and 12) and address, which shows which of them a
    // lookup took.
    CHawkridge::setDatabaseFile(folder.pack({
        record("SONY", "X100", "0;1;640x480*1;640x480*1;25;30;1;/sony;0;0;0;0;0;1;0;0;0;1;0;11;0;0;0;;0;0;;0;1;0;0;0;0;1;0;0;0"),
        record("AXIS", "Q1", kFull),
        record("CANON", "X100", "1;1;640x480*1;640x480*1;25;30;3;/canon;0;0;0;0;0;1;0;0;0;1;0;12;0;0;0;;0;0;;0;1;0;0;0;0;1;0;0;0"),
    }));
    // The SONY row with the same model name comes first in the file, so this finds CANON only
    // because the brand is part of the key.
    const CHawkridge h = lookup("CANON", "x100");
    // The names keep the order of the file and are not made unique, so an entry's position is its
    // row.
    EXPECT_EQ(h.GetAvailableCameras(), (std::vector<std::string>{"X100", "Q1", "X100"}));
    EXPECT_EQ(h.AdminURL(), "/canon");
    EXPECT_EQ(h.IconNumber(), 12);
    EXPECT_EQ(lookup("SONY", "X100").IconNumber(), 11);
}

} // namespace
