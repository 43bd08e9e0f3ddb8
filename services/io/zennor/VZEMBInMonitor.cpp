#include "VZEMBInMonitor.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "Falloway/modICQTools.h"
#include "Gavrel/CGavrel.h"
#include "Quillon/C_Cam.h"
#include "Quillon/C_IODevice.h"
#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "camera/CamFromRecord.h"
#include "database/C_DBConnection.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"

#include "CHawkridge.h"

#include <QVariant>

namespace mrv::zennor {

VZEMBInMonitor::VZEMBInMonitor(brennix::C_DBConnection* db, QObject* parent)
    : QObject(parent)
    , db_(db)
    , camRecord_(std::make_unique<brennix::C_DBCam>())
    , camq_(std::make_unique<falloway::CCamQuery>())
    , MRVMovDetLevel_(std::make_unique<netzemb::MRVNetZEMBControl>())
{
    camq_->setKeepAliveMode(true);
    tmrQuery_.setSingleShot(true);
    tmrQuery_.setInterval(250);
    connect(&tmrQuery_, &QTimer::timeout, this, &VZEMBInMonitor::poll);
    tmrSec_.setInterval(1000);
    connect(&tmrSec_, &QTimer::timeout, this, [this] {
        const auto ended = hold_.tick();
        if (!hold_.holding())
            tmrSec_.stop();
        if (ended && InputChanged)
            InputChanged(id_, *ended);
    });
    connect(camq_.get(), &falloway::CCamQuery::OnStateChange, this, [this](short state) {
        if (state == 0)
            onAnswer();
    });
    connect(camq_.get(), &falloway::CCamQuery::OnError, this, [this](int, int) { rearm(); });
    // A broken or failed stream is opened again by the control itself.
    MRVMovDetLevel_->OnNewState = [this](const QString& text, int) { onStreamText(text); };
}

VZEMBInMonitor::~VZEMBInMonitor() { StopMon(); }

int VZEMBInMonitor::SetInputInfo(int id, int kind, int code, int intype, int innum)
{
    StopMon();
    cam_.reset();
    device_.reset();
    id_ = id;
    sourceKind_ = kind;
    source_ = SourceInfo{};
    source_.kind = intype;
    if (innum < -32768 || innum > 32767)
        return -1;
    source_.n = innum;
    if (kind == 0) {
        camRecord_->setDBConn(db_);
        if (camRecord_->LoadCamera(static_cast<std::int16_t>(code)) != 0)
            return -1;
        cam_ = std::make_unique<quillon::C_Cam>();
        cam_->setBrand(camRecord_->Brand);
        brennix::SetCamFromDBCam(*camRecord_, *cam_);
        cam_->setModel(camRecord_->Model());
        cam_->LoadCfgFromDb();
        source_.make = camRecord_->Brand;
        source_.model = camRecord_->Model();
        source_.api = camRecord_->Hawkridge().HTTPAPIVersion();
        source_.channels = camRecord_->num;
        return 0;
    }
    brennix::C_DBIODevice record;
    record.setDBConn(db_);
    if (record.LoadDevice(static_cast<std::int16_t>(code)) != 0)
        return -1;
    device_ = std::make_unique<quillon::C_IODevice>();
    device_->setBrand(record.Brand);
    device_->setModel(record.Model);
    device_->LoadCfgFromDb();
    device_->setip(record.ip);
    device_->setPort(record.Port);
    device_->setUsr(record.usr);
    device_->setPwd(record.Pwd);
    gavrel::CGavrel props;
    props.setBrand(record.Brand.toStdString());
    props.setModel(record.Model.toStdString());
    props.LoadProperties();
    portsPerUnit_ = props.InputsPerModule();
    source_.ioDevice = true;
    return 0;
}

int VZEMBInMonitor::StartMon()
{
    hold_.reset();
    lastState_ = -1;
    tmrSec_.stop();
    stopped_ = false;
    if (sourceKind_ == 1) {
        if (!device_ || portsPerUnit_ <= 0 || source_.n < 0)
            return -1;
        camq_->setBrand(0);
        pollUrl_ = device_->IOReadInputConnectionString(static_cast<std::uint8_t>(source_.n / portsPerUnit_),
                                                        static_cast<std::uint8_t>(source_.n % portsPerUnit_));
        tmrQuery_.start();
        return 0;
    }
    if (!cam_)
        return -1;
    camq_->setBrand(falloway::GetCamQueryBrand(source_.make));
    const MonitorPlan plan = PlanFor(source_.make, source_.kind, source_.n, source_.api, source_.model, source_.channels);
    if (plan.way == MonitorPlan::Way::None)
        return 0;
    if (plan.url != MonitorPlan::Url::MotionLevel && (source_.n < 0 || source_.n > 255))
        return -1;
    if (plan.way == MonitorPlan::Way::Stream)
        return startStream(plan);
    switch (plan.url) {
    case MonitorPlan::Url::InputString:
        pollUrl_ = cam_->IOInputConnectionString(static_cast<std::uint8_t>(source_.n));
        break;
    case MonitorPlan::Url::OutputString:
        pollUrl_ = cam_->IOOutputConnectionString(static_cast<std::uint8_t>(source_.n));
        break;
    case MonitorPlan::Url::MotionLevel:
        pollUrl_ = cam_->GetMotionDetectionLevel(plan.argument);
        break;
    }
    tmrQuery_.start();
    return 0;
}

void VZEMBInMonitor::StopMon()
{
    stopped_ = true;
    tmrQuery_.stop();
    // A hold that would end after the stop must not report for a later
    // binding.
    tmrSec_.stop();
    hold_.reset();
    camq_->Cancel();
    MRVMovDetLevel_->Stop();
}

int VZEMBInMonitor::startStream(const MonitorPlan& plan)
{
    const QString url = plan.url == MonitorPlan::Url::InputString
                            ? cam_->IOInputConnectionString(static_cast<std::uint8_t>(source_.n))
                            : cam_->GetMotionDetectionLevel(plan.argument);
    if (source_.make == QLatin1String("3S")) {
        // These cameras answer their event stream only after a request for
        // their model; the answer itself is not needed.
        falloway::CCamQuery model;
        model.setBrand(falloway::GetCamQueryBrand(source_.make));
        QVariant ignored;
        model.OpenURL(cam_->ModelConectionString(), falloway::RTPE_STRING, &ignored);
        model.Cancel();
    }
    MRVMovDetLevel_->setEndMarker(plan.endMarker);
    MRVMovDetLevel_->setStartMarker(plan.startMarker);
    MRVMovDetLevel_->setReconnect(true);
    MRVMovDetLevel_->setUsername(cam_->Usr());
    MRVMovDetLevel_->setPassword(cam_->Pwd());
    MRVMovDetLevel_->setURL(url);
    MRVMovDetLevel_->Play();
    return 0;
}

void VZEMBInMonitor::onStreamText(const QString& text)
{
    // A text the make's rule cannot read, or one it ignores, changes nothing.
    if (!stopped_)
        report(ParseStreamText(source_, text));
}

void VZEMBInMonitor::poll()
{
    if (stopped_)
        return;
    camq_->Cancel();
    if (camq_->Execute(pollUrl_) != 0)
        rearm();
}

void VZEMBInMonitor::onAnswer()
{
    QString answer;
    const bool bosch = sourceKind_ == 0 && source_.make == QLatin1String("BOSCH");
    QVariant value;
    if (bosch) {
        camq_->GetResponse(falloway::RTPE_BYTEARRAY, &value);
        const QByteArray bytes = value.toByteArray();
        answer = bytes.isEmpty() ? QString() : QString::number(static_cast<unsigned char>(bytes[0]));
    } else {
        camq_->GetResponse(falloway::RTPE_STRING, &value);
        answer = value.toString();
    }
    report(ParseAnswer(source_, answer));
    rearm();
}

void VZEMBInMonitor::report(std::optional<int> state)
{
    // An answer that cannot be read changes nothing.
    if (!state || stopped_)
        return;
    if (source_.kind == kMotion && !source_.ioDevice) {
        const auto now = hold_.onState(*state);
        if (hold_.holding() && !tmrSec_.isActive())
            tmrSec_.start();
        if (now && InputChanged)
            InputChanged(id_, *now);
        return;
    }
    // Inputs and outputs report every change at once, without a hold.
    if (*state == lastState_)
        return;
    lastState_ = *state;
    if (InputChanged)
        InputChanged(id_, *state);
}

void VZEMBInMonitor::rearm()
{
    if (!stopped_)
        tmrQuery_.start();
}

} // namespace mrv::zennor
