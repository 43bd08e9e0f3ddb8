// A service whose port is taken, or whose I/O block another user made
// first, must fail its start (a non-zero exit the unit restarts), not run on
// deaf with exit code 0.
#include "QtTestLoop.h"
#include "database/SharedDatabase.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/SharedMemory.h"
#include "mrv/vzemb/ModuleSettings.h"
#include "mrv/vzemb/SharedBlock.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <mrv/test/TestPaths.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(BindFailure, TheModuleAndTheListenerExitNonZeroWhenTheirPortIsTaken)
{
    using mrv::vzemb::ModuleSettings;
    struct Case {
        const char* program;
        const char* portSetting;
        const char* bindSetting;
    };
    // Each program reads its own pair of settings, so the taken port must be written under the
    // name that program looks at.
    const Case cases[] = {
        {mrv::test::program("ebberston"), ModuleSettings::kPortSetting, ModuleSettings::kBindSetting},
        {mrv::test::program("zennor"), ModuleSettings::kInPortSetting, ModuleSettings::kInBindSetting},
    };
    mrv::testpeers::testApp();
    for (const auto& c : cases) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // Listening on port 0 lets the system pick a free port. The holder lives to the end of the
        // pass, so the port stays taken for as long as the service tries to start.
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
        ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(home.filePath(QStringLiteral("vureda.ddd"))));
        mrv::platform::Registry registry;
        ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, c.portSetting, holder.serverPort()));
        // The holder has the port on the loopback address only, so the service is sent to that
        // same address, where the two must collide.
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, c.bindSetting, "127.0.0.1"));
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, "FILE",
                                         home.filePath(QStringLiteral("vureda.ddd")).toStdString()));
        QProcess service;
        // This test does not read what the service says, so its error output goes straight to the
        // test's own. The test below reads it and therefore keeps the default channel.
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QString::fromUtf8(c.program), {QStringLiteral("-debug")});
        ASSERT_TRUE(service.waitForStarted(60000)) << c.program;
        // Before the change the service ran on deaf and never ended here.
        if (!service.waitForFinished(120000)) {
            // The process must be gone before its QProcess and its home directory are destroyed. A
            // killed process has no exit code worth judging, so the pass ends here and the next
            // program still gets its turn.
            service.kill();
            service.waitForFinished();
            ADD_FAILURE() << c.program << " kept running without its port";
            continue;
        }
        // An exit code means something only after a normal exit, and a crash must not pass for an
        // orderly refusal to start.
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_NE(service.exitCode(), 0) << c.program;
    }
}

// The installation's I/O block made first by a user outside the suite's
// group (nobody, 65534), as after a boot before the services: the module
// and the listener end and say why, naming the block's owner. Before, both
// ran on without the block and said nothing.
TEST(BindFailure, TheModuleAndTheListenerEndSayingWhyWhenAnotherUserMadeTheBlockFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the block as another user needs root";
    using mrv::vzemb::ModuleSettings;
    using mrv::vzemb::SharedBlock;
    mrv::testpeers::testApp();
    for (const char* program : {mrv::test::program("ebberston"), mrv::test::program("zennor")}) {
        SCOPED_TRACE(program);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(home.filePath(QStringLiteral("vureda.ddd"))));
        mrv::platform::Registry registry;
        // Where it would listen: a port nothing holds.
        QTcpServer probe;
        // The port number has to be read before close(), as a server that no longer listens
        // reports port 0. With a free port in the settings, the block is what stands in the way of
        // the start.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // Both programs' settings are written in each pass, so the loop need not know which pair
        // the current program reads.
        for (const char* setting : {ModuleSettings::kPortSetting, ModuleSettings::kInPortSetting})
            ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, setting, port));
        for (const char* setting : {ModuleSettings::kBindSetting, ModuleSettings::kInBindSetting})
            ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, setting, "127.0.0.1"));
        ASSERT_TRUE(registry.writeString(mrv::platform::kSuiteKey, "FILE",
                                         home.filePath(QStringLiteral("vureda.ddd")).toStdString()));
        // A child process makes the block because giving up root cannot be undone: the test itself
        // must stay root to go on. The named block outlives the child that made it.
        const pid_t squatter = ::fork();
        if (squatter == 0) {
            // The group goes first, since after setuid() the process no longer has the right to
            // change it. Exit code 2 means the user could not be changed, 1 that the block could
            // not be made. _exit() skips the destructors and exit handlers copied from the parent,
            // which would otherwise remove the parent's temporary directory.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(mrv::platform::SharedMemory::create(SharedBlock::kBlockName, SharedBlock::kSectionSize) ? 0 : 1);
        }
        int status = -1;
        // The service may start only once the block is there, so the child's end is awaited and
        // its exit code checked first.
        ASSERT_EQ(::waitpid(squatter, &status, 0), squatter);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the block could not be made as nobody";
        QProcess service;
        service.start(QString::fromUtf8(program), {QStringLiteral("-debug")});
        ASSERT_TRUE(service.waitForStarted(60000));
        if (!service.waitForFinished(120000)) {
            service.kill();
            service.waitForFinished();
            ADD_FAILURE() << "it kept running without the block";
        } else {
            EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
            EXPECT_NE(service.exitCode(), 0);
            const QString said = QString::fromLocal8Bit(service.readAllStandardError());
            // Failing is not enough: the message must name both the block and the user id that
            // owns it.
            EXPECT_TRUE(said.contains(QStringLiteral("I/O block")) && said.contains(QStringLiteral("65534")))
                << said.toStdString();
        }
        // Names in shared memory outlast the processes that used them, so without this the next
        // program and later tests would meet the block and events of this pass.
        mrv::platform::SharedMemory::unlink(SharedBlock::kBlockName);
        for (const char* event : {SharedBlock::kInputEventName, SharedBlock::kOutputEventName})
            mrv::platform::NamedEvent::unlink(event);
    }
}

} // namespace
