#include "Actions.h"

#include "AlarmApp.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "channel/modCodec.h"
#include "recording/RecordingRoots.h"

#include "mrv/platform/LogText.h"
#include "mrv/platform/TrustedFile.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace mrv::ebberston {

namespace {

std::int32_t numberOf(std::string_view text)
{
    // Leading blanks, a sign and the digits that follow; anything else is 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 0x7fffffffLL)
            v = 0x7fffffffLL;
    }
    return static_cast<std::int32_t>(negative ? -v : v);
}

std::string cut(std::string text, std::size_t width, bool limit255 = true)
{
    std::size_t max = width - 1;
    if (limit255 && max > 255)
        max = 255;
    if (text.size() > max)
        text.resize(max);
    return text;
}

std::string param(std::string_view params, std::string_view name) { return GetActionParam(params, name); }
std::int32_t num(std::string_view params, std::string_view name) { return numberOf(param(params, name)); }

void putLe(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

OutputParams OutputParamsOf(std::string_view params)
{
    OutputParams p;
    p.output = num(params, "DISP");
    std::string tm = param(params, "TM");
    if (!tm.empty())
        tm.pop_back(); // the unit letter: "5s"
    p.seconds = numberOf(tm);
    p.mode = static_cast<std::int8_t>(num(params, "ON"));
    return p;
}

RecInPCParams RecInPCParamsOf(std::string_view params)
{
    RecInPCParams p;
    p.host = cut(param(params, "PC"), 256);
    p.deviceId = cut(param(params, "REFID"), 32);
    p.camera = static_cast<std::uint16_t>(num(params, "CAMNUM"));
    p.seconds = num(params, "TIME");
    p.frameRate = static_cast<std::uint8_t>(num(params, "FR"));
    return p;
}

SmsParams SmsParamsOf(std::string_view params)
{
    SmsParams p;
    p.host = cut(param(params, "REMOTEIP"), 256);
    p.port = static_cast<std::uint16_t>(num(params, "REMOTEPORT"));
    p.number = cut(param(params, "TLFNO"), 128);
    p.message = cut(param(params, "SMS"), 512);
    return p;
}

CamRequestParams CamRequestParamsOf(std::string_view params)
{
    CamRequestParams p;
    p.host = cut(param(params, "IP"), 256, false);
    p.port = static_cast<std::uint16_t>(num(params, "PORT"));
    p.user = cut(param(params, "USR"), 32, false);
    p.password = cut(param(params, "PWD"), 32, false);
    p.brand = BrandNumber(param(params, "BRAND"));
    p.path = cut(param(params, "URL"), 512, false);
    return p;
}

CamRequestParams ForceAlarmParamsOf(std::string_view params)
{
    CamRequestParams p = CamRequestParamsOf(params);
    p.brand = 0;
    const std::int32_t sensor = num(params, "SEN");
    p.path = (num(params, "DEV") != 0 ? "/cgi-bin/tools/forcealarm.cgi?sensor=" : "/cgi-bin/recordings/forcealarm.cgi?sensor=")
             + std::to_string(sensor);
    return p;
}

PopUpParams PopUpParamsOf(std::string_view params)
{
    PopUpParams p;
    p.host = cut(param(params, "CLNT"), 256);
    p.port = static_cast<std::uint16_t>(num(params, "PORT"));
    p.sensor = static_cast<std::uint16_t>(num(params, "SEN") & 0x0f);
    p.deviceId = cut(param(params, "REFID"), 32);
    p.camera = static_cast<std::uint16_t>(num(params, "CAMNUM"));
    p.sound = static_cast<std::uint16_t>(num(params, "SND"));
    p.description = cut(param(params, "DESC"), 256);
    return p;
}

ScriptParams ScriptParamsOf(std::string_view params)
{
    return {cut(param(params, "SCRIPT"), 256), cut(param(params, "CLPARS"), 256)};
}

std::int32_t BrandNumber(std::string_view brand)
{
    static constexpr std::pair<std::string_view, std::int32_t> kBrands[] = {
        {"AXIS", 1}, {"SONY", 2}, {"PANASONIC", 3}, {"BOSCH", 4}, {"MORVANE", 2},
        {"CANON", 5}, {"MOBOTIX", 6}, {"PELCO", 7}, {"EQUITEL", 8}};
    for (const auto& [name, number] : kBrands)
        if (brand == name)
            return number;
    return 0;
}

std::string DeviceIdBytes(std::string_view deviceId)
{
    std::string out;
    for (std::size_t start = 0; start <= 15; start += 3) {
        unsigned v = 0;
        for (std::size_t i = start; i < deviceId.size() && hexDigit(deviceId[i]) >= 0; ++i)
            v = v * 16 + static_cast<unsigned>(hexDigit(deviceId[i]));
        out.push_back(static_cast<char>(v & 0xff));
    }
    return out;
}

std::string RecordMessage(const RecInPCParams& p)
{
    std::string m = DeviceIdBytes(p.deviceId);
    putLe(m, 0, 2);
    putLe(m, 11, 3);
    putLe(m, p.camera & 0xff, 1);
    putLe(m, 0, 1);
    putLe(m, 6, 4);
    putLe(m, static_cast<std::uint32_t>(p.seconds), 4);
    putLe(m, p.frameRate, 1);
    putLe(m, 0, 1);
    return m;
}

std::string PopUpMessage(const PopUpParams& p)
{
    const auto n = static_cast<std::uint32_t>(p.description.size());
    std::string m = DeviceIdBytes(p.deviceId);
    putLe(m, p.sensor, 2);
    putLe(m, n + 10, 3);
    putLe(m, p.camera & 0xff, 1);
    putLe(m, 1, 1);
    putLe(m, n + 5, 4);
    putLe(m, p.sound & 0xff, 1);
    putLe(m, n, 4);
    m += p.description;
    return m;
}

std::string SmsRequest(const SmsParams& p)
{
    const auto n = static_cast<std::uint32_t>(p.number.size());
    const auto m = static_cast<std::uint32_t>(p.message.size());
    std::string r;
    putLe(r, p.message.empty() ? 2 : 1, 4);
    putLe(r, n + m + 8, 4);
    putLe(r, n, 4);
    r += p.number;
    putLe(r, m, 4);
    r += p.message;
    return r;
}

std::string CamRequestUrl(const CamRequestParams& p)
{
    std::string url = "http://";
    if (!p.user.empty())
        url += p.user + ":" + p.password + "@";
    url += p.host + ":" + std::to_string(p.port) + p.path;
    return url;
}

int SendOnce(const std::string& host, std::uint16_t port, const std::string& bytes, const std::atomic<bool>* stop)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return 1;
    int rc = -1;
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        bool connected = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            // Up to 30 s, looking at the stop request every 100 ms.
            for (int waited = 0; waited < 30000 && !(stop && *stop); waited += 100) {
                pollfd pfd{fd, POLLOUT, 0};
                if (::poll(&pfd, 1, 100) > 0) {
                    int err = 0;
                    socklen_t len = sizeof err;
                    connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                    break;
                }
            }
        }
        if (connected) {
            std::size_t sent = 0;
            for (int waited = 0; sent < bytes.size() && waited < 30000 && !(stop && *stop);) {
                const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    pollfd pfd{fd, POLLOUT, 0};
                    ::poll(&pfd, 1, 100);
                    waited += 100;
                } else {
                    break;
                }
            }
            if (sent == bytes.size())
                rc = 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return rc;
}

