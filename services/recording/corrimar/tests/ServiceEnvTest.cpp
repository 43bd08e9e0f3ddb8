#include "ServiceEnv.h"

#include <gtest/gtest.h>

using mrv::corrimar::ServiceEnv;

TEST(ServiceEnv, BlankFailureTextWritesNothingAndDebugLinesNeedDebugMode) {
    int lines = 0;
    ServiceEnv env;
    env.writeLog = [&](std::int32_t, const QString&, std::uint8_t, const QString&) { ++lines; };
    env.logError(QStringLiteral("   "));
    env.debug(QStringLiteral("x"));
    EXPECT_EQ(lines, 0);
    env.debugMode = true;
    env.debug(QStringLiteral("x"));
    env.logError(QStringLiteral("Main 5 oops"));
    EXPECT_EQ(lines, 2);
}
