#include "detection/CCamDetect.h"

#include "detection/BrandProbes.h"
#include "network/C_MacCam.h"

#include "Falloway/CamQueryTypes.h"
#include "Falloway/modICQTools.h"
#include "Quillon/C_Cam.h"

#include <QStringList>

namespace mrv::brennix {

using namespace detection;

namespace {

// Six upper-case pairs of an address-table entry; "" when the table has
// none (never six zero pairs, which would pass for a MAC address).
QString tableMac(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.left(6) == QByteArray(6, '\0'))
        return {};
    QStringList p;
    for (int i = 0; i < 6; ++i)
        p << QStringLiteral("%1").arg(i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0, 2, 16, QLatin1Char('0')).toUpper();
    return p.join(QLatin1Char(':'));
}

} // namespace

CCamDetect::CCamDetect(QObject* parent) : CDetectBase(parent) {}

CCamDetect::~CCamDetect() = default;

QString CCamDetect::Brand() const { return m_Cam ? m_Cam->Brand() : QString(); }
QString CCamDetect::Model() const { return m_Cam ? m_Cam->Model() : QString(); }

void CCamDetect::Detect()
{
    m_BrandIdx = AXIS;
    m_Step = 0;
    beginDetection();
    m_tried.clear();
    startBrand(AXIS, 0);
}

void CCamDetect::startBrand(std::int16_t brand, int step)
{
    m_BrandIdx = brand;
    m_Step = step;
    m_Stage = 0;
    const BrandProbe* probe = probeFor(static_cast<CAMBRAND>(brand));
    // A make without a row, or one tried already in this detection, counts
    // as a rejected answer: the search goes on and never cycles.
    if (!probe || !m_tried.insert({brand, step}).second) {
        failureRules(-1, 0);
        return;
    }
    m_Cam = std::make_unique<quillon::C_Cam>();
    m_Cam->setBrand(brandKey(static_cast<CAMBRAND>(brand)));
    if (probe->variants)
        m_Cam->setBrandConectionString(QString::number(step + 1));
    m_Cam->setRemoteMode(RemoteMode);
    m_Cam->setRemoteIP(RemoteIP);
    m_Cam->setRemotePort(RemotePort);
    m_Cam->setRemotePwd(RemotePwd);
    m_Cam->setUseProxy(UseProxy);
    m_Cam->setRemotePortProxy(RemotePortProxy);
    m_Cam->setip(ip);
    m_Cam->setPort(Port);
    m_Cam->setUsr(Login);
    m_Cam->setPwd(password);
    sendRequest(0);
}

void CCamDetect::sendRequest(int stage)
{
    const BrandProbe* probe = probeFor(static_cast<CAMBRAND>(m_BrandIdx));
    QString url;
    if (stage == 0) {
        // CANON's model requests are plain HTTP; the MAC request keeps the
        // handler of the model request.
        m_queryBrand = m_BrandIdx == CANON ? falloway::CB_NONE : falloway::GetCamQueryBrand(m_Cam->Brand());
        url = m_Cam->ModelConectionString();
    } else {
        if (probe && probe->macFromTableOnly(m_Step))
            return processAnswer(1);
        url = m_Cam->MACConnectionString();
    }
    execute(url, m_queryBrand, brandKey(static_cast<CAMBRAND>(m_BrandIdx)), m_Step, stage);
}

detection::Answer CCamDetect::answer()
{
    Answer a;
    a.text = answerText();
    a.bytes = answerBytes();
    a.step = m_Step;
    a.setModel = [this](const QString& model) {
        m_Cam->setModel(model);
        return m_Cam->LoadCfgFromDb();
    };
    a.macFromTable = [this] { return macFromTable(); };
    a.redirect = [this](CAMBRAND brand, int step) {
        m_BrandIdx = brand;
        m_Step = step;
    };
    return a;
}

void CCamDetect::processAnswer(int stage)
{
    try {
        const BrandProbe* probe = probeFor(static_cast<CAMBRAND>(m_BrandIdx));
        const Answer a = answer();
        if (stage == 0) {
            if (isErrorPage(a.text)) {
                failureRules(-1, 0);
                return;
            }
            const Result r = probe->model(a);
            if (r.verdict == Verdict::End)
                return finish(false, 0);
            if (r.verdict == Verdict::Reject || !acceptableModel(m_Cam->Model(), m_Cam->Brand())) {
                failureRules(-1, 0);
                return;
            }
            m_Stage = 1;
            sendRequest(1);
            return;
        }
        const Result r = probe->mac(a);
        if (r.verdict == Verdict::End)
            return finish(false, 0);
        if (r.verdict == Verdict::Reject) {
            failureRules(-1, 0);
            return;
        }
        m_MAC = r.value.toUpper();
        finish(true);
    } catch (...) {
        finish(false, 0);
    }
}

void CCamDetect::failureRules(std::int32_t code, std::int32_t info)
{
    try {
        cancelRequest();
        const std::int16_t brand = m_BrandIdx;
        if (code >= 12000 && code <= 12999) {
            if (code == 12002) {
                if (brand == AXIS)
                    return startBrand(EQUITEL, 0);
                if (brand == HONEYWELL)
                    return startBrand(TRUEN, 0);
            } else if (code == 12029 || code == 12031) {
                if (brand == AXIS)
                    return startBrand(PELCO, 0);
                if (brand >= 11 && brand <= 31)
                    return startBrand(EQUITEL, 0);
            } else if (code == 12152) {
                if (brand == AXIS)
                    return startBrand(ONVIF, 0);
                if (brand == ONVIF)
                    return startBrand(C3S, 0);
                if (brand == C3S)
                    return startBrand(ACTI, 0);
                if (brand == ARECONT)
                    return startBrand(SAMSUNG, 0);
            }
            return finish(false, 0);
        }
        if (info == 401)
            return finish(false, 2);
        const BrandProbe* probe = probeFor(static_cast<CAMBRAND>(brand));
        const int next = probe ? probe->nextStep(m_Step) : -1;
        if (next >= 0)
            return startBrand(brand, next);
        if (m_Stage == 1)
            return finish(false, 0);
        const auto& order = brandOrder();
        for (std::size_t i = 0; i + 1 < order.size(); ++i)
            if (order[i] == brand) {
                m_Step = 0;
                return startBrand(order[i + 1], 0);
            }
        finish(false, 0);
    } catch (...) {
        finish(false, 0);
    }
}

QString CCamDetect::macFromTable()
{
    if (!m_MacCam)
        m_MacCam = std::make_unique<C_MacCam>();
    m_MacCam->setRemote(RemoteMode);
    m_MacCam->setRemoteHost(RemoteIP);
    m_MacCam->setRemotePort(RemotePort);
    m_MacCam->setRemotePassword(RemotePwd);
    QString address = ip;
    return tableMac(m_MacCam->GetMACAddrByIP(address));
}

} // namespace mrv::brennix
