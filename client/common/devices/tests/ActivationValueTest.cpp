// The activation value: both scales decode by the one rule, the editor's
// encoding round-trips, and the texts hosts hand to the drivers.
#include "devices/ActivationValue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace mrv::client;

namespace {

struct DecodeCase {
    std::int32_t value;
    ActivationScale scale;
    int mode, length, output;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.value << (c.scale == ActivationScale::Camera ? " camera" : " device");
}

class ActivationValueDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ActivationValueDecode, SplitsModeLengthAndOutput)
{
    const DecodeCase& c = GetParam();
    const ActivationValue v = ActivationValue::Decode(c.value, c.scale);
    EXPECT_EQ(v.mode, c.mode);
    EXPECT_EQ(v.length, c.length);
    EXPECT_EQ(v.output, c.output);
    EXPECT_EQ(v.advanced(), c.mode != 0);
}

INSTANTIATE_TEST_SUITE_P(ActivationValue, ActivationValueDecode,
    ::testing::Values(
        DecodeCase{300500, ActivationScale::Camera, 3, 5, 0},   // first output, on-off pulse of 5
        DecodeCase{2005012, ActivationScale::Device, 2, 5, 12}, // output 12 off (length kept)
        DecodeCase{100000, ActivationScale::Camera, 1, 0, 0},   // exactly the factor is advanced
        DecodeCase{1000000, ActivationScale::Device, 1, 0, 0},
        DecodeCase{99999, ActivationScale::Camera, 0, 0, 99999}, // below the factor: the number itself
        DecodeCase{999999, ActivationScale::Device, 0, 0, 999999},
        DecodeCase{12, ActivationScale::Device, 0, 0, 12},
        DecodeCase{18, ActivationScale::Camera, 0, 0, 18},
        DecodeCase{4099017, ActivationScale::Device, 4, 99, 17},
        // A device value on the camera scale reads differently: the scale
        // belongs to the record, never guessed from the number.
        DecodeCase{2005012, ActivationScale::Camera, 20, 50, 12},
        DecodeCase{599912, ActivationScale::Camera, 5, 999, 12}), // unknown mode, decoded as packed
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        return std::to_string(info.param.value) + (info.param.scale == ActivationScale::Camera ? "_camera" : "_device");
    });

TEST(ActivationValue, EncodeRoundTripsAndRefusesWhatDoesNotFit)
{
    // Switching a pulse back to "on" keeps the typed length in the value.
    EXPECT_EQ(EncodeActivation(ActOn, 7, 0, ActivationScale::Camera), 100700);
    const ActivationValue back = ActivationValue::Decode(100700, ActivationScale::Camera);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.length, 7);
    EXPECT_EQ(back.output, 0);

    EXPECT_EQ(EncodeActivation(ActOff, 5, 12, ActivationScale::Device), 2005012);
    EXPECT_EQ(EncodeActivation(ActOnOffPulse, 99, 999, ActivationScale::Device), 3099999);
    EXPECT_EQ(EncodeActivation(ActSimple, 42, 17, ActivationScale::Camera), 17); // simple ignores the length
    EXPECT_EQ(EncodeActivation(ActOffOnPulse, 999, 99, ActivationScale::Camera), 499999);

    EXPECT_FALSE(EncodeActivation(ActOn, 0, 100, ActivationScale::Camera)); // output beyond its two digits
    EXPECT_FALSE(EncodeActivation(ActOn, 0, 1000, ActivationScale::Device));
    EXPECT_FALSE(EncodeActivation(ActOn, 0, -1, ActivationScale::Device));
    EXPECT_FALSE(EncodeActivation(ActOn, 1000, 0, ActivationScale::Device));
    EXPECT_FALSE(EncodeActivation(ActOn, -1, 0, ActivationScale::Camera));
    EXPECT_FALSE(EncodeActivation(5, 0, 0, ActivationScale::Camera));
    // 2147 is the largest mode part a 32-bit value holds; 5 is still no mode.
    EXPECT_FALSE(EncodeActivation(2148, 0, 0, ActivationScale::Device));
}

TEST(ActivationValue, TextsAndTags)
{
    EXPECT_EQ(ActivationText(3, true, ActivationScale::Camera), QStringLiteral("03ON"));
    EXPECT_EQ(ActivationText(12, false, ActivationScale::Device), QStringLiteral("012OFF"));
    EXPECT_EQ(ActivationText(17, true, ActivationScale::Camera), QStringLiteral("17ON"));
    EXPECT_EQ(ActivationText(999, true, ActivationScale::Device), QStringLiteral("999ON"));
    EXPECT_EQ(ActivationText(-1, false, ActivationScale::Device), QStringLiteral("-001OFF"));
    EXPECT_EQ(SosActivationText(), QStringLiteral("SOS"));

    EXPECT_EQ(AdvancedActivationTag(100000, ActivationScale::Camera), QStringLiteral("ADV100000"));
    EXPECT_EQ(AdvancedActivationTag(3002012, ActivationScale::Device), QStringLiteral("ADV3002012"));
    EXPECT_EQ(AdvancedActivationTag(300500, ActivationScale::Device), QStringLiteral("ADV0300500"));
    EXPECT_EQ(ParseAdvancedActivationTag(QStringLiteral("ADV3002012"), ActivationScale::Device), 3002012);
    EXPECT_EQ(ParseAdvancedActivationTag(QStringLiteral("ADV300500"), ActivationScale::Camera), 300500);
    EXPECT_FALSE(ParseAdvancedActivationTag(QStringLiteral("012ON"), ActivationScale::Device));
    EXPECT_FALSE(ParseAdvancedActivationTag(QStringLiteral("ADVxyz"), ActivationScale::Device));
}

TEST(ActivationValue, StepsOfEachMode)
{
    struct Case {
        std::int32_t value;
        ActivationScale scale;
        const char* first;
        const char* second;
        int length;
    };
    const Case cases[] = {
        {300500, ActivationScale::Camera, "00ON", "00OFF", 5},
        {400312, ActivationScale::Camera, "12OFF", "12ON", 3},
        {2005012, ActivationScale::Device, "012OFF", "", 0}, // the length of a plain switch is not a delay
        {3002012, ActivationScale::Device, "012ON", "012OFF", 2},
        {100000, ActivationScale::Camera, "00ON", "", 0},
        {5000001, ActivationScale::Device, "", "", 0}, // unknown mode sends nothing
        {12, ActivationScale::Device, "", "", 0},      // simple: the host offers ON and OFF itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const ActivationSteps s = StepsOfAdvanced(ActivationValue::Decode(c.value, c.scale), c.scale);
        EXPECT_EQ(s.first, QString::fromLatin1(c.first));
        EXPECT_EQ(s.second, QString::fromLatin1(c.second));
        EXPECT_EQ(s.length, c.length);
    }
}

} // namespace
