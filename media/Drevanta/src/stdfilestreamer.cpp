#include "mrv/drevanta/stdfilestreamer.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace mrv::drevanta {

stdfilestreamer::stdfilestreamer() = default;

stdfilestreamer::~stdfilestreamer()
{
    stdfilestreamer::OnDisconnect();
}

bool stdfilestreamer::ValidSeriesFormat(const std::string& f)
{
    int conversions = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        ++i;
        if (i < f.size() && f[i] == '%')
            continue;
        while (i < f.size() && std::strchr("-+ 0#", f[i]))
            ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                ++i;
        }
        if (i >= f.size() || !std::strchr("diouxX", f[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

void stdfilestreamer::OnDisconnect()
{
    stop_.set();
    if (thread_.joinable())
        thread_.join();
}

std::int32_t stdfilestreamer::OnConnect()
{
    OnDisconnect();
    stop_.reset();
    start_.reset();
    if (!(flags_ & kFlagVideo) || path_.empty())
        return 0;
    const std::string query = path_.substr(path_.find('?') == std::string::npos ? path_.size() : path_.find('?'));
    const std::string file = path_.substr(0, path_.find('?'));
    // "file:///dir/name" names a local path; a host that is a drive letter
    // keeps the drive form.
    fileName_ = (host_.empty() || host_ == "localhost" || host_.find("://") != std::string::npos) ? file
                                                                                               : host_ + ":" + file;
    if (fileName_.size() > 255)
        return 0;
    const std::string url = "x://h" + query;
    std::int32_t fps = 25;
    _get_int_uri_param(url, "FPS", fps);
    props_.fps = fps;
    loop_ = 0;
    _get_int_uri_param(url, "LOOP", loop_);
    incExt_.clear();
    if (_get_uri_param(url, "INC_EXT", incExt_)) {
        if (incExt_.size() > 11 || !ValidSeriesFormat(incExt_))
            return 0;
    }
    incStart_ = 0;
    _get_int_uri_param(url, "INC_START", incStart_);
    std::string format = "MJPEG";
    _get_uri_param(url, "VFORMAT", format);
    if (strcasecmp(format.c_str(), "MPEG4") == 0) {
        props_.streamkind = 21;
        props_.vcodec = 29;
    } else if (strcasecmp(format.c_str(), "MJPEG") == 0) {
        props_.streamkind = 21;
        props_.vcodec = 28;
    } else if (strcasecmp(format.c_str(), "H264") == 0) {
        props_.streamkind = 21;
        props_.vcodec = 31;
    } else if (strcasecmp(format.c_str(), "MXPEG") == 0) {
        props_.streamkind = 25;
        props_.vcodec = 35;
    } else {
        return 0;
    }
    thread_ = std::thread([this] { read(); });
    return 1;
}

std::int32_t stdfilestreamer::OnStart()
{
    if (!stop_.wait(100))
        start_.set();
    return 1;
}

void stdfilestreamer::read()
{
    if (Event::waitAny(stop_, start_, -1) == 0)
        return;
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    bool failed = false;
    std::int32_t number = incStart_;
    char block[2048];
    for (;;) {
        std::string name = fileName_;
        if (!incExt_.empty()) {
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, incExt_.c_str(), number);
            name = fileName_.substr(0, fileName_.find('.')) + suffix;
        }
        FILE* f = std::fopen(name.c_str(), "rbe");
        failed = !f;
        if (f) {
            while (!stop_.isSet()) {
                const std::size_t n = std::fread(block, 1, sizeof block, f);
                if (n > 0) {
                    DrevantaSink sink;
                    void* user;
                    {
                        std::lock_guard<std::mutex> g(lock_);
                        sink = videoSink_;
                        user = videoUser_;
                    }
                    if (sink(user, nullptr, block, static_cast<std::int32_t>(n)) != 0)
                        failed = true;
                }
                if (n < sizeof block) {
                    if (std::ferror(f)) {
                        failed = true;
                        break;
                    }
                    if (loop_ && incExt_.empty()) {
                        std::rewind(f);
                        continue;
                    }
                    break;
                }
            }
            std::fclose(f);
        }
        ++number;
        if (incExt_.empty() || !f || stop_.isSet())
            break;
    }
    std::lock_guard<std::mutex> g(lock_);
    report(failed ? kEventError : kEventStopped, kChannelVideo);
}

} // namespace mrv::drevanta
