// The wire forms of the alarm actions and their parameter blocks.
#include "Actions.h"
#include "EbberstonFixture.h"

#include "channel/modCodec.h"

#include <sys/stat.h>

using namespace mrv::ebberston;

namespace {

std::uint32_t le(const std::string& b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

TEST(AlarmActions, DeviceAlarmMessages)
{
    const RecInPCParams rec = RecInPCParamsOf("PC=127.0.0.1$REFID=00:1a:2B:03:04:05$CAMNUM=258$TIME=30$FR=5$");
    const std::string r = RecordMessage(rec);
    ASSERT_EQ(r.size(), 23u);
    EXPECT_EQ(r.substr(0, 6), std::string("\x00\x1a\x2b\x03\x04\x05", 6));
    EXPECT_EQ(le(r, 8, 3), 11u);
    EXPECT_EQ(static_cast<unsigned char>(r[11]), 2) << "low byte of the camera";
    EXPECT_EQ(le(r, 13, 4), 6u);
    EXPECT_EQ(le(r, 17, 4), 30u);
    EXPECT_EQ(r[21], 5);
    EXPECT_EQ(DeviceIdBytes("00-1a-2B-03-04-05"), r.substr(0, 6)) << "dashes read as colons";

    const PopUpParams pop = PopUpParamsOf("CLNT=h$PORT=9034$SEN=19$DESC=twenty characters ok$SND=1$REFID=$CAMNUM=1$");
    const std::string p = PopUpMessage(pop);
    ASSERT_EQ(pop.description.size(), 20u);
    ASSERT_EQ(p.size(), 42u);
    EXPECT_EQ(le(p, 6, 2), 3u) << "only the low 4 bits of the sensor";
    EXPECT_EQ(le(p, 8, 3), 30u);
    EXPECT_EQ(p[12], 1);
    EXPECT_EQ(le(p, 13, 4), 25u);
    EXPECT_EQ(le(p, 18, 4), 20u);
    EXPECT_EQ(p.substr(22), "twenty characters ok");
    EXPECT_EQ(p.substr(0, 6), std::string(6, '\0')) << "no REFID: six zero bytes";
}

TEST(AlarmActions, SmsRequestAndCameraRequests)
{
    const SmsParams call = SmsParamsOf("REMOTEIP=h$REMOTEPORT=558$TLFNO=600123456$SMS=$");
    const std::string plain = SmsRequest(call);
    ASSERT_EQ(plain.size(), 25u);
    EXPECT_EQ(le(plain, 0, 4), 2u) << "an empty message is a call";
    const QByteArray wire = mrv::brennix::modCodec::Encode(QByteArray(plain.data(), static_cast<qsizetype>(plain.size())));
    EXPECT_EQ(wire.size(), 27);
    EXPECT_EQ(mrv::brennix::modCodec::Decode(wire).toStdString(), plain);
    EXPECT_EQ(le(SmsRequest(SmsParamsOf("TLFNO=1$SMS=hi$")), 0, 4), 1u);

    EXPECT_EQ(CamRequestUrl(CamRequestParamsOf("IP=10.0.0.5$PORT=80$USR=$PWD=x$URL=/a?b=1$BRAND=AXIS$")),
              "http://10.0.0.5:80/a?b=1");
    EXPECT_EQ(CamRequestUrl(CamRequestParamsOf("IP=h$PORT=81$USR=u$PWD=p$URL=/x$")), "http://u:p@h:81/x");
    EXPECT_EQ(CamRequestParamsOf("BRAND=MORVANE$").brand, 2);
    EXPECT_EQ(CamRequestParamsOf("BRAND=axis$").brand, 0) << "brands compare exactly";
    EXPECT_EQ(ForceAlarmParamsOf("DEV=1$SEN=3$URL=/ignored$").path, "/cgi-bin/tools/forcealarm.cgi?sensor=3");
    EXPECT_EQ(ForceAlarmParamsOf("DEV=0$SEN=3$").path, "/cgi-bin/recordings/forcealarm.cgi?sensor=3");

    EXPECT_EQ(OutputParamsOf("DISP=3$ON=2$TM=5s$").seconds, 5);
    EXPECT_EQ(OutputParamsOf("DISP=3$ON=2$TM=5$").seconds, 0) << "the unit letter goes, whatever it is";
}

TEST(AlarmActions, ProgramsRunOnlyFromTheScriptsFolderWithArguments)
{
    char pattern[] = "/tmp/mrv-scripts-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(pattern);
    std::filesystem::create_directories(home / "scripts");
    const auto script = home / "scripts" / "note args.sh";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/../out.txt\"\n";
    ::chmod(script.c_str(), 0755);
    std::ofstream(home / "outside.sh") << "#!/bin/sh\ntouch " << (home / "ran").string() << "\n";
    ::chmod((home / "outside.sh").c_str(), 0755);
    // In the folder, but writable by others: whoever wrote it is not trusted.
    std::filesystem::copy_file(home / "outside.sh", home / "scripts" / "planted.sh");
    ::chmod((home / "scripts" / "planted.sh").c_str(), 0777);

    mrv::vzemb::SharedBlock ipc;
    ModuleContext ctx{ipc, home, {}, {}};
    auto run = [&](const std::string& params) {
        auto w = MakeAction(ctx, 10, params);
        w->Start();
        w->Wait();
        return w->result();
    };
    EXPECT_EQ(run("SCRIPT=note args.sh$CLPARS=one \"two words\" ;touch x|y$"), 0);
    ASSERT_TRUE(ebbtest::waitFor([&] {
        std::ifstream in(home / "out.txt");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        return all.find("[x|y]") != std::string::npos;
    }));
    std::ifstream in(home / "out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(out, "[one]\n[two words]\n[;touch]\n[x|y]\n") << "arguments reach the program as they are, no shell";

    for (const std::string& escape : {std::string("SCRIPT=../outside.sh$"), "SCRIPT=" + (home / "outside.sh").string() + "$",
                                      "SCRIPT=/bin/touch$CLPARS=" + (home / "ran").string() + "$",
                                      std::string("SCRIPT=planted.sh$")})
        EXPECT_EQ(run(escape), -1) << escape;
    EXPECT_FALSE(std::filesystem::exists(home / "ran"));
    std::filesystem::remove_all(home);
}
