#pragma once
// The camera query object: executes one camera URL or generic camera command
// (such as "/getmodel" or "/gotopreset?...") through the handler its brand and
// relay setting select, synchronously (OpenURL, OpenURLEx) or on a worker
// thread whose completion arrives as OnStateChange / OnError on the thread
// that owns the object (Execute, ExecuteEx).
#include "Falloway/CamQueryTypes.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace mrv::falloway {

class CCamera;

class CCamQuery : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "Falloway.CamQuery";
    static constexpr const char* kProgIdVersion = "Falloway.CamQuery.1";
    static constexpr const char* kClassId = "{5C88B8E8-C3BE-4B4C-9641-D5C2BE703E37}";

    explicit CCamQuery(QObject* parent = nullptr);
    ~CCamQuery() override;

    int32_t Brand() const { return m_brand; }
    void setBrand(int32_t brand) { m_brand = brand; }
    bool KeepAliveMode() const { return m_keepAlive; }
    void setKeepAliveMode(bool on);
    int32_t NetworkTimeout() const { return m_timeout; }
    void setNetworkTimeout(int32_t ms);
    // The most bytes an HTTP answer may have (32 MiB unless set): a longer
    // one fails its request as a transfer error, read no further.
    qsizetype MaxAnswerBytes() const { return m_maxAnswer; }
    void setMaxAnswerBytes(qsizetype bytes);
    QString Dispatcher() const { return m_dispatcher; }
    void setDispatcher(const QString& relays) { m_dispatcher = relays.isNull() ? QString("") : relays; }
    QString HTTPProxy() const { return m_proxy; }
    void setHTTPProxy(const QString& proxy) { m_proxy = proxy.isNull() ? QString("") : proxy; }
    // The camera's login, kept apart from the request URLs: it joins a URL
    // that carries none only on its way to the handler, so no URL text of
    // the host holds it.
    void setCredentials(const QString& user, const QString& password)
    {
        m_user = user;
        m_password = password;
    }
    int32_t ContentLength() const;
    int32_t ResponseLength() const;

    // Synchronous requests. The result is a QString (RTPE_STRING), a
    // QByteArray (RTPE_BYTEARRAY) or empty (other formats, and failures:
    // then an empty text or array). S_FALSE when no handler could be made.
    long OpenURL(const QString& url, int32_t format, QVariant* result);
    long OpenURLEx(const QString& url, int32_t method, const QVariant& data, int32_t format, QVariant* result);
    // Asynchronous requests; S_FALSE (and OnError(-1, -1) at once) when the
    // request cannot start.
    long Execute(const QString& url);
    long ExecuteEx(const QString& url, int32_t method, const QVariant& data);
    long GetResponse(int32_t format, QVariant* result) const;
    long GetLastError(int32_t* code, int32_t* info) const;
    long Cancel();

    long _FireEvent_OnStateChange(short state);
    long _FireEvent_OnError(int32_t code, int32_t info);

signals:
    void OnStateChange(short State);
    void OnError(int Code, int Info);

private:
    struct Poster;
    struct Worker;

    bool ensureHandler();
    void waitForWorker();
    QVariant convertAnswer(int32_t format) const;
    std::string withLogin(const QString& url) const;

    int32_t m_brand = CB_NONE;
    int32_t m_handlerBrand = -1;
    std::shared_ptr<CCamera> m_handler;
    bool m_handlerRelay = false;
    bool m_keepAlive = false;
    int32_t m_timeout = 10000;
    qsizetype m_maxAnswer = 32 << 20;
    QString m_dispatcher = QString("");
    QString m_proxy = QString("");
    QString m_user;
    QString m_password;
    int32_t m_lastCode = 0;
    int32_t m_lastInfo = 0;
    bool m_cancelling = false;
    std::shared_ptr<Poster> m_poster;
    std::shared_ptr<Worker> m_worker;
};

} // namespace mrv::falloway
