// mrvtool camquery: runs one camera request through the camera query object
// with the brand's handler (or through relays) and prints "code=N info=N",
// then the answer as the camera (or the handler) gave it, or with --text the
// answer read as text (up to its first zero byte; some handlers, such as the
// Equitel one, answer only so).
#include "Command.h"

#include "Falloway/CCamQuery.h"
#include "mrv/url/Url.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <strings.h>

using namespace mrv::falloway;

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "camquery --brand B --ip IP [--port P] [--user U --password -] [--relay HOST:PORT] "
                               "[--method GET|POST|PUT|DELETE] [--body FILE] [--timeout MS] [--text] PATH";

// Brand names as the query object numbers them; a number is taken as is.
bool brandOf(const std::string& text, int32_t& brand)
{
    static const std::map<std::string, int32_t> names = {
        {"none", CB_NONE},       {"axis", CB_AXIS},           {"sony", CB_SONY},       {"panasonic", CB_PANASONIC},
        {"bosch", CB_BOSCH},     {"canon", CB_CANON},         {"mobotix", CB_MOBOTIX}, {"pelco", CB_PELCO},
        {"equitel", CB_EQUITEL}, {"cisco", CB_CISCO},         {"honeywell", CB_HONEYWELL}, {"dlink", CB_DLINK},
        {"arecont", CB_ARECONT}, {"planet", CB_PLANET},       {"samsung", CB_SAMSUNG}, {"hikvision", CB_HIKVISION},
        {"onvif", CB_ONVIF},     {"zte", CB_ZTE},
    };
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = names.find(lower); it != names.end()) {
        brand = it->second;
        return true;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        return false;
    brand = static_cast<int32_t>(value);
    return true;
}

int runCamQuery(Args& args)
{
    bool missing = false;
    const auto brandText = takeOption(args, "brand", &missing);
    const auto ip = takeOption(args, "ip", &missing);
    const auto port = takeOption(args, "port", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto relay = takeOption(args, "relay", &missing);
    const auto method = takeOption(args, "method", &missing);
    const auto bodyFile = takeOption(args, "body", &missing);
    const auto timeout = takeOption(args, "timeout", &missing);
    const bool text = takeFlag(args, "text");
    if (missing || !brandText || !ip || args.size() != 1)
        return usage("camquery");
    int32_t brand = 0;
    if (!brandOf(*brandText, brand))
        return fail("unknown brand '" + *brandText + "': give a name such as hikvision or onvif, or a number");
    const std::string& path = args[0];
    if (path.empty() || path.front() != '/')
        return fail("the path must begin with '/', for example /getmodel");

    int32_t verb = HTTP_GET;
    if (method) {
        const std::map<std::string, int32_t> verbs = {{"GET", HTTP_GET}, {"PUT", HTTP_PUT}, {"POST", HTTP_POST}, {"DELETE", HTTP_DELETE}};
        const auto it = verbs.find(*method);
        if (it == verbs.end())
            return fail("unknown method '" + *method + "': use GET, POST, PUT or DELETE");
        verb = it->second;
    }
    QVariant body;
    if (bodyFile) {
        std::ifstream in(*bodyFile, std::ios::binary);
        if (!in)
            return fail("cannot read the body file " + *bodyFile);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        body = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    std::string url = "http://";
    if (user && !user->empty())
        url += url::encode(*user) + ":" + url::encode(password.value_or("")) + "@";
    url += *ip;
    if (port)
        url += ":" + *port;
    url += path;

    CCamQuery query;
    query.setBrand(brand);
    if (relay)
        query.setDispatcher(QString::fromStdString(*relay));
    if (timeout)
        query.setNetworkTimeout(std::atoi(timeout->c_str()));
    QVariant result;
    if (query.OpenURLEx(QString::fromStdString(url), verb, body, text ? RTPE_STRING : RTPE_BYTEARRAY, &result) != S_OK)
        return fail("no handler could be made for brand " + std::to_string(brand));
    int32_t code = 0, info = 0;
    query.GetLastError(&code, &info);
    std::printf("code=%d info=%d\n", code, info);
    const QByteArray answer = text ? result.toString().toUtf8() : result.toByteArray();
    std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout);
    if (!answer.isEmpty() && !answer.endsWith('\n'))
        std::fputc('\n', stdout);
    std::fflush(stdout);
    return code == 0 ? 0 : 1;
}

Registrar reg({"camquery", kUsage, "one camera request or generic command through the camera query control", runCamQuery});

} // namespace
} // namespace mrv::tool
