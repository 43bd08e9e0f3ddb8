// mrvtool camquery against the scripted camera.
#include "RelayPeer.h"
#include "TestPeer.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

namespace mrv::falloway {
namespace {

using ToolRun = mrv::test::ProgramRun;

// The camera's password, given as "-", is the line of standard input.
ToolRun mrvtool(const QStringList& args)
{
    std::vector<std::string> argv{mrv::test::program("mrvtool"), "camquery"};
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    return mrv::test::runProgram(argv, 20000, "s3cret\n");
}

TEST(MrvtoolCamquery, RunsOneRequest)
{
    test::ensureApp();
    test::Peer peer;
    ASSERT_GT(peer.port(), 0);
    peer.auth("digest", "admin", "s3cret");
    peer.route("/ISAPI/System/deviceInfo", 200, "<DeviceInfo><model>DS-7</model></DeviceInfo>");
    peer.route("/PTZCtrl/channels/1/continuous", 200, "<ResponseStatus><statusString>OK</statusString></ResponseStatus>");
    const QString port = QString::number(peer.port());
    const QStringList camera = {"--ip", "127.0.0.1", "--port", port, "--user", "admin", "--password", "-"};

    ToolRun r = mrvtool(QStringList{"--brand", "hikvision"} + camera + QStringList{"/ISAPI/getmodel"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "code=0 info=0\nDS-7\n");

    r = mrvtool(QStringList{"--brand", "15"} + camera + QStringList{"--timeout", "2000", "/continuousptz?pan=10"});
    EXPECT_EQ(r.out, "code=0 info=0\nOK\n");
    EXPECT_NE(peer.takeLog().last().toObject()["body"].toString().indexOf("<pan>10</pan>"), -1);

    test::RelayPeer relay;
    r = mrvtool(QStringList{"--brand", "hikvision", "--relay", QString::fromStdString(relay.address())} + camera
                + QStringList{"/ISAPI/getmodel"});
    EXPECT_EQ(r.out, "code=0 info=0\nDS-7\n");
    EXPECT_EQ(relay.received().size(), 1u);

    r = mrvtool(QStringList{"--brand", "axis"} + camera + QStringList{"/missing.cgi"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "code=-1 info=404\n");

    r = mrvtool({"--brand", "nosuch", "--ip", "127.0.0.1", "/x"});
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.err.find("unknown brand"), std::string::npos);
    r = mrvtool({"--brand", "axis", "/x"});
    EXPECT_NE(r.exit, 0);
}

TEST(MrvtoolCamquery, PelcoCommandsPrintTheCameraAnswer)
{
    test::ensureApp();
    test::Peer peer;
    ASSERT_GT(peer.port(), 0);
    const QStringList camera = {"--brand", "pelco", "--ip", "127.0.0.1", "--port", QString::number(peer.port())};
    ToolRun r = mrvtool(camera + QStringList{"/GetModelName"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "code=0 info=0\nSpectra IV\n");
    r = mrvtool(camera + QStringList{"/GetPosition2"});
    EXPECT_EQ(r.out, "code=0 info=0\npan=1200\ntilt=-300\nzoom=4\n");
}

} // namespace
} // namespace mrv::falloway
