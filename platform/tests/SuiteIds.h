#pragma once
// Tests that act as the services and the operators of a site, from children
// run as root: the suite's user and group, made where the machine lacks them.
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace mrv::platform::test {

class SuiteUsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as other users";
        std::string error;
        ASSERT_TRUE(ensureSuiteUser(&error)) << error;
        const auto user = suiteUser();
        const auto group = suiteGroup();
        ASSERT_TRUE(user && group) << "the suite's user or group is missing after it was made";
        service = *user;
        suite = *group;
    }

    uid_t service = 0; // what the services run as
    gid_t suite = 0;   // the group every operator joins
};

} // namespace mrv::platform::test
