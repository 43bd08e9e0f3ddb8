// The web client endpoints of the client connection: live video and I/O
// streams by session, their control requests, recorded video and its
// control, on-demand recording, motion configuration and camera groups.
#include "CCamInfo.h"
#include "CConnection.h"
#include "CConnectionManager.h"
#include "CIODevInfo.h"
#include "COnDemandRec.h"
#include "ClickToCenter.h"
#include "RelayCommon.h"

#include "Fulbrisk/CGroupHelper.h"
#include "Fulbrisk/CMDConfigHelper.h"
#include "Fulbrisk/Fulbrisk.h"
#include "mrv/net/Base64.h"
#include "mrv/platform/FileTime.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

namespace mrv::relay {
namespace {

std::mutex g_liveControl;
std::mutex g_ioControl;
std::mutex g_onDemand;

// The items of a request: up to `slotCount` '&'-separated slots after the first
// '?', recognised by their name; the first slot that names none of `names`
// ends the reading. A slot over 255 characters refuses the request.
struct Items {
    bool ok = true;
    std::map<std::string, std::string, std::less<>> values;

    // A text item up to the next white space; nullopt when longer than
    // `max` (refused, not cut).
    std::optional<std::string> text(std::string_view name, std::size_t max) const
    {
        const auto it = values.find(name);
        if (it == values.end())
            return std::string();
        std::string value = it->second.substr(0, it->second.find_first_of(" \t\r\n"));
        if (value.size() > max)
            return std::nullopt;
        return value;
    }
    long long number(std::string_view name, long long fallback = 0) const
    {
        const auto it = values.find(name);
        return it == values.end() ? fallback : std::atoll(it->second.c_str());
    }
};

Items readItems(std::string_view head, int slotCount, std::initializer_list<std::string_view> names)
{
    Items items;
    const auto lineEnd = head.find_first_of("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    const auto question = line.find('?');
    if (question == std::string_view::npos)
        return items;
    std::string_view rest = line.substr(question + 1);
    rest = rest.substr(0, rest.find(' '));
    for (int i = 0; i < slotCount && !rest.empty(); ++i) {
        const auto amp = rest.find('&');
        const std::string_view slot = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (slot.size() > 255) {
            items.ok = false;
            return items;
        }
        bool known = false;
        for (const std::string_view name : names) {
            if (slot.size() > name.size() && slot.substr(0, name.size()) == name && slot[name.size()] == '=') {
                items.values.emplace(std::string(name), std::string(slot.substr(name.size() + 1)));
                known = true;
                break;
            }
        }
        if (!known)
            break;
    }
    return items;
}

std::string methodWord(std::string_view head)
{
    const auto blank = head.find(' ');
    if (blank == std::string_view::npos || blank == 0 || blank > 15)
        return "GET";
    return std::string(head.substr(0, blank));
}

bool sameNoCase(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

// A local date and time written yyyymmddhhmmss (or yyyymmddhhmm) as a
// FILETIME, without any zone change; 0 when it does not read.
std::int64_t fileTimeOfDigits(const std::string& text)
{
    if (text.size() != 12 && text.size() != 14)
        return 0;
    platform::DateTimeParts parts;
    int second = 0;
    if (std::sscanf(text.c_str(), "%04d%02d%02d%02d%02d%02d", &parts.year, &parts.month, &parts.day, &parts.hour,
                    &parts.minute, &second) < 5)
        return 0;
    parts.second = text.size() == 14 ? second : 0;
    const double unixSeconds = platform::oleDateToUnixSeconds(platform::toOleDate(parts));
    return platform::fileTimeSinceUnixEpoch(static_cast<std::int64_t>(unixSeconds * 1e7 + (unixSeconds >= 0 ? 0.5 : -0.5)));
}

} // namespace

int CConnection::HandleLiveVideo(std::string_view head)
{
    const std::string method = methodWord(head);
    writer_ = kLiveDateWriter;
    const std::string server = serverAddress();
    const int port = serverPort();
    const Items items = readItems(head, 4, {"sessionid", "camid", "profileid", "audio"});
    const auto session = items.text("sessionid", 127);
    auto* manager = CConnectionManager::Instance();
    if (!items.ok || !session || !manager)
        return -1;
    const short slot = manager->AddCamInfo();
    if (slot == -1)
        return -1;
    camInfoIndex_ = slot;
    CCamInfo* camera = manager->CamInfo(slot);
    camera->SetServer(server);
    camera->SetPort(port);
    camera->SetSession(*session);
    camera->Load(static_cast<std::int16_t>(items.number("camid")), static_cast<int>(items.number("profileid", -1)));
    const int audio = static_cast<int>(items.number("audio", 0)) & camera->Audio();
    timeOffset_ = camera->TimeOffset();
    const std::string line = method + " /dispatcher.cgi?" + camera->GetDispatcherQuery() + "&audio="
                             + std::to_string(audio) + " HTTP/1.0";
    std::string first = "token=" + std::to_string(camera->Token());
    if (camera->Ptz())
        first += "\r\nptz=" + std::to_string(camera->Ptz());
    if (camera->DewarpFactor())
        first += "\r\ndewarpfactor=" + std::to_string(camera->DewarpFactor());
    if (!camera->Mask().empty())
        first += "\r\nmask=" + camera->Mask();
    if (!camera->ResConv().empty())
        first += "\r\nresconv=" + camera->ResConv();
    SetCurrentImage(nullptr, 0, 0, 0, first.data(), static_cast<int>(first.size()), false);
    sessionId_ = *session;
    manager->KeepSessionAlive(sessionId_);
    return HandleDispatcher(line);
}

int CConnection::HandleLiveControl(std::string_view head)
{
    const Items items = readItems(head, 8, {"sessionid", "camid", "token", "action", "x", "y", "w", "h", "z"});
    const auto session = items.text("sessionid", 127);
    const auto action = items.text("action", 31);
    auto* manager = CConnectionManager::Instance();
    if (!items.ok || !session || !action || !manager)
        return -1;
    std::string query;
    {
        std::lock_guard<std::mutex> g(g_liveControl);
        std::lock_guard<std::recursive_mutex> t(manager->CamInfoTableLock());
        const short slot = manager->FindCamInfo(*session, static_cast<std::int16_t>(items.number("camid")),
                                                static_cast<int>(items.number("token")));
        if (slot == -1)
            return -1;
        const CCamInfo& camera = *manager->CamInfo(slot);
        const auto n = [&items](const char* name) { return static_cast<int>(items.number(name)); };
        if (*action == "ptctc")
            query = GetClickToCenterQuery(camera, n("x"), n("y"), n("w"), n("h"));
        else if (*action == "ptcont")
            query = camera.GetMoveQuery(n("x"), n("y"));
        else if (*action == "zoom")
            query = camera.GetZoomQuery(n("z"));
        else
            return -1;
    }
    return HandOverCamQuery(methodWord(head) + " /camquery.cgi?" + query + " HTTP/1.0", 0, true);
}

int CConnection::HandleLiveIo(std::string_view head)
{
    const std::string method = methodWord(head);
    writer_ = kIoWriter;
    const std::string server = serverAddress();
    const int port = serverPort();
    const Items items = readItems(head, 2, {"sessionid", "devid"});
    const auto session = items.text("sessionid", 127);
    auto* manager = CConnectionManager::Instance();
    if (!items.ok || !session || !manager)
        return -1;
    const short slot = manager->AddIODevInfo();
    if (slot == -1)
        return -1;
    ioDevIndex_ = slot;
    CIODevInfo* device = manager->IODevInfo(slot);
    device->SetServer(server);
    device->SetPort(port);
    device->SetSession(*session);
    device->Load(static_cast<std::int16_t>(items.number("devid")));
    const std::string line = method + " /dispatcher.cgi?" + device->GetDispatcherQuery() + " HTTP/1.0";
    const std::string first = "token=" + std::to_string(device->Token());
    SetCurrentImage(nullptr, 0, 0, 0, first.data(), static_cast<int>(first.size()), false);
    sessionId_ = *session;
    manager->KeepSessionAlive(sessionId_);
    return HandleDispatcher(line);
}

std::string CConnection::IoStateJson(std::string_view state)
{
    auto* manager = CConnectionManager::Instance();
    return manager ? manager->IODevStateToJson(ioDevIndex_, state) : std::string();
}

void CConnection::ReleaseRecords()
{
    auto* manager = CConnectionManager::Instance();
    if (manager && camInfoIndex_ != -1)
        manager->DeleteCamInfo(camInfoIndex_);
    if (manager && ioDevIndex_ != -1)
        manager->DeleteIODevInfo(ioDevIndex_);
    camInfoIndex_ = ioDevIndex_ = -1;
}

int CConnection::HandleLiveIoControl(std::string_view head)
{
    const Items items
        = readItems(head, 8, {"sessionid", "devid", "token", "action", "device", "port", "type", "time"});
    const auto session = items.text("sessionid", 127);
    const auto action = items.text("action", 31);
    auto* manager = CConnectionManager::Instance();
    if (!items.ok || !session || !action || !manager)
        return -1;
    const std::string method = methodWord(head);
    std::unique_lock<std::mutex> g(g_ioControl);
    std::string delayed, immediate;
    {
        std::lock_guard<std::recursive_mutex> t(manager->IODevTableLock());
        const short slot = manager->FindIODevInfo(*session, static_cast<std::int16_t>(items.number("devid")),
                                                  static_cast<int>(items.number("token")));
        if (slot == -1 || *action != "output")
            return -1;
        const CIODevInfo& device = *manager->IODevInfo(slot);
        const int d = static_cast<int>(items.number("device")), p = static_cast<int>(items.number("port"));
        const auto line = [&](int on) { return method + " /camquery.cgi?" + device.GetOutputQuery(d, p, on) + " HTTP/1.0"; };
        switch (items.number("type")) {
        case 0:
        case 2: immediate = line(0); break;
        case 1: immediate = line(1); break;
        case 3:
            delayed = line(0);
            immediate = line(1);
            break;
        case 4:
            delayed = line(1);
            immediate = line(0);
            break;
        default:
            return -1;
        }
    }
    if (!delayed.empty())
        HandOverCamQuery(delayed, static_cast<int>(items.number("time")), false);
    g.unlock();
    return HandOverCamQuery(immediate, 0, true);
}

int CConnection::HandleRecVideo(std::string_view head)
{
    const Items items = readItems(head, 5, {"sessionid", "recid", "bulkmode", "starttime", "mdgraph"});
    const auto session = items.text("sessionid", 127);
    const auto start = items.text("starttime", 14);
    if (!items.ok || !session || !start)
        return -1;
    recRequest_ = {};
    recRequest_.sessionId = *session;
    recRequest_.recId = static_cast<int>(items.number("recid"));
    recRequest_.bulkMode = static_cast<int>(items.number("bulkmode"));
    recRequest_.startTime = fileTimeOfDigits(*start);
    recRequest_.mdGraph = static_cast<int>(items.number("mdgraph"));
    paced_ = recRequest_.bulkMode != 0;
    BecomeStreamClient(2);
    return 0;
}

int CConnection::HandleRecControl(std::string_view head)
{
    const Items items = readItems(head, 5, {"sessionid", "recid", "token", "action", "time"});
    const auto session = items.text("sessionid", 127);
    const auto action = items.text("action", 31);
    const auto time = items.text("time", 31);
    auto* manager = CConnectionManager::Instance();
    if (!items.ok || !session || !action || !time || !manager)
        return -1;
    recRequest_.sessionId = *session;
    recRequest_.recId = static_cast<int>(items.number("recid"));
    recRequest_.token = static_cast<int>(items.number("token"));
    int command = -1;
    std::int64_t when = 0;
    if (sameNoCase(*action, "stop"))
        command = 0;
    else if (sameNoCase(*action, "play"))
        command = 1;
    else if (sameNoCase(*action, "pause"))
        command = 2;
    else if (sameNoCase(*action, "seek") && (when = fileTimeOfDigits(*time)) != 0)
        command = 3;
    if (command == -1) {
        SendTextReply("NOT SUPPORTED");
        return -2;
    }
    const int result = manager->ControlRecording(recRequest_, command, when);
    SendTextReply(result == -1 ? "NOT FOUND" : result == -2 ? "NOT SUPPORTED" : "OK");
    return -2;
}

int CConnection::HandleOnDemandRec(std::string_view head)
{
    const Items items = readItems(head, 5, {"sessionid", "recid", "token", "action", "camid", "profileid"});
    const auto session = items.text("sessionid", 127);
    const auto action = items.text("action", 31);
    auto* manager = CConnectionManager::Instance();
    if (!items.ok || !session || !action || !manager)
        return -1;
    onDemandRequest_ = {};
    onDemandRequest_.sessionId = *session;
    onDemandRequest_.recId = static_cast<int>(items.number("recid", -1));
    onDemandRequest_.token = static_cast<int>(items.number("token"));
    onDemandRequest_.camId = static_cast<std::int16_t>(items.number("camid"));
    onDemandRequest_.profileId = static_cast<int>(items.number("profileid"));
    std::string reply;
    int result = 0;
    {
        std::lock_guard<std::mutex> g(g_onDemand);
        const auto ack = [this](const char* what) {
            return std::string("cmdack=") + what + "\r\nrecid=" + std::to_string(onDemandRequest_.recId)
                   + "\r\ntoken=" + std::to_string(onDemandRequest_.token);
        };
        if (sameNoCase(*action, "stop")) {
            result = manager->ControlOnDemandRec(onDemandRequest_, 1);
            reply = ack("stop");
        } else if (sameNoCase(*action, "keepalive")) {
            result = manager->ControlOnDemandRec(onDemandRequest_, 2);
            reply = ack("keepalive");
        } else if (sameNoCase(*action, "start")) {
            reply = "ERROR";
            const short slot = manager->AddOnDemandRec();
            if (slot != -1) {
                COnDemandRec* worker = manager->OnDemandRec(slot);
                onDemandRequest_.recId = -1;
                worker->SetSlot(slot);
                worker->SetRequest(onDemandRequest_);
                worker->Start();
                for (int look = 0; look < 100; ++look) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    std::lock_guard<std::recursive_mutex> t(manager->OnDemandTableLock());
                    // A worker that ended by itself may be gone already: its
                    // answer was a refusal.
                    if (manager->OnDemandRec(slot) != worker)
                        break;
                    const OnDemandRequestRecord answer = worker->Request();
                    if (answer.recId == -1)
                        continue;
                    if (answer.recId != -2) {
                        onDemandRequest_ = answer;
                        reply = ack("start");
                    }
                    break;
                }
            }
        } else {
            reply = "NOT SUPPORTED";
        }
    }
    SendTextReply(result == -1 ? "NOT FOUND" : reply);
    return -2;
}

int CConnection::HandleMdConfig(std::string_view head)
{
    const Items items = readItems(head, 4, {"sessionid", "action", "camid", "config"});
    const auto session = items.text("sessionid", 127);
    const auto action = items.text("action", 15);
    const auto config = items.text("config", 255);
    if (!items.ok || !session || !action || !config)
        return -1;
    auto helper = fulbrisk::Create<fulbrisk::CMDConfigHelper>();
    std::string reply = "ERROR";
    if (helper) {
        helper->put_Server(serverAddress());
        helper->put_Port(serverPort());
        helper->put_SessionId(*session);
        helper->SelectCamera(static_cast<std::int16_t>(items.number("camid")));
        if (sameNoCase(*action, "set")) {
            auto decoded = net::MRV_Base64Decode(*config);
            const std::string text = decoded && decoded->size() <= 256 ? *decoded : std::string();
            reply = helper->SetConfig(text) != 0 ? "ERROR" : "OK";
        } else {
            reply = helper->GetConfig();
        }
    }
    SendTextReply(reply);
    return -2;
}

int CConnection::HandleGroupInfo(std::string_view head)
{
    const Items items = readItems(head, 2, {"sessionid", "groupid"});
    const auto session = items.text("sessionid", 255);
    if (!items.ok || !session)
        return -1;
    auto helper = fulbrisk::Create<fulbrisk::CGroupHelper>();
    std::string reply = "ERROR";
    if (helper) {
        helper->put_Server(serverAddress());
        helper->put_Port(serverPort());
        helper->put_SessionId(*session);
        if (helper->SelectGroup(static_cast<std::int16_t>(items.number("groupid", -1))) == 0)
            reply = "general=" + helper->GetGeneral() + "\r\ngeometry=" + helper->GetGeometry() + "\r\ncameras="
                    + helper->GetCameras() + "\r\n";
    }
    SendTextReply(reply);
    return -2;
}

} // namespace mrv::relay
