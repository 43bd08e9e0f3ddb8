#include "COnDemandRec.h"

#include "CConnectionManager.h"

#include "Fulbrisk/CODRecHelper.h"
#include "Fulbrisk/Fulbrisk.h"

namespace mrv::relay {

COnDemandRec::COnDemandRec() : token_(acquireToken()) {}

COnDemandRec::~COnDemandRec()
{
    Stop();
    releaseToken(token_);
}

bool COnDemandRec::Stop()
{
    stop_.set();
    keepAlive_.set(); // wakes the keep-alive wait, which then sees the stop
    return CGenericWorker::Stop();
}

void COnDemandRec::SetRequest(const OnDemandRequestRecord& request)
{
    std::lock_guard<std::mutex> g(lock_);
    request_ = request;
}

OnDemandRequestRecord COnDemandRec::Request() const
{
    std::lock_guard<std::mutex> g(lock_);
    return request_;
}

int COnDemandRec::Run()
{
    OnDemandRequestRecord request;
    {
        std::lock_guard<std::mutex> g(lock_);
        request_.token = token_;
        request = request_;
    }
    auto helper = fulbrisk::Create<fulbrisk::CODRecHelper>();
    bool byItself = true;
    if (helper) {
        helper->put_Server(serverAddress());
        helper->put_Port(serverPort());
        helper->put_SessionId(request.sessionId);
        const int recording = helper->StartRecording(request.camId, request.profileId);
        if (recording != -1) {
            {
                std::lock_guard<std::mutex> g(lock_);
                request_.recId = recording;
            }
            // Stop and keep-alive share one wait: the stop wins.
            for (;;) {
                if (stop_.isSet()) {
                    byItself = false;
                    break;
                }
                if (!keepAlive_.wait(kKeepAliveMs))
                    break;
                if (stop_.isSet()) {
                    byItself = false;
                    break;
                }
                helper->KeepAlive();
            }
            {
                std::lock_guard<std::mutex> g(lock_);
                // Cleared, so that no later request finds the worker.
                request_ = OnDemandRequestRecord{};
                request_.recId = 0;
            }
            helper->StopRecording();
        }
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        request_.recId = -2;
    }
    if (byItself) {
        // A worker that ended by itself gives its slot back.
        ended_ = true;
        if (auto* manager = CConnectionManager::Instance())
            manager->Post(CConnectionManager::kMsgOnDemandEnded, slot_);
    }
    return 0;
}

} // namespace mrv::relay
