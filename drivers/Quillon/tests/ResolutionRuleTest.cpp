// The resolution rule of the makes: one look-up, each make's way with the
// default and with entries the model's table does not hold given as data.
#include "BrandTestSupport.h"

using mrv::quillon::C_Cam;

namespace {

// Each make has a model whose default is its second entry ("Res") and one
// whose list names no default ("NoDef").
std::vector<std::string> resolutionModels()
{
    std::vector<std::string> out;
    for (const char* key : {"AXIS", "MOBOTIX", "HIKVISION", "VIVOTEK"}) {
        const std::string k = key;
        out.push_back(quillon_test::modelLine({{0, k}, {1, k + " Res"}, {3, "1"}, {4, "CIF=352x288*4CIF=704x576*2"},
                                 {5, "CIF=352x240*4CIF=704x480*2"}, {8, "3"}, {15, "1"}}));
        out.push_back(quillon_test::modelLine({{0, k}, {1, k + " NoDef"}, {3, "1"}, {4, "352x288*704x576*0"}, {8, "3"}, {15, "1"}}));
    }
    return out;
}

// What a request says about the picture size: the value of its size item,
// "none" when it has none, "no request" when the make gives no request.
std::string sizeOf(const QString& url, const std::vector<std::string>& keys)
{
    if (url.isEmpty())
        return "no request";
    const quillon_test::UrlParts p = quillon_test::parseUrl(url);
    std::string out;
    for (const std::string& key : keys) {
        const auto v = quillon_test::queryValue(p, key);
        if (v)
            out += (out.empty() ? "" : "x") + *v;
    }
    return out.empty() ? "none" : out;
}

} // namespace

TEST(ResolutionRule, EachMakeReadsTheTableByItsRule)
{
    quillon_test::ModelDatabase db(resolutionModels());
    struct Make {
        const char* brand;
        const char* what;
        std::vector<std::string> keys;
        std::function<QVariant(C_Cam&, std::uint8_t p_Res, std::uint8_t p_TVStd)> call;
    };
    const Make makes[] = {
        {"AXIS", "stream", {"resolution"},
         [](C_Cam& c, std::uint8_t r, std::uint8_t s) { return c.MJPEGConnectionString(0, r, 25, 50, s); }},
        {"AXIS", "snapshot", {"resolution"},
         [](C_Cam& c, std::uint8_t r, std::uint8_t s) { return c.SnapShotString(0, r, 50, s); }},
        {"MOBOTIX", "snapshot", {"size"},
         [](C_Cam& c, std::uint8_t r, std::uint8_t s) { return c.SnapShotString(0, r, 50, s); }},
        {"HIKVISION", "snapshot", {"videoResolutionWidth", "videoResolutionHeight"},
         [](C_Cam& c, std::uint8_t r, std::uint8_t s) { return c.SnapShotString(0, r, 50, s); }},
        {"VIVOTEK", "snapshot", {"resolution"},
         [](C_Cam& c, std::uint8_t r, std::uint8_t s) { return c.SnapShotString(0, r, 50, s); }},
    };
    struct Case {
        const char* model; // suffix of the make's model name
        std::uint8_t p_Res, p_TVStd;
        // Per make, in the order above.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Res", 0, 0, {"352x288", "352x288", "352x288", "352x288", "352x288"}},
        {"Res", 1, 1, {"704x480", "704x480", "704x480", "704x480", "704x480"}},
        // 255: the model's default, except where the camera may choose.
        {"Res", 255, 0, {"704x576", "none", "704x576", "704x576", "704x576"}},
        // An entry the table does not hold (an unknown size).
        {"Res", 7, 0, {"704x576", "none", "none", "no request", "none"}},
        {"Res", 7, 1, {"704x480", "none", "none", "no request", "none"}},
        // No default in the model's list.
        {"NoDef", 255, 0, {"none", "none", "no request", "no request", "none"}},
        {"NoDef", 1, 0, {"704x576", "704x576", "704x576", "704x576", "704x576"}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < std::size(makes); ++i) {
            const Make& m = makes[i];
            C_Cam cam;
            cam.setBrand(m.brand);
            cam.setip("10.0.0.5");
            cam.setModel(QString::fromLatin1(m.brand) + " " + c.model);
            cam.LoadCfgFromDb();
            const QString url = m.call(cam, c.p_Res, c.p_TVStd).toString();
            EXPECT_EQ(sizeOf(url, m.keys), c.expected[i])
                << m.brand << " " << m.what << ", " << c.model << " p_Res " << int(c.p_Res) << " std "
                << int(c.p_TVStd) << ": " << url.toStdString();
        }
    }
}
