#include "detection/CDetectBase.h"

#include "Falloway/CCamQuery.h"

#include <QVariant>

namespace mrv::brennix {

using falloway::CCamQuery;

CDetectBase::CDetectBase(QObject* parent) : QObject(parent), m_CamQuery(std::make_unique<CCamQuery>())
{
    m_CamQuery->setNetworkTimeout(7000);
    // Each request the query control starts is reported once, in order:
    // the n-th report belongs to the n-th request.
    connect(m_CamQuery.get(), &CCamQuery::OnStateChange, this, [this](short) {
        if (m_inExecute || ++m_reported != m_awaited || !m_Detecting)
            return;
        answerReady();
    });
    connect(m_CamQuery.get(), &CCamQuery::OnError, this, [this](int code, int info) {
        if (m_inExecute) {
            // The query control could not start the request.
            m_syncError = true;
            m_syncCode = code;
            m_syncInfo = info;
            return;
        }
        if (++m_reported != m_awaited || !m_Detecting)
            return;
        requestFailed(code, info);
    });
}

CDetectBase::~CDetectBase()
{
    m_Detecting = false;
    m_CamQuery->Cancel();
}

void CDetectBase::setNetworkTimeout(std::int32_t ms) { m_CamQuery->setNetworkTimeout(ms); }

void CDetectBase::Cancel()
{
    m_Detecting = false;
    m_CamQuery->Cancel();
}

void CDetectBase::beginDetection()
{
    m_CamQuery->setDispatcher(Dispatcher);
    m_CamQuery->Cancel();
    m_Detecting = true;
}

void CDetectBase::cancelRequest() { m_CamQuery->Cancel(); }

void CDetectBase::execute(const QString& url, std::int32_t queryBrand, const QString& brand, int step, int stage)
{
    if (url.isEmpty())
        return requestFailed(-1, -1); // the driver has no request for this variant
    m_CamQuery->setBrand(queryBrand);
    emit RequestSent(brand, step, stage);
    m_inExecute = true;
    m_syncError = false;
    const long started = m_CamQuery->Execute(url);
    m_inExecute = false;
    if (started != falloway::S_OK)
        return requestFailed(m_syncError ? m_syncCode : -1, m_syncError ? m_syncInfo : -1);
    m_awaited = ++m_sent;
}

void CDetectBase::finish(bool completed, short reason)
{
    m_Detecting = false;
    if (completed)
        emit DetectionCompleted();
    else
        emit DetectionError(reason);
}

QString CDetectBase::answerText() const
{
    QVariant v;
    m_CamQuery->GetResponse(falloway::RTPE_STRING, &v);
    return v.toString();
}

QByteArray CDetectBase::answerBytes() const
{
    QVariant v;
    m_CamQuery->GetResponse(falloway::RTPE_BYTEARRAY, &v);
    return v.toByteArray();
}

} // namespace mrv::brennix
