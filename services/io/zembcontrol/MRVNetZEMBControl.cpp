#include "mrv/netzemb/MRVNetZEMBControl.h"

#include "mrv/netzemb/DispatcherTarget.h"
#include "mrv/netzemb/StateRecordScanner.h"
#include "mrv/platform/Text.h"

#include <curl/curl.h>

#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>

namespace mrv::netzemb {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHostWait = std::chrono::milliseconds(5000);

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// What one reader works with. The reader thread owns a reference, so a
// reader that outlives Stop's wait ends on its own without touching the
// control.
struct MRVNetZEMBControl::Session {
    // Fixed before the reader starts.
    std::optional<std::string> target; // nullopt: the relay request does not fit
    std::string user, password, proxy;
    bool direct = true;
    std::string startMarker, endMarker;
    int timeoutMs = 30000;
    std::uint64_t generation = 0;

    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    MRVNetZEMBControl* owner = nullptr; // null once stopped
    bool hostReady = true;              // the owner has taken the last record
    std::string ready;                  // the record handed to the owner
    bool finished = false;

    std::mutex wakeLock;
    CURLM* multi = nullptr;

    void post(Event event)
    {
        std::lock_guard lock(m);
        postLocked(event);
    }
    void postLocked(Event event)
    {
        if (!owner)
            return;
        MRVNetZEMBControl* o = owner;
        const std::uint64_t g = generation;
        QMetaObject::invokeMethod(o, [o, g, event] { o->onReaderEvent(g, event); }, Qt::QueuedConnection);
    }
    void wake()
    {
        std::lock_guard lock(wakeLock);
        if (multi)
            curl_multi_wakeup(multi);
    }
    // Waits until the owner has taken the previous record, then hands this
    // one. False when the owner kept the reader waiting, or on a stop.
    bool handOver(const std::string& record)
    {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, kHostWait, [this] { return hostReady || stop.load(); }) || stop)
            return false;
        hostReady = false;
        ready = StateRecordScanner::stateText(record, endMarker.size());
        postLocked(Event::StateReady);
        return true;
    }
    void run();

    struct Transfer {
        Session* session = nullptr;
        StateRecordScanner* scanner = nullptr;
        long status = 0;     // of the last answer's status line
        bool broken = false; // ended by the reader: an oversized record, an owner that does not take records
        Clock::time_point lastActivity = Clock::now();
    };
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onBody(char* data, size_t size, size_t count, void* user);
};

size_t MRVNetZEMBControl::Session::onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity = Clock::now();
    // Each answer (an authentication round gives two) starts with its status.
    const std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        const size_t blank = line.find(' ');
        t->status = blank == std::string_view::npos
                        ? 0
                        : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
    }
    return n;
}

size_t MRVNetZEMBControl::Session::onBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.lastActivity = Clock::now();
    if (t.status != 200)
        return n; // the body of a refusal
    if (t.session->stop)
        return 0;
    t.scanner->feed(std::string_view(data, n));
    std::string record;
    while (true) {
        const auto r = t.scanner->next(record);
        if (r == StateRecordScanner::Result::NeedMore)
            break;
        if (r == StateRecordScanner::Result::Overflow || !t.session->handOver(record)) {
            t.broken = !t.session->stop;
            return 0;
        }
    }
    return n;
}

void MRVNetZEMBControl::Session::run()
{
    enum class Outcome { None, Failed, Broken } outcome = Outcome::None;
    if (!target) {
        outcome = Outcome::Failed;
    } else {
        initCurl();
        StateRecordScanner scanner(startMarker, endMarker);
        Transfer t;
        t.session = this;
        t.scanner = &scanner;
        CURL* easy = curl_easy_init();
        CURLM* handle = curl_multi_init();
        curl_slist* headers = curl_slist_append(nullptr, "Accept: multipart/*");
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        curl_easy_setopt(easy, CURLOPT_URL, target->c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Morvane Net-ZEMB Control");
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(timeoutMs, 1)));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        if (direct && (!user.empty() || !password.empty())) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        }
        if (direct && !proxy.empty())
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
        curl_multi_add_handle(handle, easy);
        {
            std::lock_guard lock(wakeLock);
            multi = handle;
        }
        int running = 1;
        while (!stop) {
            if (curl_multi_perform(handle, &running) != CURLM_OK || running == 0)
                break;
            if (Clock::now() - t.lastActivity > std::chrono::milliseconds(std::max(timeoutMs, 1))) {
                break;
            }
            curl_multi_poll(handle, nullptr, 0, 200, nullptr);
        }
        {
            std::lock_guard lock(wakeLock);
            multi = nullptr;
        }
        // Anything that ends a stream once it was accepted breaks it; before
        // that (no connection, a refusal, silence) the request failed.
        if (!stop)
            outcome = t.broken || t.status == 200 ? Outcome::Broken : Outcome::Failed;
        curl_multi_remove_handle(handle, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(handle);
        curl_slist_free_all(headers);
    }
    std::lock_guard lock(m);
    if (outcome != Outcome::None && !stop)
        postLocked(outcome == Outcome::Failed ? Event::Failed : Event::Broken);
    finished = true;
    cv.notify_all();
}

