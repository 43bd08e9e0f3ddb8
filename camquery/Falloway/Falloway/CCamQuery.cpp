#include "Falloway/CCamQuery.h"

#include "Falloway/CCamera.h"
#include "Falloway/CDispatcher.h"
#include "Falloway/CameraFactory.h"
#include "Falloway/Trace.h"
#include "mrv/qtpost/CrossThread.h"
#include "mrv/url/Url.h"

#include <QByteArray>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace mrv::falloway {

// Completions of worker threads travel to the object's thread through this
// shared block, so that a worker finishing after the object is gone posts
// nothing.
struct CCamQuery::Poster {
    std::mutex lock;
    CCamQuery* target = nullptr;
};

struct CCamQuery::Worker {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

namespace {

std::string narrow(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString widen(std::string_view bytes)
{
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The body forms a request accepts: text (sent without a terminating zero; a
// null string sends nothing) or bytes; anything else sends no body.
bool bodyOf(const QVariant& data, std::string& body)
{
    if (data.typeId() == QMetaType::QString) {
        const QString text = data.toString();
        if (text.isNull())
            return false;
        body = narrow(text);
        return true;
    }
    if (data.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = data.toByteArray();
        if (bytes.isEmpty())
            return false;
        body.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        return true;
    }
    return false;
}

} // namespace

CCamQuery::CCamQuery(QObject* parent)
    : QObject(parent)
    , m_poster(std::make_shared<Poster>())
{
    m_poster->target = this;
}

CCamQuery::~CCamQuery()
{
    Cancel();
    {
        std::lock_guard lock(m_poster->lock);
        m_poster->target = nullptr;
    }
    m_handler.reset();
}

void CCamQuery::setKeepAliveMode(bool on)
{
    m_keepAlive = on;
    if (m_handler)
        m_handler->setKeepAlive(on);
}

void CCamQuery::setNetworkTimeout(int32_t ms)
{
    m_timeout = ms;
    if (m_handler)
        m_handler->setTimeout(ms);
}

void CCamQuery::setMaxAnswerBytes(qsizetype bytes)
{
    m_maxAnswer = std::max<qsizetype>(bytes, 0);
    if (m_handler)
        m_handler->setMaxAnswer(static_cast<size_t>(m_maxAnswer));
}

int32_t CCamQuery::ContentLength() const
{
    return m_handler ? m_handler->contentLength() : 0;
}

int32_t CCamQuery::ResponseLength() const
{
    return m_handler ? m_handler->receivedLength() : 0;
}

bool CCamQuery::ensureHandler()
{
    const bool relay = !m_dispatcher.isEmpty();
    if (m_handler && m_brand == m_handlerBrand && m_handlerRelay == relay) {
        // A changed relay list applies at once, not only to the next handler.
        if (relay)
            if (auto* dispatcher = dynamic_cast<CDispatcher*>(m_handler.get()))
                dispatcher->setRelays(narrow(m_dispatcher));
        return true;
    }
    if (m_handler) {
        if (m_cancelling)
            return false;
        Cancel();
        m_handler.reset();
    }
    m_handler = createCamera(narrow(m_dispatcher), m_brand);
    if (!m_handler) {
        m_handlerBrand = -1;
        return false;
    }
    m_handlerBrand = m_brand;
    m_handlerRelay = relay;
    m_handler->setKeepAlive(m_keepAlive);
    m_handler->setTimeout(m_timeout);
    m_handler->setMaxAnswer(static_cast<size_t>(m_maxAnswer));
    return true;
}

QVariant CCamQuery::convertAnswer(int32_t format) const
{
    if (format == RTPE_STRING)
        return m_handler->withAnswer([](std::string_view a) { return QVariant(widen(a)); });
    if (format == RTPE_BYTEARRAY)
        return m_handler->withAnswerBytes(
            [](std::string_view a) { return QVariant(QByteArray(a.data(), static_cast<qsizetype>(a.size()))); });
    return {};
}

long CCamQuery::OpenURL(const QString& url, int32_t format, QVariant* result)
{
    return OpenURLEx(url, HTTP_GET, QVariant(), format, result);
}

long CCamQuery::OpenURLEx(const QString& url, int32_t method, const QVariant& data, int32_t format, QVariant* result)
{
    if (result)
        *result = QVariant();
    // The handler carries one request at a time: one still running on the
    // worker (Execute) ends first.
    if (m_worker) {
        if (m_keepAlive && m_handler)
            m_handler->closeKeptRequest();
        waitForWorker();
    }
    if (!ensureHandler())
        return S_FALSE;
    m_handler->setProxy(narrow(m_proxy));
    m_handler->rearm();
    std::string body;
    const bool hasBody = bodyOf(data, body);
    const int32_t code = m_handler->request(withLogin(url), method, hasBody ? body.data() : nullptr, hasBody ? body.size() : 0);
    m_lastCode = code;
    m_lastInfo = m_handler->info();
    if (!result)
        return S_OK;
    if (code != 0) {
        if (format == RTPE_STRING)
            *result = QVariant(QString(""));
        else if (format == RTPE_BYTEARRAY)
            *result = QVariant(QByteArray(""));
    } else {
        *result = convertAnswer(format);
    }
    return S_OK;
}

long CCamQuery::Execute(const QString& url)
{
    trace("Execute");
    return ExecuteEx(url, HTTP_GET, QVariant());
}

long CCamQuery::ExecuteEx(const QString& url, int32_t method, const QVariant& data)
{
    trace("MainThread " + std::to_string(reinterpret_cast<uintptr_t>(QThread::currentThreadId())));
    if (url.isNull() || !ensureHandler()) {
        _FireEvent_OnError(-1, -1);
        return S_FALSE;
    }
    m_handler->setProxy(narrow(m_proxy));
    if (m_keepAlive) {
        m_handler->closeKeptRequest();
        waitForWorker();
    } else {
        if (m_cancelling) {
            _FireEvent_OnError(-1, -1);
            return S_FALSE;
        }
        Cancel();
    }
    m_handler->rearm();
    // Each request owns its copies of URL and body, and shares the handler,
    // so that a worker outliving the wait below still has what it uses.
    auto worker = std::make_shared<Worker>();
    std::string body;
    const bool hasBody = bodyOf(data, body);
    std::thread([handler = m_handler, poster = m_poster, worker, target = withLogin(url), method, body = std::move(body), hasBody] {
        const int32_t code = handler->request(target, method, hasBody ? body.data() : nullptr, hasBody ? body.size() : 0);
        const int32_t info = handler->info();
        {
            std::lock_guard lock(poster->lock);
            if (CCamQuery* query = poster->target) {
                mrv::qtpost::invokeAcrossThreads(query, [query, code, info] {
                    if (code != 0)
                        query->_FireEvent_OnError(code, info);
                    else
                        query->_FireEvent_OnStateChange(0);
                });
            }
        }
        std::lock_guard lock(worker->lock);
        worker->done = true;
        worker->ended.notify_all();
    }).detach();
    m_worker = std::move(worker);
    return S_OK;
}

std::string CCamQuery::withLogin(const QString& url) const
{
    std::string text = narrow(url);
    const size_t scheme = text.find("://");
    if (m_user.isEmpty() || scheme == std::string::npos)
        return text;
    url::Parts parts;
    if (url::split(text, parts) && !parts.user.empty())
        return text;
    return text.substr(0, scheme + 3) + url::encode(narrow(m_user)) + ":" + url::encode(narrow(m_password)) + "@" +
           text.substr(scheme + 3);
}

void CCamQuery::waitForWorker()
{
    if (!m_worker)
        return;
    trace("_waitforthread");
    {
        std::unique_lock lock(m_worker->lock);
        if (!m_worker->ended.wait_for(lock, std::chrono::milliseconds(5000), [this] { return m_worker->done; })) {
            // Still at it: stopped, so that no later request shares the
            // handler with it.
            lock.unlock();
            if (m_handler)
                m_handler->abort();
            lock.lock();
            m_worker->ended.wait(lock, [this] { return m_worker->done; });
        }
    }
    trace("_END waitforthread");
    m_worker.reset();
}

long CCamQuery::GetResponse(int32_t format, QVariant* result) const
{
    if (!result)
        return S_FALSE;
    if (!m_handler) {
        *result = QVariant();
        return S_FALSE;
    }
    *result = convertAnswer(format);
    return S_OK;
}

long CCamQuery::GetLastError(int32_t* code, int32_t* info) const
{
    if (code)
        *code = m_lastCode;
    if (info)
        *info = m_lastInfo;
    return S_OK;
}

long CCamQuery::Cancel()
{
    if (m_cancelling)
        trace("Already cancelling");
    m_cancelling = true;
    if (m_handler)
        m_handler->abort();
    waitForWorker();
    m_cancelling = false;
    return S_OK;
}

long CCamQuery::_FireEvent_OnStateChange(short state)
{
    emit OnStateChange(state);
    return S_OK;
}

long CCamQuery::_FireEvent_OnError(int32_t code, int32_t info)
{
    emit OnError(code, info);
    return S_OK;
}

} // namespace mrv::falloway