std::optional<std::vector<std::string>> ScriptArgv(const std::filesystem::path& scripts, const ScriptParams& p)
{
    namespace fs = std::filesystem;
    if (p.program.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::canonical(scripts, ec);
    if (ec)
        return std::nullopt;
    fs::path program(p.program);
    if (program.is_relative())
        program = root / program;
    const fs::path resolved = fs::canonical(program, ec);
    if (ec || !fs::is_regular_file(resolved, ec) || !brennix::IsPathUnder(resolved, root))
        return std::nullopt;
    if (std::string why; !platform::isTrustedFile(resolved, &why)) {
        std::fprintf(stderr, "ebberston: refused the script %s: %s\n", platform::logText(resolved.string()).c_str(),
                     why.c_str());
        return std::nullopt;
    }
    std::vector<std::string> argv{resolved.string()};
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : p.arguments) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                argv.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        argv.push_back(word);
    return argv;
}

namespace {

class COutput : public CGenericWorker {
public:
    COutput(ModuleContext& ctx, OutputParams p) : ctx_(ctx), p_(p) {}

protected:
    int Run() override
    {
        std::int32_t output = p_.output;
        if (output >= 256)
            output -= 256;
        if (output < 0 || output > 255)
            return 0;
        bool on = p_.mode == 1 || p_.mode == 2;
        ctx_.ipc.SetOutput(output, on);
        if (p_.mode <= 1)
            return 0;
        // Ten steps of 100 ms per second; a stop leaves the first state.
        for (std::int64_t step = 0; step < std::int64_t{p_.seconds} * 10; ++step)
            if (!SleepUnlessStopped(std::chrono::milliseconds(100)))
                return 0;
        ctx_.ipc.SetOutput(output, !on);
        return 0;
    }

private:
    ModuleContext& ctx_;
    OutputParams p_;
};

// Record, pop-up and SMS: one message over one connection.
class CSendWorker : public CGenericWorker {
public:
    CSendWorker(std::string host, std::uint16_t port, std::string bytes)
        : host_(std::move(host)), port_(port), bytes_(std::move(bytes)) {}
    bool Stop() override
    {
        stop_ = true;
        return CGenericWorker::Stop();
    }

protected:
    int Run() override { return SendOnce(host_, port_, bytes_, &stop_); }

private:
    std::string host_;
    std::uint16_t port_;
    std::string bytes_;
    std::atomic<bool> stop_{false};
};

class CCamRequest : public CGenericWorker {
public:
    explicit CCamRequest(CamRequestParams p) : p_(std::move(p)) {}

protected:
    int Run() override
    {
        falloway::CCamQuery query;
        query.setBrand(p_.brand);
        QVariant answer;
        query.OpenURL(QString::fromStdString(CamRequestUrl(p_)), falloway::RTPE_STRING, &answer);
        return 0;
    }

private:
    CamRequestParams p_;
};

class CRunScript : public CGenericWorker {
public:
    explicit CRunScript(std::optional<std::vector<std::string>> argv) : argv_(std::move(argv)) {}

protected:
    int Run() override
    {
        // A program outside the installation's scripts folder is never
        // started; the program gets its parameters as arguments, no shell.
        if (!argv_)
            return -1;
        std::vector<char*> args;
        for (std::string& a : *argv_)
            args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? 0 : -1;
    }

private:
    std::optional<std::vector<std::string>> argv_;
};

} // namespace

