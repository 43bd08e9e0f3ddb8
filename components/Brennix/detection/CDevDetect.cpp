#include "detection/CDevDetect.h"

#include "detection/BrandProbes.h"

#include "Falloway/modICQTools.h"
#include "Quillon/C_IODevice.h"

namespace mrv::brennix {

namespace {
const QString kMoxa = QStringLiteral("MOXA");
}

CDevDetect::CDevDetect(QObject* parent) : CDetectBase(parent) {}

CDevDetect::~CDevDetect() = default;

QString CDevDetect::Brand() const { return m_Dev ? m_Dev->Brand() : QString(); }
QString CDevDetect::Model() const { return m_Dev ? m_Dev->Model() : QString(); }

void CDevDetect::Detect()
{
    beginDetection();
    m_Dev = std::make_unique<quillon::C_IODevice>();
    m_Dev->setBrand(kMoxa);
    m_Dev->setBrandConectionString(QStringLiteral("1"));
    m_Dev->setRemoteMode(RemoteMode);
    m_Dev->setRemoteIP(RemoteIP);
    m_Dev->setRemotePort(RemotePort);
    m_Dev->setRemotePwd(RemotePwd);
    m_Dev->setUseProxy(UseProxy);
    m_Dev->setRemotePortProxy(RemotePortProxy);
    m_Dev->setip(ip);
    m_Dev->setPort(Port);
    m_Dev->setUsr(Login);
    m_Dev->setPwd(password);
    sendRequest(0);
}

void CDevDetect::sendRequest(int stage)
{
    m_Stage = stage;
    const QString url = stage == 0 ? m_Dev->ModelConectionString() : m_Dev->MACConectionString();
    execute(url, falloway::GetCamQueryBrand(kMoxa), kMoxa, 0, stage);
}

void CDevDetect::answerReady()
{
    try {
        const QString text = answerText();
        if (m_Stage == 0) {
            if (!detection::hasModelForm(text))
                return requestFailed(-1, 0);
            m_Dev->setModel(text.trimmed());
            m_Dev->LoadCfgFromDb();
            if (!detection::acceptableModel(m_Dev->Model(), m_Dev->Brand()))
                return requestFailed(-1, 0);
            return sendRequest(1);
        }
        if (text.isEmpty() || text.contains(QLatin1String("DECORUM")))
            return requestFailed(-1, 0);
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        m_MAC = (space < 0 ? text : text.left(space)).trimmed().toUpper();
        finish(true);
    } catch (...) {
        finish(false, 0);
    }
}

void CDevDetect::requestFailed(std::int32_t code, std::int32_t info)
{
    cancelRequest();
    if (code >= 12000 && code <= 12999)
        return finish(false, 0);
    if (info == 401)
        return finish(false, 2);
    if (m_Stage == 0)
        return finish(false, 0); // MOXA is the only make
    m_MAC.clear();                // identified without a MAC
    finish(true);
}

} // namespace mrv::brennix
