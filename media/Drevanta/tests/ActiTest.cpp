// The ACTi TCP client against an encoder peer: the login block, the raw
// H.264 stream and the encoder hanging up.
#include "mrv/drevanta/ACTI_TCP.h"

#include "../../testpeers/ActiPeer.h"
#include "Collector.h"

#include <gtest/gtest.h>

using namespace mrv::drevanta;

TEST(ActiTcp, LoginBlock)
{
    const auto block = ACTI_TCP::LoginBlock(std::string(70, 'u'), "secret", 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 60), std::string(59, 'u') + '\0');
    EXPECT_EQ(block[60], 1);
    EXPECT_EQ(block[61] | block[62] | block[63], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + 64), "secret");
    EXPECT_EQ(block[127], 0);
}

TEST(ActiTcp, LogsInAndPassesTheStreamOn)
{
    mrv::testpeers::ActiPeer encoder;
    ASSERT_FALSE(mrv::testpeers::rawH264().empty());
    Collector col;
    ClientPtr c(CreateDrevanta(kBrandActi, kTransportHttp));
    ASSERT_NE(dynamic_cast<ACTI_TCP*>(c.get()), nullptr);
    col.attach(c.get());
    const std::string url = "http://127.0.0.1:" + std::to_string(encoder.port()) + "/?vfmt=h264&camera=2";
    ASSERT_EQ(c->Connect(url.c_str(), nullptr, "admin", "123456", kFlagVideo, 5000), 1);
    const std::string login = encoder.login();
    ASSERT_EQ(login.size(), 128u);
    EXPECT_EQ(login.substr(0, 6), std::string("admin\0", 6));
    EXPECT_EQ(login[60], 1); // camera 2 is index 1
    EXPECT_EQ(login.substr(64, 7), std::string("123456\0", 7));
    _Drevantamproperties p{};
    c->GetProperties(&p);
    EXPECT_EQ(p.vcodec, 31);
    EXPECT_EQ(p.streamkind, 21);
    EXPECT_EQ(c->Start(), 1);
    // The encoder sends its clip and hangs up: everything arrived, then 20.
    ASSERT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
    std::string received;
    {
        std::lock_guard<std::mutex> g(col.m);
        for (const auto& block : col.video)
            received += block;
        EXPECT_TRUE(col.videoSecondArgNull[0]);
    }
    EXPECT_EQ(received, mrv::testpeers::rawH264());
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
}

TEST(ActiTcp, RefusedLoginAndDefaults)
{
    mrv::testpeers::ActiPeer encoder(false);
    ClientPtr c(CreateDrevanta(kBrandActi, kTransportHttp));
    const std::string url = "http://127.0.0.1:" + std::to_string(encoder.port()) + "/?vfmt=MPEG4";
    EXPECT_EQ(c->Connect(url.c_str(), nullptr, "admin", "x", kFlagVideo, 5000), 0);
    EXPECT_EQ(encoder.login()[60], 0); // no camera: index 0
}
