// URL splitting, query parameters and Base64 shared by every handler.
#include "Falloway/CBase64Codec.h"
#include "Falloway/UrlParts.h"

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

struct SplitCase {
    std::string url;
    bool ok;
    std::string host, user, password, path;
    uint16_t port;
};

TEST(UrlParts, SplitsCameraUrls)
{
    const SplitCase cases[] = {
        {"http://10.0.0.5/axis-cgi/jpg/image.cgi?resolution=CIF", true, "10.0.0.5", "", "", "/axis-cgi/jpg/image.cgi?resolution=CIF", 80},
        {"http://root:pass@cam.local:8080/getmodel", true, "cam.local", "root", "pass", "/getmodel", 8080},
        {"http://admin:@cam:81/x", true, "cam", "admin", "", "/x", 81},
        {"https://cam/x", true, "cam", "", "", "/x", 443},
        {"http://cam", true, "cam", "", "", "/", 80},
        // Percent-encoded credentials, as the driver library writes them.
        {"http://us%40er:p%40ss%2Fw%3Ard@cam/x", true, "cam", "us@er", "p@ss/w:rd", "/x", 80},
        // A raw '/' in the password: the fallback takes it up to the first '@'.
        {"http://admin:pa/ss@cam:8000/ISAPI/x", true, "cam", "admin", "pa/ss", "/ISAPI/x", 8000},
        {"http://[::1]:8080/x", true, "[::1]", "", "", "/x", 8080},
        {"cam/x", false, "", "", "", "", 0},
        {"http://cam:99999/x", false, "", "", "", "", 0},
        {"http://cam:abc/x", false, "", "", "", "", 0},
        {"http:///x", false, "", "", "", "", 0},
    };
    for (const auto& c : cases) {
        UrlParts parts;
        ASSERT_EQ(splitUrl(c.url, parts), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.user, c.user) << c.url;
        EXPECT_EQ(parts.password, c.password) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
    }
}

TEST(UrlParts, LengthLimits)
{
    UrlParts parts;
    const std::string url = "http://" + std::string(1017, 'h') + "/" + std::string(1022, 'a');
    ASSERT_EQ(url.size(), 2047u);
    EXPECT_TRUE(splitUrl(url, parts));
    EXPECT_FALSE(splitUrl("http://" + std::string(1018, 'h') + "/" + std::string(1022, 'a'), parts));
    EXPECT_TRUE(splitUrl("http://" + std::string(255, 'u') + ":" + std::string(255, 'p') + "@cam/", parts));
    EXPECT_FALSE(splitUrl("http://" + std::string(256, 'u') + ":p@cam/", parts));
    EXPECT_FALSE(splitUrl("http://u:" + std::string(256, 'p') + "@cam/", parts));
}

TEST(UrlParts, QueryParameters)
{
    struct Case {
        std::string text, name, value;
    } cases[] = {
        {"/gotopreset?camera=1&id=7", "id", "7"},
        {"/gotopreset?camera=1&ID=7", "id", "7"},
        {"/gotopreset?id=1&id=2", "id", "1"},
        {"/gotopreset?id=&x=1", "id", ""},
        {"/gotopreset?camera=1", "id", ""},
        {"/gotopreset", "id", ""},
        {"/x?name=" + std::string(31, 'v'), "name", std::string(31, 'v')},
        {"/x?name=" + std::string(32, 'v'), "name", ""},
        {"/x?" + std::string(32, 'k') + "=1&id=3", "id", ""},
        {"/x?id=5&y=1", "ID", "5"},
        // Values come decoded: what the driver encoded is what the handler reads.
        {"/setpreset?name=Door%20%26%201&token=2", "name", "Door & 1"},
        {"/setpreset?name=a%26token%3D9&token=2", "token", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(queryParam(c.text, c.name), c.value) << c.text;
    const std::pair<std::string, std::optional<int>> numbers[] = {
        {"12ab", 12}, {"-3", -3}, {"ab", 0}, {"", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        // A wrapped id would name another preset or channel.
        {"4294967297", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, number] : numbers)
        EXPECT_EQ(leadingInt(text), number) << text;
}

TEST(Base64, StandardAlphabetAndPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"\xfb\xff\xfe", "+//+"}, {"line\nfeed", "bGluZQpmZWVk"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CBase64Codec::encode(in), out);
        std::string back;
        ASSERT_TRUE(CBase64Codec::decode(out, back));
        EXPECT_EQ(back, in);
    }
    std::string bytes;
    EXPECT_FALSE(CBase64Codec::decode("Zg=", bytes));
    EXPECT_FALSE(CBase64Codec::decode("Z=g=", bytes));

    CBase64Codec codec;
    codec.setInput("foob");
    codec.encode();
    char small[16];
    EXPECT_EQ(codec.copyOutput(small, 7), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(codec.copyOutput(small, 8), 8);
}

} // namespace
} // namespace mrv::falloway
