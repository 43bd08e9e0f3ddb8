#include "frmcontainer.h"

#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteServices.h"
#include "mrv/platform/Text.h"

#include <unistd.h>

namespace mrv::bellasis {

using mrv::monitor::kError;
using mrv::monitor::kFailedCheck;
using mrv::monitor::kInformation;
using mrv::platform::ServiceControl;

namespace {
// The first check comes 5 s after the start, every later one 2 s after the
// end of the one before.
constexpr int kFirstCheckMs = 5000;
constexpr int kCheckMs = 2000;
constexpr int kMailslotMs = 500;
// After a start of the service, the keep-alive gets this many one-second
// waits to show up before the service counts as operational anyway.
constexpr int kGraceWaits = 30;
} // namespace

qint16 ServiceState()
{
    const std::string unit = mrv::platform::suiteServiceUnit("u_vssvcpro").value_or("corrimar");
    if (ServiceControl::backend() == ServiceControl::Backend::PidFiles)
        return ServiceControl::pid(unit) ? 0 : -1;
    switch (ServiceControl::query(unit)) {
    case ServiceControl::State::Running:
        return 0;
    case ServiceControl::State::Stopped:
        return -1;
    case ServiceControl::State::NotInstalled:
    case ServiceControl::State::Unknown:
        break;
    }
    return -2;
}

frmcontainer::frmcontainer(mrv::monitor::MonitorFrame& frame, std::unique_ptr<mrv::platform::MailslotServer> slot,
                           QObject* parent)
    : QObject(parent)
    , frame_(frame)
    , slot_(std::move(slot))
    , query_(&ServiceState)
{
    TmrSvc2.setSingleShot(true);
    graceTimer_.setSingleShot(true);
    connect(&TmrSvc2, &QTimer::timeout, this, &frmcontainer::TmrSvc2_Timer);
    connect(&TmrMailSlot, &QTimer::timeout, this, &frmcontainer::TmrMailSlot_Timer);
    connect(&graceTimer_, &QTimer::timeout, this, &frmcontainer::graceStep);
}

frmcontainer::~frmcontainer() = default;

void frmcontainer::Load()
{
    lastState_ = -255;
    // Without the event the recording service's keep-alive cannot be
    // followed (an event another user made first is never taken): the
    // monitor says so and why, and goes on with the service's state alone.
    std::string why;
    if (!keepAlive_.StartKeepAlive(0, &why))
        frame_.log().Report(QStringLiteral("the keep-alive event cannot be made: ") + QString::fromStdString(why),
                            kError, QString(), 0, 1);
    TmrSvc2.start(kFirstCheckMs);
    TmrMailSlot.start(kMailslotMs);
}

qint32 frmcontainer::report(int textNumber, quint8 severity, quint8 kind)
{
    return frame_.ReportTextNonBlank(textNumber, severity, QString::number(textNumber), kind);
}

void frmcontainer::rearm()
{
    if (!unloaded_)
        TmrSvc2.start(kCheckMs);
}

void frmcontainer::TmrSvc2_Timer()
{
    const qint16 state = query_();
    const bool changed = state != lastState_;
    lastState_ = state;
    if (state < 0)
        lastOperation_ = -2; // a later return to running reports 948 again
    if (state == 0) {
        if (changed)
            report(kTextServiceStarted, kInformation, kServiceKind);
        operationCheck(changed); // re-arms when done
        return;
    }
    if (changed)
        report(state == -1 ? kTextServiceStopped : kTextServiceUnreachable, kError, kServiceKind);
    rearm();
}

void frmcontainer::operationCheck(bool changed)
{
    if (!changed) {
        finishOperation(keepAlive_.IsAlive() ? 0 : -1);
        return;
    }
    // Just started: operational once a keep-alive of the new run was seen,
    // not operational when none came within the grace time. The other
    // timers (the watcher, the mailslot) go on meanwhile; this check does
    // not.
    graceWaits_ = 0;
    graceSignals_ = keepAlive_.signalCount();
    graceStep();
}

void frmcontainer::graceStep()
{
    if (unloaded_)
        return;
    if (keepAlive_.signalCount() != graceSignals_) {
        finishOperation(0);
        return;
    }
    if (graceWaits_ >= kGraceWaits) {
        finishOperation(-1);
        return;
    }
    ++graceWaits_;
    graceTimer_.start(1000);
}

void frmcontainer::finishOperation(qint16 state)
{
    if (state != lastOperation_) {
        if (state == -1) {
            // Not operational only while the service still runs: a service
            // that stopped meanwhile has its own report.
            if (query_() == 0)
                report(kTextNotOperational, kFailedCheck, kServiceKind);
        } else if (state == 0) {
            report(kTextOperational, kInformation, kServiceKind);
        }
    }
    lastOperation_ = state;
    rearm();
}

bool frmcontainer::trustedWriter(const mrv::platform::MailslotMessage& message) const
{
    return message.uid == ::getuid() || message.uid == 0;
}

void frmcontainer::TmrMailSlot_Timer()
{
    if (!slot_)
        return;
    while (auto message = slot_->readMessage(std::chrono::milliseconds(0))) {
        handleMessage(*message);
        if (unloaded_)
            return;
    }
}

void frmcontainer::handleMessage(const mrv::platform::MailslotMessage& message)
{
    const std::string_view raw(reinterpret_cast<const char*>(message.bytes.data()), message.bytes.size());
    QString text = QString::fromStdString(mrv::platform::cp1252ToUtf8(raw.substr(0, raw.find('\0'))));
    auto& log = frame_.log();
    if (text == QLatin1String("OFF") || text == QLatin1String("ON")) {
        // Switching every report off is for the suite's own programs only.
        if (!trustedWriter(message))
            return;
        if (text == QLatin1String("OFF")) {
            log.Report(text, kInformation, QString(), 0, 1);
            log.setSuspended(true);
        } else {
            log.setSuspended(false);
            log.Report(text, kInformation, QString(), 0, 1);
        }
        return;
    }
    QString line = text;
    QString tag;
    const qsizetype dollar = text.indexOf(QLatin1Char('$'));
    if (dollar >= 0) {
        line = text.left(dollar);
        tag = text.mid(dollar + 1);
    }
    const QStringList parts = line.split(QLatin1Char('#'));
    if (parts.size() != 2) {
        log.ReportNonBlank(line, kFailedCheck, tag, 0, 1);
        return;
    }
    bool ok = false;
    const int flag = parts[0].trimmed().toInt(&ok);
    if (!ok)
        return; // not a line of the service: dropped
    if (flag != 0)
        log.ReportNonBlank(parts[1], kFailedCheck, tag, 0, 1);
    else
        log.Report(parts[1], kInformation, tag, 0, 1);
}

void frmcontainer::Unload()
{
    if (unloaded_)
        return;
    TmrSvc2.stop();
    TmrMailSlot.stop();
    graceTimer_.stop();
    unloaded_ = true;
    frame_.ReportText(mrv::monitor::kTextRunEnd, kInformation, QString::number(mrv::monitor::kTextRunEnd), 0);
    keepAlive_.StopKeepAlive();
    slot_.reset();
    emit finished();
}

} // namespace mrv::bellasis
