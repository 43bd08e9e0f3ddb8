// Pieces of the request grammar every driver uses.
#include "TestSupport.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"
#include "mrv/url/Url.h"

using namespace mrv::quillon;

TEST(UrlGrammar, HostsThatCannotRedirectARequest)
{
    // An empty host passes, so a valid host is not necessarily a present one. Digits alone pass
    // too, and a name may end in one dot.
    for (const char* ok : {"", "10.0.0.7", "cam-7", "cam_7.site.example", "ABC123", "localhost", "[::1]", "host.", "123456"})
        EXPECT_TRUE(url::isValidHost(ok)) << ok;
    // A dotted number must be a full four-part address with no final dot: "10.1" and "10.0.0.7."
    // both fail, though "host." passes.
    for (const char* bad : {"10.0.0.7:81", "a/b", "a?b", "a#b", "user@host", "a b", "-cam", "cam-", "a..b", "[::1",
                            "[nothost]", "caf\xc3\xa9", "192.0.2.", "10.0.0.7.", "10.1"})
        EXPECT_FALSE(url::isValidHost(QString::fromUtf8(bad))) << bad;
    EXPECT_THROW(url::checkedHost("a/b"), DriverError);
}

TEST(UrlGrammar, PrefixesAndVirtualCommands)
{
    // Without a user the password is dropped as well; with a user the colon stays even when the
    // password is empty.
    EXPECT_EQ(url::credentialPrefix("", "pw"), "");
    EXPECT_EQ(url::credentialPrefix("u", ""), "u:@");
    EXPECT_EQ(url::credentialPrefix("\tu", "a b"), "%09u:a%20b@");
    // With the relay off the host is not checked: "bad/host" gives an empty prefix and no
    // exception.
    EXPECT_EQ(url::relayQueryPrefix(false, "bad/host", 1, "x"), "");
    EXPECT_EQ(url::relayQueryPrefix(true, "relay", 901, "p=w"), "relay:901/query.cgi?pwd=p%3Dw&URL=http://");
    EXPECT_EQ(url::virtualCommand("http://10.0.0.7:80", "/gotopreset", {{"camera", "1"}, {"preset", "Door"}}),
              "http://10.0.0.7:80/gotopreset?camera=1&preset=Door");
    EXPECT_EQ(url::virtualCommand("http://10.0.0.7:80", "/getmodel", {}), "http://10.0.0.7:80/getmodel");
    // Port 0 means not set and selects the default.
    EXPECT_EQ(url::portOr(0, url::kRtspPort), 554);
    EXPECT_EQ(url::portOr(8554, url::kRtspPort), 8554);
}

// Every caller text goes in encoded and comes out of the reader as it was
// given: it can neither add a parameter nor change the address.
TEST(UrlGrammar, CallerTextsRoundTrip)
{
    // The empty text must come back as an empty value, not as a missing parameter.
    const QString texts[] = {"Door", "a b", "x&do=reset", "p=w", "50%", "a+b", "#1", "../x?y", "caf\u00e9", ""};
    for (const QString& text : texts) {
        // "camera" follows the text on purpose: an unencoded "#1" would cut it off.
        const QString cmd = url::virtualCommand("http://u%40x:p@10.0.0.7:80", "/setpreset",
                                                {{"name", text}, {"camera", "1"}});
        mrv::url::Parts parts;
        ASSERT_TRUE(mrv::url::split(cmd.toStdString(), parts)) << cmd.toStdString();
        EXPECT_EQ(parts.host, "10.0.0.7");
        EXPECT_EQ(parts.user, "u@x");
        const std::string_view query = mrv::url::queryOf(parts.path);
        EXPECT_EQ(mrv::url::param(query, "name"), text.toStdString()) << cmd.toStdString();
        EXPECT_EQ(mrv::url::param(query, "camera"), "1") << cmd.toStdString();
        // Unencoded, "x&do=reset" would show up here as a parameter of its own.
        EXPECT_EQ(mrv::url::param(query, "do"), std::nullopt) << cmd.toStdString();
    }
    const QString prefix = url::credentialPrefix("us@er:1", "p@ss/w:rd#");
    mrv::url::Parts parts;
    ASSERT_TRUE(mrv::url::split(("http://" + prefix + "cam:81/x").toStdString(), parts));
    EXPECT_EQ(parts.user, "us@er:1");
    EXPECT_EQ(parts.password, "p@ss/w:rd#");
    EXPECT_EQ(parts.host, "cam");
    EXPECT_EQ(parts.port, 81);
}
