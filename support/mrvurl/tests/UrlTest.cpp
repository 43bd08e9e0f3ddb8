// The URL toolkit: one table per job, the cases where the old copies
// disagreed among them.
#include "mrv/url/Url.h"

#include <gtest/gtest.h>

namespace mrv::url {
namespace {

TEST(Url, EncodeAndDecode)
{
    struct Case {
        std::string text, encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"p@ss:w/rd?#[]", "p%40ss%3Aw%2Frd%3F%23%5B%5D"},
        {"&do=reset", "%26do%3Dreset"},
        {"a+b%", "a%2Bb%25"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {std::string("\0\r\n", 3), "%00%0D%0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.text), c.encoded) << c.text;
        EXPECT_EQ(decode(c.encoded), c.text) << c.encoded;
    }
    struct Loose {
        const char *in, *out;
    };
    const Loose loose[] = {
        {"%4a%4A", "JJ"},      // either case of hex digit
        {"a+b", "a+b"},        // '+' is no blank
        {"100%", "100%"},      // a stray '%' stays
        {"%4", "%4"},          // cut short
        {"%zz%2", "%zz%2"},    // no hex digits
        {"%%41", "%A"},        // the first '%' stays, the second decodes
        {"%2541", "%41"},      // decoded once only
    };
    for (const auto& c : loose)
        EXPECT_EQ(decode(c.in), c.out) << c.in;
}

TEST(Url, Split)
{
    struct Case {
        const char* url;
        bool ok;
        const char *scheme, *user, *password, *host;
        int port;
        const char* path;
        bool info;
    };
    const Case cases[] = {
        {"http://10.0.0.5/axis-cgi/jpg/image.cgi?resolution=CIF", true, "http", "", "", "10.0.0.5", 0,
         "/axis-cgi/jpg/image.cgi?resolution=CIF", false},
        {"rtsp://root:pass@cam.local:8554/live", true, "rtsp", "root", "pass", "cam.local", 8554, "/live", true},
        {"http://admin:@cam:81/x", true, "http", "admin", "", "cam", 81, "/x", true},
        {"http://admin@cam/x", true, "http", "admin", "", "cam", 0, "/x", true},
        {"http://@cam/x", true, "http", "", "", "cam", 0, "/x", true},
        {"http://cam", true, "http", "", "", "cam", 0, "", false},
        {"http://cam?a=1#f", true, "http", "", "", "cam", 0, "?a=1#f", false},
        // '@' and ':' in user and password, encoded as the drivers write them.
        {"http://us%40er%3A1:p%40ss%2Fw%3Ard@cam/x", true, "http", "us@er:1", "p@ss/w:rd", "cam", 0, "/x", true},
        // A raw '@' in the password: the last '@' of the authority ends it.
        {"http://admin:p@ss@cam/x", true, "http", "admin", "p@ss", "cam", 0, "/x", true},
        // A raw '/' in the password: it runs to the first '@' after the colon.
        {"http://admin:pa/ss@cam:8000/ISAPI/x", true, "http", "admin", "pa/ss", "cam", 8000, "/ISAPI/x", true},
        // '@' in the query is no user information.
        {"http://cam/a?mail=x@y", true, "http", "", "", "cam", 0, "/a?mail=x@y", false},
        {"http://[::1]:8080/x", true, "http", "", "", "[::1]", 8080, "/x", false},
        {"rtsp://u:p@[fe80::1]/x", true, "rtsp", "u", "p", "[fe80::1]", 0, "/x", true},
        {"http://[::1/x", false, "", "", "", "", 0, "", false},
        {"http://[::1]x/", false, "", "", "", "", 0, "", false},
        {"cam/x", false, "", "", "", "", 0, "", false},
        {"://cam/x", false, "", "", "", "", 0, "", false},
        {"ht tp://cam/x", false, "", "", "", "", 0, "", false},
        {"http://cam:99999/x", false, "", "", "", "", 0, "", false},
        {"http://cam:0/x", false, "", "", "", "", 0, "", false},
        {"http://cam:/x", false, "", "", "", "", 0, "", false},
        {"http://cam:abc/x", false, "", "", "", "", 0, "", false},
        {"http:///x", false, "", "", "", "", 0, "", false},
        {"http://u:p@/x", false, "", "", "", "", 0, "", false},
    };
    for (const auto& c : cases) {
        Parts p;
        ASSERT_EQ(split(c.url, p), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.scheme, c.scheme) << c.url;
        EXPECT_EQ(p.user, c.user) << c.url;
        EXPECT_EQ(p.password, c.password) << c.url;
        EXPECT_EQ(p.hasUserInfo, c.info) << c.url;
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
        EXPECT_EQ(p.path, c.path) << c.url;
    }
    EXPECT_EQ(defaultPort("HTTPS"), 443);
    EXPECT_EQ(defaultPort("rtsp"), 554);
    EXPECT_EQ(defaultPort("rhttp"), 80);
}

TEST(Url, QueryParameters)
{
    struct Case {
        const char *url, *name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"/onvifvideo?camera=1&profile=2", "profile", "2"},
        {"/x?Camera=1", "CAMERA", "1"},
        {"/x?cameras=1&camera=2", "camera", "2"},    // names match over their whole length
        {"/x?camera=1", "cameras", std::nullopt},
        {"/x?a=&b=2", "a", ""},
        {"/x?a&b=2", "a", std::nullopt},              // an item without '=' has no value
        {"/x?&&b=2", "b", "2"},                       // empty items are passed over
        {"/x", "a", std::nullopt},
        {"/x?a=1#b=2", "b", std::nullopt},            // the fragment is no query
        {"/x?a=1=2", "a", "1=2"},
        // Values are decoded: an encoded '&' or '=' stays inside its value.
        {"/buffer?name=a%26do%3Dreset&do=start", "name", "a&do=reset"},
        {"/buffer?name=a%26do%3Dreset&do=start", "do", "start"},
        {"/x?w=a+b%20c", "w", "a+b c"},
        {"http://relay:901/query.cgi?pwd=p%3Dw&URL=http://cam/x?y=1", "URL", "http://cam/x?y=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(param(queryOf(c.url), c.name), c.value) << c.url << " " << c.name;
    EXPECT_EQ(rawParam("INC_EXT=%04d.jpg&a=%41", "inc_ext"), "%04d.jpg");
    // A reader with a fixed name buffer stops at a name that does not fit.
    EXPECT_EQ(param("camera=1&id=3", "id", 31), "3");
    EXPECT_EQ(param(std::string(32, 'k') + "=1&id=3", "id", 31), std::nullopt);
    EXPECT_EQ(param("=1&id=3", "id", 31), std::nullopt);
    EXPECT_EQ(queryOf("/x?a=1#f"), "a=1");
    EXPECT_EQ(queryOf("/x"), "");
}

TEST(Url, WithoutCredentials)
{
    struct Case {
        const char *url, *shown;
    };
    const Case cases[] = {
        {"rtsp://u:p@cam:554/live", "rtsp://cam:554/live"},
        {"rtsp://cam:554/live", "rtsp://cam:554/live"},
        {"http://u%40x:p%2F@cam/", "http://cam/"},
        {"http://admin:p@ss@cam/x", "http://cam/x"},
        {"http://admin:pa/ss@cam:8000/ISAPI/x", "http://cam:8000/ISAPI/x"},
        {"http://cam/a?mail=x@y", "http://cam/a?mail=x@y"},
        {"rtsp://u:p@cam:99999/x", "rtsp://cam:99999/x"}, // invalid, still stripped
        {"rtsp://u:p@[::1]:554/x", "rtsp://[::1]:554/x"},
        {"u:p@cam", "u:p@cam"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutCredentials(c.url), c.shown) << c.url;
}

} // namespace
} // namespace mrv::url

TEST(Url, HostHeaderCarriesAPortThatIsNotTheSchemesDefault)
{
    const struct {
        const char* host;
        int port;
        const char* scheme;
        const char* header;
    } cases[] = {
        {"127.0.0.1", 80, "http", "127.0.0.1"},
        {"127.0.0.1", 8080, "http", "127.0.0.1:8080"},
        {"127.0.0.1", 0, "http", "127.0.0.1"},
        {"cam.example", 443, "https", "cam.example"},
        {"cam.example", 80, "https", "cam.example:80"},
        {"::1", 8080, "http", "[::1]:8080"},
        {"[::1]", 80, "http", "[::1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mrv::url::hostHeader(c.host, c.port, c.scheme), c.header) << c.host << " " << c.port;
}
