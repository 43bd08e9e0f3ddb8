// The camera's own pre-alarm clip for an alarm recording: fetched when the
// task connects, inserted in front of the recording when it is ready.
#include "ctrlRecording.h"

#include "CameraRow.h"
#include "RecordingExtras.h"

#include "recording/CActiveRecording.h"
#include "recording/TimeHelpers.h"

#include "CHawkridge.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

namespace mrv::recording {

C_PreAlarm* ctrlRecording::PreAlarm() const { return ext_ ? ext_->preAlarm.get() : nullptr; }

void ctrlRecording::startPreAlarm()
{
    RecordingExtras& x = extras();
    x.preAlarm.reset();
    x.clipPending = false;
    if (x.inetPrealarm)
        x.inetPrealarm->Cancel();
    if (!doPreAlarm_)
        return;
    if (!x.inetPrealarm)
        x.inetPrealarm = std::make_unique<InetTransfer>();
    // Address, port and credentials from the camera's row; the credentials
    // go to the transfer, never into the address.
    const CameraRow row = ReadCameraRow(db_, camera_);
    std::uint8_t numCams = 0;
    if (row.found) {
        mrv::hawkridge::CHawkridge model;
        model.setBrand(row.make.toStdString());
        model.setModel(row.model.toStdString());
        model.LoadProperties();
        numCams = static_cast<std::uint8_t>(std::clamp<int>(model.NumOfCams(), 0, 255));
    }
    const QString& host = row.host;
    const std::int32_t port = row.found ? row.port : 80;
    const QString& user = row.user;
    const QString& password = row.password;
    auto p = std::make_unique<C_PreAlarm>();
    p->setInetCtrl(x.inetPrealarm.get());
    p->setM_CameraName(camName_);
    p->setCamModel(model_);
    p->setCamNum(static_cast<std::uint8_t>(camNum_));
    p->setM_URL(QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(port));
    p->setCredentials(user.trimmed().isEmpty() ? QString() : user, password);
    p->setNumCams(numCams);
    p->setUtc(brennix::modUTC::LoadUTCFlag());
    p->setLogSink([this](int number, const QString& text, bool error, const QString& t) {
        writeLog(number, text, error, t);
    });
    connect(p.get(), &C_PreAlarm::StateChanged, this, &ctrlRecording::m_PreAlarm_StateChanged);
    x.preAlarm = std::move(p);
    x.preAlarm->Start();
}

void ctrlRecording::dropReservedRow()
{
    // An on-demand task that never opened its recording leaves no row.
    if (recStopped_ && recId_ != -1) {
        executeLater(QStringLiteral("delete from recs where id = ? and camid = -2"), {recId_});
        executeLater(QStringLiteral("delete from objpriv where idObj = ? and ObjType = 6"), {recId_});
        recId_ = -1;
    }
}

void ctrlRecording::dropPendingClip()
{
    if (ext_ && ext_->clipPending && ext_->preAlarm)
        ext_->preAlarm->CleanUp();
    if (ext_)
        ext_->clipPending = false;
}

void ctrlRecording::setPreAlarmEnd()
{
    if (!doPreAlarm_ || !ext_ || !ext_->preAlarm)
        return;
    C_PreAlarm* p = ext_->preAlarm.get();
    // The camera's clip ends where the live recording begins.
    if (p->EndTime() == 0)
        p->setEndTime(brennix::recordingNow(brennix::modUTC::LoadUTCFlag()));
    // A clip that came before the recording's first frame goes in now.
    if (ext_->clipPending && rec_ && !recStopped_) {
        ext_->clipPending = false;
        rec_->InsertSection(p->FileName().toStdString());
        p->CleanUp();
    }
}

void ctrlRecording::m_PreAlarm_StateChanged()
{
    C_PreAlarm* p = PreAlarm();
    if (!p)
        return;
    const std::uint8_t s = p->state();
    if (s == 3) {
        writeLog(1060, camName_, false, QStringLiteral("-1"));
        if (rec_ && !recStopped_ && rec_->TotalFrames() > 0) {
            rec_->InsertSection(p->FileName().toStdString());
            // What the writer did not take is not kept either.
            p->CleanUp();
        } else {
            // The camera answered before the live recording's first frame:
            // the clip waits for it rather than being lost.
            extras().clipPending = true;
        }
    }
    if (s != 3 && s != 5)
        return;
    if (stopPending_) {
        stopPending_ = false;
        StopProc();
    }
}

} // namespace mrv::recording
