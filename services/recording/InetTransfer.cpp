/*
 * Runs one HTTP GET at a time on a worker thread and hands the result back to the owner's thread.
 * Execute copies the settings, starts the worker and returns; the worker collects the body in
 * memory and queues a call to finished, which stores answer and status and raises StateChanged.
 * GetChunk then reads the answer piece by piece. A generation counter and an abort flag shared
 * with the worker let Cancel end a request at any stage.
 */
#include "InetTransfer.h"

#include <QMetaObject>

#include <curl/curl.h>

namespace mrv::recording {

namespace {

std::atomic<std::uint32_t> g_requests{0};

struct Sink {
    QByteArray* body;
    qint64 max;
    std::atomic<bool>* abort;
};

size_t onData(char* data, size_t size, size_t n, void* user)
{
    // The limit is tested before the append: with max 100 and 90 bytes held, a block of 20 is
    // refused whole.
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * n;
    if (sink->abort->load() || sink->body->size() + static_cast<qint64>(bytes) > sink->max)
        return 0; // ends the transfer with a write error
    sink->body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void globalInit()
{
    static std::once_flag once;
    // curl's global set-up must happen once, before the first handle, whichever transfer is made
    // first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

InetTransfer::InetTransfer(QObject* parent) : QObject(parent) { globalInit(); }

InetTransfer::~InetTransfer() { Cancel(); }

void InetTransfer::setCredentials(const QString& user, const QString& password)
{
    user_ = user;
    password_ = password;
}

// Blocks until the worker has ended, so no thread uses this object afterwards; the destructor
// relies on that. status_ is left as it is, so ResponseCode still answers after a Cancel, while
// GetChunk has nothing more to give.
void InetTransfer::Cancel()
{
    ++generation_; // a report still on its way is dropped
    if (abort_)
        abort_->store(true);
    if (worker_.joinable())
        worker_.join();
    abort_.reset();
    running_ = false;
    answer_.clear();
    read_ = 0;
}

void InetTransfer::Execute(const QString& url)
{
    Cancel();
    const std::uint64_t generation = ++generation_;
    number_ = ++g_requests;
    status_ = 0;
    abort_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    const std::string address = url.toStdString();
    const std::string user = user_.trimmed().toStdString(), password = password_.toStdString();
    const int timeout = timeoutMs_;
    const qint64 max = maxBytes_;
    // The worker gets copies, so later setter calls do not touch a running request, and its own
    // share of the abort flag.
    worker_ = std::thread([this, generation, address, user, password, timeout, max, abort = abort_] {
        QByteArray body;
        long status = 0;
        bool ok = false;
        if (CURL* c = curl_easy_init()) {
            Sink sink{&body, max, abort.get()};
            curl_easy_setopt(c, CURLOPT_URL, address.c_str());
            curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            // Cameras are reached directly, never through a proxy of the
            // environment.
            curl_easy_setopt(c, CURLOPT_PROXY, "");
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout));
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // curl takes whole seconds here; rounding up turns 500 ms into 1, as 0 would switch
            // the check off.
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((timeout + 999) / 1000));
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
            // Without progress calls a silent connection would notice an abort only at its
            // time-out.
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, abort.get());
            if (!user.empty()) {
                curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
                curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
                curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
            }
            // Tells only whether the transfer went through: a 404 page also counts as completed,
            // so receivers must look at ResponseCode.
            ok = curl_easy_perform(c) == CURLE_OK;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_cleanup(c);
        }
        if (abort->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, ok, status, body = std::move(body)]() mutable {
                finished(generation, ok, status, std::move(body));
            },
            Qt::QueuedConnection);
    });
}

void InetTransfer::finished(std::uint64_t generation, bool ok, long status, QByteArray body)
{
    // A report queued just before a Cancel or a new Execute carries an old number and is dropped
    // here.
    if (generation != generation_)
        return;
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    status_ = status;
    answer_ = std::move(body);
    read_ = 0;
    emit StateChanged(ok ? icResponseCompleted : icError);
}

QByteArray InetTransfer::GetChunk(qsizetype size)
{
    if (running_ || size <= 0 || read_ >= answer_.size())
        return {};
    const QByteArray chunk = answer_.mid(read_, size);
    read_ += chunk.size();
    return chunk;
}

} // namespace mrv::recording
