// A service whose port is taken must fail its start (a non-zero exit the
// unit restarts), not run on deaf with exit code 0.
#include "QtTestLoop.h"
#include "database/SharedDatabase.h"

#include "mrv/platform/Registry.h"
#include "mrv/vzemb/ModuleSettings.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <mrv/test/TestPaths.h>

namespace {

TEST(BindFailure, TheModuleAndTheListenerExitNonZeroWhenTheirPortIsTaken)
{
    using mrv::vzemb::ModuleSettings;
    struct Case {
        const char* program;
        const char* portSetting;
        const char* bindSetting;
    };
    const Case cases[] = {
        {mrv::test::program("ebberston"), ModuleSettings::kPortSetting, ModuleSettings::kBindSetting},
        {mrv::test::program("zennor"), ModuleSettings::kInPortSetting, ModuleSettings::kInBindSetting},
    };
    mrv::testpeers::testApp();
    for (const auto& c : cases) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
        ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(home.filePath(QStringLiteral("vureda.ddd"))));
        mrv::platform::Registry registry;
        ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, c.portSetting, holder.serverPort()));
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, c.bindSetting, "127.0.0.1"));
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, "FILE",
                                         home.filePath(QStringLiteral("vureda.ddd")).toStdString()));
        QProcess service;
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QString::fromUtf8(c.program), {QStringLiteral("-debug")});
        ASSERT_TRUE(service.waitForStarted(60000)) << c.program;
        // Before the change the service ran on deaf and never ended here.
        if (!service.waitForFinished(120000)) {
            service.kill();
            service.waitForFinished();
            ADD_FAILURE() << c.program << " kept running without its port";
            continue;
        }
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_NE(service.exitCode(), 0) << c.program;
    }
}

} // namespace
