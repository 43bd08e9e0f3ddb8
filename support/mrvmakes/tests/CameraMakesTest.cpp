// The makes table: one row per key, rows a registration adds live as long
// as it does, and the PTZ pad's mask by model generation.
#include "mrv/makes/CameraMakes.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace mrv::makes {
namespace {

TEST(CameraMakes, EveryKeyHasOneRowAndADriverEntryOfAMake)
{
    std::set<std::string_view> keys;
    for (const Make& m : All())
        EXPECT_TRUE(keys.insert(m.key).second) << std::string(m.key);
    for (const Make& m : All())
        EXPECT_TRUE(keys.count(m.driver)) << std::string(m.key) << " names driver " << std::string(m.driver);
}

TEST(CameraMakes, ARegisteredMakeIsFoundWhileItsRegistrationLives)
{
    Make test;
    test.key = "TESTMAKE";
    test.driver = "HIKVISION";
    test.camCtrl = 20;
    {
        Registration r(test);
        const auto found = Find("TESTMAKE");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->driver, "HIKVISION");
        EXPECT_EQ(found->camCtrl, 20);
        EXPECT_EQ(All().back().key, "TESTMAKE");
        EXPECT_THROW(Registration again(test), std::invalid_argument);
    }
    EXPECT_FALSE(Find("TESTMAKE"));
    Make axis = test;
    axis.key = "AXIS";
    EXPECT_THROW(Registration builtIn(axis), std::invalid_argument);
    EXPECT_FALSE(Find("axis")) << "keys are compared exactly";
}

TEST(CameraMakes, PtzMaskFollowsTheModelGeneration)
{
    const PtzMode panasonic = Find("PANASONIC")->ptzMode;
    EXPECT_EQ(panasonic.of(2), 74);
    EXPECT_EQ(panasonic.of(3), 90);
    EXPECT_EQ(panasonic.of(4), 90);
    const PtzMode axis = Find("AXIS")->ptzMode;
    EXPECT_EQ(axis.of(0), 127);
    EXPECT_EQ(axis.of(7), 127);
}

} // namespace
} // namespace mrv::makes
