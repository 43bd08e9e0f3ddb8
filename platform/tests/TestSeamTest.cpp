#include "mrv/platform/TestSeam.h"

#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace platform = mrv::platform;

namespace {

constexpr const char* kSeam = "MORVANE_TEST_SEAM_PROBE";

TEST(TestSeam, RefusedOnlyToTheSuitesUserStartedByAUnit)
{
    constexpr uid_t kSuite = 990;
    struct Case {
        uid_t user;
        std::optional<uid_t> suite;
        bool fromUnit;
        bool allowed;
    } cases[] = {
        {kSuite, kSuite, true, false},       // an installed service
        {kSuite, kSuite, false, true},       // the test site: the suite's user, no unit
        {1000, kSuite, true, true},          // another user's unit (a test run by a unit)
        {0, kSuite, true, true},             // root's unit
        {kSuite, std::nullopt, true, true},  // no suite user on this system
        {1000, kSuite, false, true},         // a test run from a shell
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::testSeamsAllowed(c.user, c.suite, c.fromUnit), c.allowed)
            << "user " << c.user << " unit " << c.fromUnit;
}

// The seam as a process of this user reads it, with INVOCATION_ID set or not.
TEST(TestSeam, ValueAsTheEnvironmentHoldsItOutsideTheSuitesUnits)
{
    if (platform::suiteUser() == ::geteuid())
        GTEST_SKIP() << "runs as the suite's user";
    for (const bool fromUnit : {false, true}) {
        if (fromUnit)
            ::setenv("INVOCATION_ID", "5c0ffee5c0ffee5c0ffee5c0ffee5c0f", 1);
        else
            ::unsetenv("INVOCATION_ID");
        ::unsetenv(kSeam);
        EXPECT_FALSE(platform::testSeam(kSeam)) << fromUnit;
        ::setenv(kSeam, "", 1);
        EXPECT_EQ(platform::testSeam(kSeam), std::optional<std::string>("")) << "set but empty is set";
        ::setenv(kSeam, "a|b", 1);
        EXPECT_EQ(platform::testSeam(kSeam), std::optional<std::string>("a|b")) << fromUnit;
    }
    ::unsetenv(kSeam);
    ::unsetenv("INVOCATION_ID");
}

// A forked child that becomes the suite's user: refused with INVOCATION_ID,
// obeyed without (as the test site runs the services).
TEST(TestSeam, TheSuitesUserFromAUnitGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become the suite's user";
    ASSERT_TRUE(platform::ensureSuiteUser());
    const auto uid = platform::suiteUser();
    const auto gid = platform::suiteGroup();
    ASSERT_TRUE(uid && gid);
    for (const bool fromUnit : {false, true}) {
        platform::test::ChildProcess child([&](platform::test::ChildProcess&) {
            if (!platform::test::becomeUser(*uid, *gid))
                return 2;
            if (fromUnit)
                ::setenv("INVOCATION_ID", "5c0ffee5c0ffee5c0ffee5c0ffee5c0f", 1);
            else
                ::unsetenv("INVOCATION_ID");
            ::setenv(kSeam, "value", 1);
            const auto seen = platform::testSeam(kSeam);
            return !seen ? 0 : *seen == "value" ? 1 : 3;
        });
        EXPECT_EQ(child.wait(std::chrono::seconds(60)), fromUnit ? 0 : 1) << "from a unit: " << fromUnit;
    }
}

} // namespace