std::unique_ptr<CGenericWorker> MakeAction(ModuleContext& ctx, int kind, std::string_view params)
{
    switch (kind) {
    case 0:
        return std::make_unique<COutput>(ctx, OutputParamsOf(params));
    case 1: {
        const RecInPCParams p = RecInPCParamsOf(params);
        return std::make_unique<CSendWorker>(p.host, p.port, RecordMessage(p));
    }
    case 2: {
        const SmsParams p = SmsParamsOf(params);
        const std::string plain = SmsRequest(p);
        const QByteArray wire = brennix::modCodec::Encode(QByteArray(plain.data(), static_cast<qsizetype>(plain.size())));
        return std::make_unique<CSendWorker>(p.host, p.port, wire.toStdString());
    }
    case 3:
        return std::make_unique<CCamRequest>(CamRequestParamsOf(params));
    case 4: {
        const PopUpParams p = PopUpParamsOf(params);
        return std::make_unique<CSendWorker>(p.host, p.port, PopUpMessage(p));
    }
    case 5:
        return std::make_unique<CCamRequest>(ForceAlarmParamsOf(params));
    case 10:
        return std::make_unique<CRunScript>(ScriptArgv(ctx.scripts(), ScriptParamsOf(params)));
    default:
        return nullptr;
    }
}

} // namespace mrv::ebberston
