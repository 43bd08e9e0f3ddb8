// Pieces of the request grammar every driver uses.
#include "TestSupport.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"

using namespace mrv::quillon;

TEST(UrlGrammar, HostsThatCannotRedirectARequest)
{
    for (const char* ok : {"", "10.0.0.7", "cam-7", "cam_7.site.example", "ABC123", "localhost", "[::1]", "host."})
        EXPECT_TRUE(url::isValidHost(ok)) << ok;
    for (const char* bad : {"10.0.0.7:81", "a/b", "a?b", "a#b", "user@host", "a b", "-cam", "cam-", "a..b", "[::1",
                            "[nothost]", "caf\xc3\xa9"})
        EXPECT_FALSE(url::isValidHost(QString::fromUtf8(bad))) << bad;
    EXPECT_THROW(url::checkedHost("a/b"), DriverError);
}

TEST(UrlGrammar, PrefixesAndVirtualCommands)
{
    EXPECT_EQ(url::credentialPrefix("", "pw"), "");
    EXPECT_EQ(url::credentialPrefix("u", ""), "u:@");
    EXPECT_EQ(url::credentialPrefix("\tu", "a b"), "%09u:a%20b@");
    EXPECT_EQ(url::relayQueryPrefix(false, "bad/host", 1, "x"), "");
    EXPECT_EQ(url::relayQueryPrefix(true, "relay", 901, "p=w"), "relay:901/query.cgi?pwd=p%3Dw&URL=http://");
    EXPECT_EQ(url::virtualCommand("http://10.0.0.7:80", "/gotopreset", {{"camera", "1"}, {"preset", "Door"}}),
              "http://10.0.0.7:80/gotopreset?camera=1&preset=Door");
    EXPECT_EQ(url::virtualCommand("http://10.0.0.7:80", "/getmodel", {}), "http://10.0.0.7:80/getmodel");
    EXPECT_EQ(url::portOr(0, url::kRtspPort), 554);
    EXPECT_EQ(url::portOr(8554, url::kRtspPort), 8554);
}
