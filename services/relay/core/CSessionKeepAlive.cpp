#include "CSessionKeepAlive.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "mrv/url/Url.h"

#include <QString>
#include <QVariant>

namespace mrv::relay {

CSessionKeepAlive::~CSessionKeepAlive()
{
    stop_.set();
    CGenericWorker::Stop();
}

std::string CSessionKeepAlive::Address(const std::string& server, int port, const std::string& sessionId)
{
    return "http://" + server + ":" + std::to_string(port)
           + "/httpapi2/sessionkeepalive.php?sessionid=" + url::encode(sessionId);
}

int CSessionKeepAlive::AddRef()
{
    std::lock_guard<std::mutex> g(lock_);
    if (++count_ == 1) {
        stop_.reset();
        Start();
    }
    return count_;
}

int CSessionKeepAlive::Release()
{
    std::lock_guard<std::mutex> g(lock_);
    if (--count_ <= 0) {
        stop_.set();
        CGenericWorker::Stop();
    }
    return count_;
}

int CSessionKeepAlive::Run()
{
    const std::string address = Address(serverAddress(), serverPort(), sessionId_);
    falloway::CCamQuery control;
    while (!stop_.wait(kIntervalMs)) {
        QVariant result;
        control.OpenURL(QString::fromStdString(address), falloway::RTPE_STRING, &result);
    }
    return 0;
}

} // namespace mrv::relay
