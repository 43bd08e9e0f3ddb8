#include "CRecConnection.h"

#include "CConnectionManager.h"

#include "Fulbrisk/CRecHelper.h"
#include "Fulbrisk/Fulbrisk.h"
#include "mrv/platform/FileTime.h"

#include <sched.h>
#include <sys/resource.h>

#include <cstdio>

namespace mrv::relay {

CRecConnection::CRecConnection(const RecRequestRecord& request) : request_(request), token_(acquireToken()) {}

CRecConnection::~CRecConnection()
{
    Stop();
    CGenericWorker::Stop();
    releaseToken(token_);
}

bool CRecConnection::Stop()
{
    debugLine("Stop event set");
    stop_.set();
    command_.set();
    return true;
}

void CRecConnection::SetPause()
{
    if (playState_.exchange(2) != 2)
        command_.set();
}

void CRecConnection::SetPlay()
{
    playState_ = 1;
    command_.set();
}

void CRecConnection::SeekTo(std::optional<std::int64_t> time)
{
    seekTime_ = time ? *time : start_.load();
    seekRequested_ = true;
    command_.set();
}

RecRequestRecord CRecConnection::Request() const
{
    std::lock_guard<std::mutex> g(requestLock_);
    return request_;
}

std::string CRecConnection::ConfigFrame() const
{
    std::lock_guard<std::mutex> g(configLock_);
    return config_;
}

std::string CRecConnection::FileTimeText(std::int64_t fileTime)
{
    const double unixSeconds = static_cast<double>(fileTime - platform::kFileTimeUnixEpoch) / 1e7;
    const auto parts = platform::fromOleDate(platform::unixSecondsToOleDate(unixSeconds));
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", parts.year, parts.month, parts.day,
                  parts.hour, parts.minute, parts.second, parts.millisecond);
    return text;
}

std::string CRecConnection::MotionSections(double threshold, const std::vector<std::pair<float, std::int64_t>>& samples,
                                           std::int64_t start)
{
    std::string text = "mdsections=[";
    bool open = false, any = false;
    long last = 0;
    for (const auto& [level, time] : samples) {
        const long t = static_cast<long>((time - start) / 10000000);
        if (level >= threshold) {
            if (!open) {
                text += "{\"s\":" + std::to_string(t);
                open = any = true;
            }
            last = t;
        } else if (open && t - last > 20) {
            text += ",\"e\":" + std::to_string(last) + "},";
            open = false;
        }
    }
    if (open)
        text += ", \"e\":" + std::to_string(last) + "},";
    if (any)
        text.pop_back();
    return text + "]\r\n";
}

int CRecConnection::CommandWait(long ms)
{
    const bool signalled = command_.wait(ms);
    if (stop_.isSet())
        return -1;
    return signalled ? 1 : 0;
}

bool CRecConnection::Deliver(const char* frame, int size, int type, const std::string& text)
{
    if (!lockUnlessStopped(frameMutex_, stop_))
        return false;
    if (frameCb_ && slot_ != -1) {
        frameCb_(frameUser_, slot_, frame, size, type, 0, text.data(), static_cast<int>(text.size()));
        sched_yield();
    }
    frameMutex_.unlock();
    return true;
}

void CRecConnection::Fail()
{
    {
        std::lock_guard<std::mutex> g(requestLock_);
        request_.sessionId.clear();
    }
    if (discCb_ && slot_ != -1)
        discCb_(discUser_, slot_, 1);
}

