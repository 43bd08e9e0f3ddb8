/*
 * Tests the cameras one after another without blocking: Run loads the list, CheckCameraIPConn
 * starts one stream and returns, and loop_ waits for what follows. A control event or tmrOut leads
 * to outcome, which records the result and starts tmrCheck; its handler advances position_ and
 * calls CheckCameraIPConn again. Past the last camera, or after an exception in a step,
 * FinishCameraIPConn builds the summary and quits the loop. A running tmrOut also serves as the
 * state "this camera has no outcome yet". finished_ is never cleared, so one object carries one
 * pass.
 */
#include "frmcontainer.h"

#include "camera/C_DBCam.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>
#include <stdexcept>

namespace mrv::ossland {

using mrv::camctrl::CMorvaneCamCtrl;
using mrv::monitor::kError;
using mrv::monitor::kFailedCheck;

namespace {

// Stream kinds of a camera record (low four bits of its stream byte).
enum StreamKind { kMjpeg = 0, kMpeg2 = 1, kMpeg2Multicast = 2, kMpeg4 = 3, kMpeg4Multicast = 4, kH264 = 5,
                  kH264Multicast = 6, kMxpeg = 7 };

// The "0: " gives exceptions the same form as the query failure in GetCameras; with the step's
// name in front, a line reads "CheckCameraIPConn 0: <message>".
QString errorText(const std::exception& e) { return QStringLiteral("0: ") + QString::fromLocal8Bit(e.what()); }

} // namespace

frmcontainer::frmcontainer(mrv::monitor::MonitorFrame& frame, QString dispatcher, QObject* parent)
    : QObject(parent)
    , frame_(frame)
    , dispatcher_(std::move(dispatcher))
    , CImg(std::make_unique<CMorvaneCamCtrl>())
{
    // The control keeps to its own network time-out and never reconnects: a
    // camera gets one connection.
    CImg->setNetworkTimeout(20000);
    CImg->setAutoStart(0);
    CImg->setReconnect(0);
    tmrOut.setSingleShot(true);
    tmrOut.setInterval(kOutMs);
    tmrCheck.setSingleShot(true);
    tmrCheck.setInterval(kCheckMs);
    connect(CImg.get(), &CMorvaneCamCtrl::OnNewImage, this, &frmcontainer::CImg_OnNewImage);
    connect(CImg.get(), &CMorvaneCamCtrl::OnConnectionFailed, this, &frmcontainer::CImg_OnConnectionFailed);
    connect(CImg.get(), &CMorvaneCamCtrl::OnConnectionBroken, this, &frmcontainer::CImg_OnConnectionBroken);
    connect(&tmrOut, &QTimer::timeout, this, &frmcontainer::TmrOut_Timer);
    connect(&tmrCheck, &QTimer::timeout, this, &frmcontainer::TmrCheck_Timer);
}

frmcontainer::~frmcontainer() { Unload(); }

// finished_ is tested before exec() because a quit() sent to a loop that is not yet running is
// lost: if the first camera's step had already ended the pass, the loop would wait with no timer
// left to end it.
QString frmcontainer::Run()
{
    if (GetCameras() != 0 || cameras_.isEmpty()) {
        FinishCameraIPConn();
        return summary_;
    }
    position_ = 0;
    if (CheckCameraIPConn() == 0 && !finished_)
        loop_.exec();
    return summary_;
}

int frmcontainer::GetCameras()
{
    results_.reset();
    frame_.log().resetFailures();
    cameras_.clear();
    QSqlQuery q(frame_.db().ADODBConnection()->database());
    if (!q.exec(QStringLiteral("select cod,num ,brnd from ref where cod>-1 order by cod asc"))) {
        frame_.log().Report(QStringLiteral("GetCameras 0: ") + q.lastError().text(), kError, QString(), 0, 1);
        return -1;
    }
    // A null num reads as 0, so such a camera stays in, as does num 1; num 2 is left out.
    while (q.next()) {
        // A device of several channels is reached through its first one; the
        // suite's own virtual cameras have no stream to reach.
        if (q.value(1).toInt() > 1 || q.value(2).toString() == QLatin1String("MORVANE"))
            continue;
        cameras_ << q.value(0).toString();
    }
    return 0;
}

int frmcontainer::CheckCameraIPConn()
{
    try {
        // Ends the previous camera's stream first: through the relay it may still be delivering
        // pictures when the pause is over.
        CImg->Stop();
        if (position_ >= cameras_.size()) {
            FinishCameraIPConn();
            return 0;
        }
        current_ = mrv::monitor::PrepareCamera(frame_.db(), static_cast<qint16>(cameras_.at(position_).toInt()));
        const mrv::brennix::C_DBCam& record = *current_.record;
        mrv::quillon::C_Cam* cam = current_.driver.get();
        CImg->setBrand(mrv::camctrl::CamCtrlBrandOf(cam->Brand().toStdString()));
        // Through the relay the stream comes whole; directly, the control
        // takes one picture ("snap") and stops.
        QString prefix;
        if (record.Dispatch) {
            CImg->setDispatcher(dispatcher_);
        } else {
            CImg->setDispatcher(QString());
            prefix = QStringLiteral("snap");
        }
        CImg->setMediaUserName(cam->Usr());
        CImg->setMediaPassword(cam->Pwd());
        const int kind = record.stream & 0x0F;
        const quint8 channel = record.num;
        // The stream byte's high four bits stay in place and the channel fills the low ones:
        // stream 0x25 with num 1 gives kind 5 (kH264) and combined 0x21.
        const quint8 combined = static_cast<quint8>(((record.stream >> 4) * 16) | channel);
        const quint8 res = record.Qu, fps = record.fs, comp = record.comp;
        // Only the bit of value 2 counts: Flags 6 gives 1, Flags 5 gives 0.
        const quint8 tv = (record.Flags & 2) ? 1 : 0;
        CImg->setRenderMode(mrv::camctrl::RM_DDRAW);
        QString type, address;
        const QString live = QStringLiteral("auto-sense");
        switch (kind) {
        case kMjpeg:
            type = QStringLiteral("mjpeg-unicast");
            address = cam->MJPEGConnectionString(combined, res, fps, comp, tv);
            break;
        case kMpeg2:
        case kMpeg2Multicast:
            type = kind == kMpeg2 ? QStringLiteral("mpeg2-unicast") : QStringLiteral("mpeg2-multicast");
            // The flag is true for the unicast kind and false for its multicast partner; the MPEG4
            // and H264 calls below follow the same pattern.
            address = cam->MPEG2ConnectionString(channel, kind == kMpeg2);
            break;
        case kMpeg4:
        case kMpeg4Multicast:
            type = live;
            address = cam->MPEG4ConnectionString(combined, kind == kMpeg4, res, fps, comp, tv);
            break;
        case kH264:
        case kH264Multicast:
            type = live;
            address = cam->H264ConnectionString(combined, kind == kH264, res, fps, comp, tv, 0, 0);
            break;
        case kMxpeg:
            type = live;
            address = cam->MxPEGConnectionString(channel, res, fps, comp, tv);
            break;
        default:
            break; // no stream of ours: the time-out ends the camera
        }
        // Started before Play, since the handlers drop an event that finds tmrOut stopped, and an
        // outcome reported during Play would be lost.
        tmrOut.start();
        if (!type.isEmpty()) {
            CImg->setMediaType(type);
            CImg->setMediaURL(prefix + address);
            CImg->Play();
        }
        return 0;
    } catch (const std::exception& e) {
        stepFailed("CheckCameraIPConn", errorText(e));
        return -1;
    }
}

// tmrOut is stopped before anything else, which closes the camera to further events. tmrCheck
// comes last, once the result is recorded, because its handler moves on and current_ is then
// replaced.
void frmcontainer::outcome(const QString& failure)
{
    tmrOut.stop();
    if (!failure.isEmpty()) {
        frame_.log().Report(failure, kFailedCheck, current_.key(), mrv::monitor::kCameraKind, 1,
                            QLatin1Char(' ') + current_.name());
        frame_.log().addFailure();
    }
    results_.add(current_, failure.isEmpty());
    tmrCheck.start();
}

// Further pictures of a stream that runs on during the pause arrive with tmrOut stopped; without
// the test each would add the same camera to the results again.
void frmcontainer::CImg_OnNewImage()
{
    if (!tmrOut.isActive())
        return;
    try {
        outcome(QString());
    } catch (const std::exception& e) {
        stepFailed("CImg_OnNewImage", errorText(e));
    }
}

void frmcontainer::CImg_OnConnectionFailed()
{
    if (!tmrOut.isActive())
        return;
    try {
        outcome(QStringLiteral("Connection Failed"));
    } catch (const std::exception& e) {
        stepFailed("CImg_OnConnectionFailed", errorText(e));
    }
}

// A connection that breaks after its first picture changes nothing: the camera has already been
// recorded as reachable.
void frmcontainer::CImg_OnConnectionBroken()
{
    if (!tmrOut.isActive())
        return;
    try {
        outcome(QStringLiteral("Connection Broken"));
    } catch (const std::exception& e) {
        stepFailed("CImg_OnConnectionBroken", errorText(e));
    }
}

// Has no isActive test, unlike the control's handlers: at a single-shot time-out the timer is
// already inactive, and the test would discard the outcome.
void frmcontainer::TmrOut_Timer()
{
    try {
        // The timer is single-shot: it is off already, as outcome expects.
        outcome(QStringLiteral("Connection Failed"));
    } catch (const std::exception& e) {
        stepFailed("TmrOut_Timer", errorText(e));
    }
}

void frmcontainer::TmrCheck_Timer()
{
    try {
        tmrCheck.stop();
        ++position_;
        CheckCameraIPConn();
    } catch (const std::exception& e) {
        stepFailed("TmrCheck_Timer", errorText(e));
    }
}

// Ends the whole pass, not just the current camera; the summary still holds the cameras recorded
// before the failure.
void frmcontainer::stepFailed(const char* step, const QString& what)
{
    frame_.log().Report(QString::fromLatin1(step) + QLatin1Char(' ') + what, kError, QString(), 0, 1);
    FinishCameraIPConn();
}

// Reached from the end of the list, from a failed step and from Run without cameras. The finished_
// test lets only the first call build the summary.
void frmcontainer::FinishCameraIPConn()
{
    if (finished_)
        return;
    finished_ = true;
    tmrOut.stop();
    tmrCheck.stop();
    CImg->Stop();
    // This probe's summary has no "$" after its last camera.
    summary_ = results_.summary(frame_.log().failureCount());
    // The test leaves an empty summary alone, while "0$5@Gate@OK$" becomes "0$5@Gate@OK".
    if (summary_.endsWith(QLatin1Char('$')))
        summary_.chop(1);
    // The run's end report (600 with the summary) is the frame's.
    loop_.quit();
}

// The control is stopped before current_ gives up the driver and record its stream was set up
// from.
void frmcontainer::Unload()
{
    tmrOut.stop();
    tmrCheck.stop();
    if (CImg)
        CImg->Stop();
    current_ = {};
    cameras_.clear();
}

} // namespace mrv::ossland