MRVNetZEMBControl::MRVNetZEMBControl(QObject* parent)
    : QObject(parent)
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (!stopped_)
            startReader();
    });
}

MRVNetZEMBControl::~MRVNetZEMBControl() { Stop(); }

void MRVNetZEMBControl::setReconnectBackoff(int firstMs, int maxMs)
{
    firstDelay_ = std::max(firstMs, 0);
    maxDelay_ = std::max(maxMs, firstDelay_);
    nextDelay_ = firstDelay_;
}

void MRVNetZEMBControl::Play()
{
    Stop();
    stopped_ = false;
    nextDelay_ = firstDelay_;
    startReader();
}

void MRVNetZEMBControl::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    retry_.stop();
    stopReader();
}

bool MRVNetZEMBControl::isPlaying() const
{
    if (stopped_)
        return false;
    if (retry_.isActive())
        return true;
    if (!session_)
        return false;
    std::lock_guard lock(session_->m);
    return !session_->finished;
}

void MRVNetZEMBControl::startReader()
{
    stopReader();
    auto s = std::make_shared<Session>();
    const std::string url = url_.toStdString();
    s->user = username_.toStdString();
    s->password = password_.toStdString();
    s->proxy = proxy_.toStdString();
    s->direct = dispatcher_.isEmpty();
    s->target = s->direct ? std::optional<std::string>(url)
                          : DispatcherTarget(url, dispatcher_.toStdString(), s->user, s->password, s->proxy);
    s->startMarker = platform::utf8ToCp1252(startMarker_.toStdString());
    s->endMarker = platform::utf8ToCp1252(endMarker_.toStdString());
    s->timeoutMs = timeout_;
    s->generation = ++generation_;
    s->owner = this;
    session_ = s;
    reader_ = std::thread([s] { s->run(); });
}

void MRVNetZEMBControl::stopReader()
{
    if (!session_)
        return;
    const std::shared_ptr<Session> s = std::move(session_);
    session_.reset();
    s->stop = true;
    bool finished = false;
    {
        std::unique_lock lock(s->m);
        s->owner = nullptr;
        s->hostReady = true;
        s->cv.notify_all();
    }
    s->wake();
    {
        std::unique_lock lock(s->m);
        finished = s->cv.wait_for(lock, std::chrono::milliseconds(std::max(timeout_, 0)), [&] { return s->finished; });
    }
    if (reader_.joinable()) {
        if (finished)
            reader_.join();
        else
            reader_.detach(); // it holds its own session and ends by itself
    }
}

void MRVNetZEMBControl::onReaderEvent(std::uint64_t generation, Event event)
{
    if (generation != generation_ || stopped_ || !session_)
        return;
    const std::shared_ptr<Session> s = session_;
    if (event == Event::StateReady) {
        std::string text;
        {
            std::lock_guard lock(s->m);
            text = std::move(s->ready);
        }
        nextDelay_ = firstDelay_;
        const QString state = QString::fromStdString(platform::cp1252ToUtf8(text));
        if (OnNewState)
            OnNewState(state, static_cast<int>(state.size()));
        std::lock_guard lock(s->m);
        s->hostReady = true;
        s->cv.notify_all();
        return;
    }
    if (event == Event::Failed) {
        if (OnConnectionFailed)
            OnConnectionFailed();
    } else if (OnConnectionBroken) {
        OnConnectionBroken();
    }
    // The handler may have stopped or restarted the control.
    if (reconnect_ && !stopped_ && generation == generation_)
        scheduleReconnect();
}

void MRVNetZEMBControl::scheduleReconnect()
{
    retry_.start(nextDelay_);
    nextDelay_ = std::min(std::max(nextDelay_, 1) * 2, maxDelay_);
}

} // namespace mrv::netzemb