int CRecConnection::Run()
{
    const RecRequestRecord request = Request();
    if (request.bulkMode)
        ::setpriority(PRIO_PROCESS, 0, 5); // this thread only (Linux threads have their own nice value)
    auto helper = fulbrisk::Create<fulbrisk::CRecHelper>();
    running_ = true;
    bool failed = !helper;
    std::int64_t start = 0, end = 0;
    std::int32_t frames = 0;
    if (!failed) {
        helper->put_Server(serverAddress());
        helper->put_Port(serverPort());
        helper->put_SessionId(request.sessionId);
        failed = helper->OpenRecording(request.recId) == -1 || helper->GetLimits(start, end, frames) == -1;
    }
    if (!failed) {
        start_ = start;
        std::string description;
        if (request.mdGraph == 1 && helper->get_MotionGraph() > 0) {
            const double threshold = helper->get_MotionThreshold() * 10;
            const int count = helper->get_MotionSamples(0);
            std::vector<std::pair<float, std::int64_t>> samples;
            for (int i = 0; i < count; ++i) {
                std::optional<float> level;
                std::int64_t time = 0;
                if (helper->GetMotionSample(0, i, level, time) < 0 || !level)
                    break;
                samples.emplace_back(*level, time);
            }
            description = MotionSections(threshold, samples, start);
        }
        {
            std::lock_guard<std::mutex> g(requestLock_);
            request_.token = token_;
        }
        description += "startdate=" + FileTimeText(start) + "\r\nenddate=" + FileTimeText(end)
                       + "\r\nframes=" + std::to_string(frames) + "\r\ntoken=" + std::to_string(token_);
        if (const std::string mask = helper->GetMask(); !mask.empty())
            description += "\r\nmask=" + mask;
        if (const int dewarp = helper->GetDewarpFactor(); dewarp > 0)
            description += "\r\ndewarpfactor=" + std::to_string(dewarp);
        if (const std::string resconv = helper->GetResConv(); !resconv.empty())
            description += "\r\nresconv=" + resconv;
        if (!Deliver(nullptr, 0, -2, description))
            goto end;
        if (helper->get_Config() != 0) {
            std::optional<fulbrisk::Bytes> data;
            std::int64_t time = 0;
            std::int32_t type = 0;
            if (helper->GetFrame(0, data, time, type) == -1 || !data) {
                failed = true;
            } else {
                {
                    std::lock_guard<std::mutex> g(configLock_);
                    config_.assign(data->begin(), data->end());
                }
                if (!Deliver(reinterpret_cast<const char*>(data->data()), static_cast<int>(data->size()), 1, {}))
                    goto end;
            }
        }
    }
    if (!failed) {
        int position = request.startTime ? helper->FindFrame(request.startTime) : 1;
        std::int64_t offset = 0, current = 0;
        unsigned pausePasses = 0;
        playState_ = 1;
        for (;;) {
            std::string status;
            if (seekRequested_) {
                status = "cmdack=seek";
                position = helper->FindFrame(seekTime_.load());
                offset = 0;
            }
            if (playState_ == 1 || seekRequested_) {
                seekRequested_ = false;
                if (position > frames) {
                    playState_ = 2;
                    continue;
                }
                std::optional<fulbrisk::Bytes> data;
                std::int64_t frameTime = 0;
                std::int32_t type = 0;
                if (helper->GetFrame(position, data, frameTime, type) == -1 || !data) {
                    failed = true;
                    break;
                }
                const std::int64_t now = platform::fileTimeNow();
                if (offset == 0)
                    offset = now - frameTime;
                status += std::string(status.empty() ? "" : "\r\n") + "framenum=" + std::to_string(position)
                          + "\r\nframetype=" + std::to_string(type);
                current = frameTime;
                status += "\r\nframedate=" + FileTimeText(frameTime);
                ++position;
                const std::int64_t delay = frameTime + offset - now;
                int outcome = 0;
                if (request.bulkMode) {
                    outcome = CommandWait(10) < 0 ? -1 : 0;
                } else if (delay < -30000000) {
                    const int resync = helper->FindFrame(now - offset);
                    if (resync > position)
                        position = resync;
                    continue;
                } else if (delay > 0) {
                    long waitMs = static_cast<long>(delay / 10000);
                    if (delay >= 30000000) {
                        // A gap of 3 s or more plays as one second.
                        offset -= delay;
                        waitMs = 1000;
                    }
                    outcome = CommandWait(waitMs);
                }
                if (outcome < 0)
                    break;
                if (outcome == 1) {
                    --position; // read again after the command
                    continue;
                }
                const int relayType = type == 1 ? 2 : type == 2 ? 3 : type;
                if (!Deliver(reinterpret_cast<const char*>(data->data()), static_cast<int>(data->size()), relayType,
                             status))
                    break;
            } else {
                offset = 0;
                if (!lockUnlessStopped(frameMutex_, stop_))
                    break;
                if (pausePasses++ % 4 == 0) {
                    std::optional<fulbrisk::Bytes> unused;
                    std::int64_t t = 0;
                    std::int32_t ty = 0;
                    helper->GetFrame(position, unused, t, ty);
                }
                if (frameCb_ && slot_ != -1) {
                    status += std::string(status.empty() ? "" : "\r\n") + "playstate=paused\r\nframedate="
                              + FileTimeText(current ? current : start);
                    frameCb_(frameUser_, slot_, nullptr, 0, -2, 0, status.data(), static_cast<int>(status.size()));
                    sched_yield();
                }
                frameMutex_.unlock();
                if (CommandWait(5000) < 0)
                    break;
            }
        }
    }
end:
    if (failed)
        Fail();
    {
        std::lock_guard<std::mutex> g(requestLock_);
        request_.sessionId.clear();
    }
    debugLine("Finish RecConnection %d", slot_);
    {
        std::lock_guard<std::timed_mutex> g(frameMutex_);
        helper.reset();
    }
    if (auto* manager = CConnectionManager::Instance()) {
        manager->WaitRecClientsGone(slot_);
        manager->Post(CConnectionManager::kMsgRecFinished, slot_);
    }
    debugLine("Worker stopped");
    return 0;
}

} // namespace mrv::relay
