#pragma once
// The brand driver tests: one camera per case, set up through the front
// class as the programs do, and every URL read back with libcurl's URL parser.
#include "TestSupport.h"

#include "Quillon/C_Cam.h"

#include <curl/curl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace quillon_test {

// The pieces libcurl reads from a URL; ok is false when it refuses it.
struct UrlParts {
    bool ok = false;
    std::string host, port, user, password, path;
    std::vector<std::pair<std::string, std::string>> query; // decoded
};

inline UrlParts parseUrl(const QString& url)
{
    UrlParts p;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (curl_url_set(u.get(), CURLUPART_URL, url.toStdString().c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return p;
    p.ok = true;
    auto get = [&](CURLUPart part, unsigned flags) {
        char* v = nullptr;
        std::string out;
        if (curl_url_get(u.get(), part, &v, flags) == CURLUE_OK && v)
            out = v;
        curl_free(v);
        return out;
    };
    p.host = get(CURLUPART_HOST, 0);
    p.port = get(CURLUPART_PORT, 0);
    p.user = get(CURLUPART_USER, CURLU_URLDECODE);
    p.password = get(CURLUPART_PASSWORD, CURLU_URLDECODE);
    p.path = get(CURLUPART_PATH, 0);
    const std::string q = get(CURLUPART_QUERY, 0);
    std::size_t start = 0;
    while (!q.empty() && start <= q.size()) {
        const std::size_t end = std::min(q.find('&', start), q.size());
        const std::string item = q.substr(start, end - start);
        const std::size_t eq = item.find('=');
        auto decode = [](const std::string& s) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(s))).toStdString();
        };
        if (eq == std::string::npos)
            p.query.emplace_back(decode(item), "");
        else
            p.query.emplace_back(decode(item.substr(0, eq)), decode(item.substr(eq + 1)));
        start = end + 1;
    }
    return p;
}

// The value of the first query item of that name, or none.
inline std::optional<std::string> queryValue(const UrlParts& p, const std::string& name)
{
    for (const auto& [k, v] : p.query)
        if (k == name)
            return v;
    return std::nullopt;
}

struct BrandCase {
    const char* brand;
    const char* what;
    std::function<void(mrv::quillon::C_Cam&)> setup;
    std::function<QVariant(mrv::quillon::C_Cam&)> call;
    QString expected;
};

inline void noSetup(mrv::quillon::C_Cam&) {}

// Sets the driver generation (the brand connection string).
inline auto gen(const char* v)
{
    return [v](mrv::quillon::C_Cam& c) { c.setBrandConectionString(v); };
}

// Setup steps of the cases, joined with all(...).
inline auto model(const char* m)
{
    return [m](mrv::quillon::C_Cam& c) { c.setModel(m); };
}
inline auto loaded(const char* m)
{
    return [m](mrv::quillon::C_Cam& c) {
        c.setModel(m);
        c.LoadCfgFromDb();
    };
}
inline auto nm(std::uint8_t v)
{
    return [v](mrv::quillon::C_Cam& c) { c.setnm(v); };
}
// The relay's query proxy at 10.0.0.9:901 with password "x".
inline void relay(mrv::quillon::C_Cam& c)
{
    c.setRemoteIP("10.0.0.9");
    c.setRemotePortProxy(901);
    c.setRemotePwd("x");
    c.setUseProxy(true);
}
template <typename... F>
auto all(F... steps)
{
    return [=](mrv::quillon::C_Cam& c) { (steps(c), ...); };
}

// The camera every case talks to.
inline const QString base = "http://10.0.0.5:80";

// Runs each case on a fresh camera at 10.0.0.5; a non-empty result must also
// be a URL that names that camera (or the relay) to libcurl.
inline void runBrandCases(const std::vector<BrandCase>& cases)
{
    for (const BrandCase& c : cases) {
        mrv::quillon::C_Cam cam;
        cam.setBrand(c.brand);
        cam.setip("10.0.0.5");
        c.setup(cam);
        const QString got = c.call(cam).toString();
        EXPECT_EQ(got, c.expected) << c.brand << ": " << c.what;
        if (!got.isEmpty() && got.contains(u':')) {
            const UrlParts p = parseUrl(got);
            EXPECT_TRUE(p.ok) << c.brand << ": " << c.what << ": " << got.toStdString();
        }
    }
}

// The login password and the preset text of the caller-text checks.
inline const std::string kCallerPassword = "p@ss:w/rd#";
inline const QString kCallerPreset = "a&b c";

// Calls each member on a fresh camera of the brand (setup runs first) at
// "O3C(10.0.0.5)" with the login admin / kCallerPassword, and checks that
// every URL names 10.0.0.5, carries the login whole and keeps kCallerPreset
// inside one query value. Returns how many members gave a URL.
inline int callerTextUrls(const char* brand, const std::vector<std::function<QVariant(mrv::quillon::C_Cam&)>>& members,
    const std::function<void(mrv::quillon::C_Cam&)>& setup = noSetup)
{
    int urls = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        mrv::quillon::C_Cam cam;
        cam.setBrand(brand);
        setup(cam);
        cam.setip("O3C(10.0.0.5)");
        cam.setUsr("admin");
        cam.setPwd(QString::fromStdString(kCallerPassword));
        const QString url = members[i](cam).toString();
        if (url.isEmpty())
            continue;
        ++urls;
        const auto where = std::string(brand) + " member " + std::to_string(i) + ": " + url.toStdString();
        const UrlParts p = parseUrl(url);
        EXPECT_TRUE(p.ok) << where;
        EXPECT_EQ(p.host, "10.0.0.5") << where;
        if (!p.user.empty()) {
            EXPECT_EQ(p.user, "admin") << where;
            EXPECT_EQ(p.password, kCallerPassword) << where;
        }
        for (const auto& [key, value] : p.query) {
            EXPECT_EQ(key.find(' '), std::string::npos) << "a preset name split the query: " << where;
            if (value.find("b c") != std::string::npos) {
                EXPECT_NE(value.find("a&b c"), std::string::npos) << where;
            }
            if (key == "pwd" || key == "passwd") {
                EXPECT_EQ(value, kCallerPassword) << where;
            }
        }
    }
    return urls;
}

} // namespace quillon_test
