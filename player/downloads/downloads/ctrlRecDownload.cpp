/*
 * Fetches one recording from an Axis camera's own storage and stores it as a local recording set
 * with its recs row. DownloadRec reserves a row id and requests the description; onDescription
 * fixes the time range and starts the timer, whose deferredStep starts the stream and later ends
 * the fetch. The first usable frame creates the files and the full row, and frames are timed by
 * their count, not by their arrival. A fetch ends in finishFetch, which completes the set, or in
 * failFetch, which removes files and row. The flags busy_, cancelled_ and ending_ decide whether a
 * late callback still counts.
 */
#include "downloads/ctrlRecDownload.h"

#include "downloads/EdgeRecordingList.h"

#include "camera/C_DBCam.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "recording/CActiveRecording.h"
#include "recording/ConfigHeader.h"
#include "recording/RecFile.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "CameraFrameSource.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Falloway/CCamQuery.h"
#include "mrv/platform/FileTime.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrvclient/CameraTables.h"
#include "mrvrecovery/NewRecsId.h"
#include "mrv/platform/SiteFiles.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <pugixml.hpp>

#include <unistd.h>

#include <atomic>
#include <cmath>

namespace mrv::player {

namespace bx = mrv::brennix;

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr double kTicksPerDay = 86400.0 * kTicksPerSecond;
// The part of the range a fetch cut short must have covered to be kept.
constexpr double kEnoughCovered = 0.85;
constexpr int kBreaksBeforeAFrame = 3;

// Counts the controls made in this process; its last two digits go into handle_, so the third
// control of process 1234 gets 123402.
std::atomic<int> controls{0};

// Keeps a recording id from breaking the query it is put in: a&b becomes a%26b.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

double oleOf(std::int64_t fileTime)
{
    return bx::modTimeFuncs::FileTimeToDate(fileTime).date;
}

} // namespace

ctrlRecDownload::ctrlRecDownload(QObject* parent)
    : QObject(parent), query_(std::make_unique<mrv::falloway::CCamQuery>()),
      source_(std::make_unique<mrv::recording::CameraFrameSource>())
{
    // Two controls naming a set in the same second differ by this number,
    // and two players by their process.
    handle_ = static_cast<int>(::getpid()) * 100 + (controls++ % 100);
    // The one-shot timer moves starting the stream, its normal end and the handling of a break out
    // of the callbacks of the query and the source, so that in these cases the source is not
    // stopped or replayed from inside its own call.
    tmrStartDownload = new QTimer(this);
    tmrStartDownload->setSingleShot(true);
    tmrStartDownload->setInterval(1);
    connect(tmrStartDownload, &QTimer::timeout, this, &ctrlRecDownload::deferredStep);
    connect(query_.get(), &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { onDescription(); });
    connect(query_.get(), &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { onQueryError(); });
    // Frames are kept as received: nothing is decoded.
    source_->AddFilter(11);
    source_->NewImage = [this] { onNewImage(); };
    source_->ConnectionBroken = [this] { onBroken(); };
    source_->ConnectionFailed = [this] {
        if (busy_)
            failFetch();
    };
}

ctrlRecDownload::~ctrlRecDownload()
{
    source_->Stop();
    query_->Cancel();
}

QString ctrlRecDownload::DescriptionUrl(const QString& base, const QString& id)
{
    return base + QStringLiteral("/axis-cgi/record/list.cgi?recordingid=") + encoded(id);
}

// Stream type 0 is fetched as JPEG over plain HTTP. Any other type gets the media request, which
// asks for h264 whatever the type, so onDescription lets only 0 and 3 through. The offset is in
// whole seconds from the recording's start.
QString ctrlRecDownload::PlayUrl(const QString& base, const QString& id, std::int16_t streamType, std::int64_t offset)
{
    if (streamType == 0)
        return base + QStringLiteral("/axis-cgi/record/play.cgi?recordingid=") + encoded(id) +
               QStringLiteral("&timeoffset=%1&rate=max").arg(offset);
    // "rhttp": the camera control's RTSP carried over HTTP.
    return QStringLiteral("r") + base + QStringLiteral("/axis-media/media.amp?recordingid=") + encoded(id) +
           QStringLiteral("&videocodec=h264&timeoffset=%1&pull=1").arg(offset);
}

bool ctrlRecDownload::ParseCameraTime(const QString& text, std::int64_t& fileTime)
{
    EdgeTime t;
    if (!ParseEdgeTime(text, t))
        return false;
    fileTime = bx::modTimeFuncs::DateToFileTime(
        mrv::platform::toOleDate({t.year, t.month, t.day, t.hour, t.minute, t.second, 0}), t.millisecond);
    return true;
}

// Reads the first recording of the answer; the result is written only when everything needed was
// found. Start and stop must both be readable, so a recording with an empty stop is refused here
// although the list shows it.
bool ctrlRecDownload::ReadDescription(const QByteArray& xml, Description& out)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())))
        return false;
    const pugi::xpath_node recordings = doc.select_node("//recordings");
    if (!recordings)
        return false;
    const pugi::xml_node rec = recordings.node().child("recording");
    if (!rec)
        return false;
    Description d;
    const pugi::xml_attribute start = rec.attribute("starttimelocal");
    const pugi::xml_attribute stop = rec.attribute("stoptimelocal");
    if (!start || !stop || !ParseCameraTime(QString::fromUtf8(start.value()), d.start) ||
        !ParseCameraTime(QString::fromUtf8(stop.value()), d.stop))
        return false;
    d.recType = EdgeRecType(EdgeKindOf(rec.attribute("recordingtype").value()));
    const pugi::xml_node video = rec.child("video");
    if (!video)
        return false;
    const QByteArray mime = video.attribute("mimetype").value();
    if (mime == "video/x-mjpeg" || mime == "image/jpeg")
        d.streamType = 0;
    else if (mime == "video/x-h264")
        d.streamType = 3;
    else if (mime == "video/x-mpeg4")
        d.streamType = 2;
    const QString rate = QString::fromUtf8(video.attribute("framerate").value()).section(QLatin1Char(':'), 0, 0);
    bool numeric = false;
    const int fps = rate.trimmed().toInt(&numeric);
    // A rate of 25:1 gives 25; a missing, non-numeric or out-of-range rate gives 0, which
    // onDescription turns into a failed fetch because frames could not be timed.
    d.frameRate = numeric && fps > 0 && fps <= 32767 ? fps : 0;
    out = d;
    return true;
}

// Rounds to whole seconds and packs them: 3725 seconds are 1 h 2 min 5 s, so 65536 + 512 + 5 =
// 66053. An end before the start gives 0.
std::int32_t ctrlRecDownload::PackedDuration(double start, double end)
{
    const std::int64_t s = std::max<std::int64_t>(0, std::llround((end - start) * 86400.0));
    return static_cast<std::int32_t>((s / 3600) * 65536 + ((s % 3600) / 60) * 256 + s % 60);
}

// At 30 frames a second frame 1 lies 333333 ticks after the start and frame 3 exactly 1000000,
// where adding up the period would give 999999. The division needs a rate above 0, which
// onDescription ensures.
std::int64_t ctrlRecDownload::frameTime(std::int64_t k) const
{
    // Frame k at the fetch start plus k periods, computed from the start so
    // that no rounding adds up.
    return fetchStart_ + k * kTicksPerSecond / desc_.frameRate;
}

// Returns the reserved recs id while the fetch goes on, or -1 when it failed before the call
// returned; Error has been emitted by then. A StartTime or EndTime of 0 stands for the recording's
// own bound.
std::int32_t ctrlRecDownload::DownloadRec(std::int16_t CamID, const QString& id, double StartTime, double EndTime)
{
    // A fetch still running is replaced: its stream and request end, its
    // writer is released unfinished.
    tmrStartDownload->stop();
    source_->Stop();
    query_->Cancel();
    writer_.reset();
    busy_ = true;
    cancelled_ = false;
    ending_ = false;
    breaks_ = 0;
    desc_ = Description();
    reservedId_ = -1;
    created_ = false;
    rowWritten_ = false;
    configFound_ = false;
    config_.clear();
    frameEvents_ = 0;
    base_.clear();
    recId_ = id;
    inCall_ = true;
    failedInCall_ = false;
    // Should a failure be reported while this call still runs, failFetch has already deleted the
    // reserved row; the caller then gets -1 in place of an id that no longer exists.
    auto leave = [this](std::int32_t result) {
        inCall_ = false;
        return failedInCall_ ? -1 : result;
    };

    if (!db_) {
        failFetch();
        return leave(-1);
    }
    QString why;
    const auto reserved = mrv::recovery::WriteWithNewRecsId(
        *db_, [](bx::WriteTransaction& t, std::int32_t newId) {
            // The placeholder row with camid -2 holds the id until writeRow replaces it when the
            // recording is created.
            t.exec(bx::Sql("insert into recs (id,camid) values (?,-2)") << newId);
        },
        &why);
    if (!reserved) {
        failFetch();
        return leave(-1);
    }
    reservedId_ = *reserved;

    writer_ = std::make_unique<bx::CActiveRecording>();
    fetchStart_ = StartTime != 0 ? bx::modTimeFuncs::DateToFileTime(StartTime, 0) : 0;
    fetchEnd_ = EndTime != 0 ? bx::modTimeFuncs::DateToFileTime(EndTime, 0) : 0;

    camera_ = std::make_unique<bx::C_DBCam>();
    camera_->setDBConn(db_);
    if (camera_->LoadCamera(CamID) != 0 || camera_->Brand != QLatin1String("AXIS")) {
        failFetch();
        return leave(-1);
    }
    QString folder = camera_->Path.trimmed();
    if (folder.isEmpty())
        folder = QString::fromStdString(mrv::platform::InstallationFolder::root().string());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder_ = folder;

    // The login goes beside the requests, never inside their URLs.
    baseUrl_ = EdgeBaseUrl(*camera_);
    user_ = camera_->usr;
    password_ = camera_->Pwd;

    query_->setBrand(0);
    query_->setCredentials(user_, password_);
    query_->Execute(DescriptionUrl(baseUrl_, recId_));
    return leave(reservedId_);
}

void ctrlRecDownload::onDescription()
{
    if (!busy_ || cancelled_)
        return;
    QVariant answer;
    query_->GetResponse(mrv::falloway::RTPE_STRING, &answer);
    Description d;
    if (!ReadDescription(answer.toString().toUtf8(), d)) {
        failFetch();
        return;
    }
    desc_ = d;
    if (fetchStart_ == 0) {
        fetchStart_ = d.start;
        offset_ = 0;
    } else {
        if (fetchStart_ < d.start)
            fetchStart_ = d.start;
        // A start before the recording's own has been moved up to it. The offset is cut to whole
        // seconds: 4.4 seconds into the recording asks for 4.
        offset_ = (fetchStart_ - d.start) / kTicksPerSecond;
    }
    if (fetchEnd_ == 0 || fetchEnd_ > d.stop)
        fetchEnd_ = d.stop;
    // Nothing to fetch, no frame period to place frames by, or a stream no
    // play request exists for.
    if (fetchStart_ >= fetchEnd_ || d.frameRate <= 0 || (d.streamType != 0 && d.streamType != 3)) {
        // An empty range must stop here, since its length is the divisor in onNewImage and
        // deferredStep.
        failFetch();
        return;
    }
    position_ = fetchStart_;
    frameEvents_ = 0;
    tmrStartDownload->start();
}

void ctrlRecDownload::onQueryError()
{
    if (busy_ && !cancelled_)
        failFetch();
}

void ctrlRecDownload::startPlay()
{
    mrv::recording::StreamSettings s;
    s.url = PlayUrl(baseUrl_, recId_, desc_.streamType, offset_);
    s.user = user_;
    s.password = password_;
    s.timeoutMs = 5000;
    s.make = QStringLiteral("AXIS");
    source_->SetUp(s);
    // A break is the fetch's to judge: the control must not play the
    // recording again from its offset by itself.
    source_->control().setReconnect(0);
    source_->control().setBrand(mrv::client::modICCTools::GetCamCtrlBrand(QStringLiteral("AXIS")));
    source_->Play();
}

void ctrlRecDownload::onNewImage()
{
    // ending_ drops frames that arrive after the end was reached but before the timer has stopped
    // the stream.
    if (!busy_ || ending_)
        return;
    const QByteArray frame = source_->GetCurrentImage();
    if (!created_) {
        // Streams other than types 0 and 4 wait for their configuration header. Frames before it
        // are dropped without being counted, so they do not shift the times of the later ones.
        if (desc_.streamType != 0 && desc_.streamType != 4 && !configFound_) {
            if (!frame.isEmpty())
                configFound_ = bx::ExtractConfigHeader(frame, config_, desc_.streamType);
            if (!configFound_)
                return;
        }
        if (!createRecording()) {
            failFetch();
            return;
        }
    }
    if (frame.isEmpty())
        return;
    if (writer_->AddVideo(frame, frameTime(frameEvents_)) < 0) {
        // A frame the writer refuses leaves a recording with a hole or
        // worse: the fetch fails.
        failFetch();
        return;
    }
    ++frameEvents_;
    position_ = frameTime(frameEvents_);
    const double span = static_cast<double>(fetchEnd_ - fetchStart_);
    emit Progress(std::min(1.0, static_cast<double>(position_ - fetchStart_) / span));
    if (position_ > fetchEnd_) {
        ending_ = true;
        tmrStartDownload->start();
    }
}

void ctrlRecDownload::onBroken()
{
    if (!busy_)
        return;
    ++breaks_;
    tmrStartDownload->start();
}

// Decides the next step from the progress made. Without a frame it plays, at first and again after
// the first and the second break; the third break fails the fetch. Once frames were written the
// stream is not replayed: 85 of 100 seconds covered finish the recording, 84 fail it.
void ctrlRecDownload::deferredStep()
{
    tmrStartDownload->stop();
    if (!busy_ || cancelled_)
        return;
    const double ratio =
        static_cast<double>(position_ - fetchStart_) / static_cast<double>(fetchEnd_ - fetchStart_);
    if (frameEvents_ != 0) {
        if (ratio >= kEnoughCovered)
            finishFetch();
        else
            failFetch();
    } else if (breaks_ < kBreaksBeforeAFrame) {
        startPlay();
    } else {
        failFetch();
    }
}

bool ctrlRecDownload::createRecording()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
    QString base = folder_ + QString::number(handle_) + stamp;
    // A second fetch of the same control within the same second.
    for (int n = 1; !bx::RecordingSetFiles(base.toStdString()).empty(); ++n)
        base = folder_ + QString::number(handle_) + stamp + QStringLiteral("_%1").arg(n);
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(folder_).constData()))
        return false;
    // base_ and created_ are set before the writer is initialized, so that a failure in a later
    // step lets discard end the writer and remove what exists under that name.
    base_ = base;
    writer_->setFileName(base.toStdString());
    created_ = true;
    // The frames get their times from the description's rate: the set and
    // the row take that rate from the start (the row is written at the
    // first frame, long before the writer could have measured one).
    const double rate = desc_.frameRate > 0 && desc_.frameRate <= 255 ? desc_.frameRate : -1;
    if (writer_->Initialize(camera_->Nm, desc_.streamType, rate, -1, camera_->Wm ? camera_->WMSC : 0) != 0)
        return false;
    if (desc_.streamType == 1 || desc_.streamType == 3)
        writer_->SetConfigFrame(config_);
    const std::int16_t wm = camera_->Wm ? 1 : 0;
    mrv::recording::WriteRECFile(base + QStringLiteral(".rec"), 0, QString(), desc_.recType, wm, QString(), 0, -1);
    camera_->SaveToFile(base + QStringLiteral(".rcm"));
    return writeRow();
}

// Replaces the placeholder by the real row under the same id, both in one transaction so that the
// id is not free in between. End time, duration and frame count stay NULL until finishFetch.
bool ctrlRecDownload::writeRow()
{
    const QString fr = QString::number(writer_->FPS(0)) + QChar(static_cast<char16_t>(writer_->FPS(1)));
    // Whole seconds of the fetch start.
    const double init = std::floor(oleOf(position_) * 86400.0 + 1e-6) / 86400.0;
    bx::WriteTransaction t(*db_);
    if (!t.begin())
        return false;
    t.exec(bx::Sql("delete from recs where id=?") << reservedId_);
    t.exec(bx::Sql("insert into recs (id,camid,rectype,inittime,endtime,duration,cadtime,fr,frames,[file],wm,rs,"
                   "whenexpired,nmx) values (?,?,?,?,NULL,NULL,0,?,NULL,?,?,NULL,-1,?)")
           << reservedId_ << static_cast<std::int32_t>(camera_->DbCamId) << static_cast<std::int32_t>(desc_.recType)
           << init << fr << (base_ + QStringLiteral(".dsc")) << (camera_->Wm ? 1 : 0)
           << QStringLiteral("Edge Storage"));
    if (!t.commit())
        return false;
    rowWritten_ = true;
    return true;
}

// Runs at the normal end and from Cancel. A cancelled fetch that already has its files keeps the
// shortened recording and its row, but emits neither Finish nor the last Progress.
void ctrlRecDownload::finishFetch()
{
    tmrStartDownload->stop();
    ending_ = true;
    bool ok = true;
    if (writer_ && created_) {
        ok = writer_->finish() == 0;
    }
    if (!cancelled_ && ok)
        emit Progress(1.0);
    source_->Stop();
    if (created_ && ok) {
        const double start = writer_->StartTime(), end = writer_->EndTime();
        ok = db_->Execute(bx::Sql("update recs set frames=?,endtime=?,duration=?,whenexpired=-1 where id=?")
                          << writer_->TotalFrames() << writer_->RowEndTime() << PackedDuration(start, end)
                          << reservedId_) == 0;
    }
    if (!created_ && cancelled_) {
        // Cancelled before a frame: the reservation is all there is.
        discard();
        busy_ = false;
        return;
    }
    if (!ok) {
        // A recording whose end could not be written is not one.
        if (!cancelled_) {
            failFetch();
            return;
        }
    }
    // Gives up the id, so that a later discard cannot delete the finished row.
    reservedId_ = -1;
    busy_ = false;
    created_ = false;
    if (!cancelled_)
        emit Finish();
}

// Deletes by id, which removes the placeholder and the full row alike, then ends and releases the
// writer before its files are removed. Parts that were not made yet are skipped, so it can run at
// any stage of a fetch.
void ctrlRecDownload::discard()
{
    if (reservedId_ >= 0 && db_)
        db_->Execute(bx::Sql("delete from recs where id=?") << reservedId_);
    reservedId_ = -1;
    if (writer_ && created_)
        writer_->finish();
    writer_.reset();
    if (!base_.isEmpty()) {
        bx::RemoveRecordingSet(base_.toStdString());
        base_.clear();
    }
    created_ = false;
    rowWritten_ = false;
}

void ctrlRecDownload::failFetch()
{
    tmrStartDownload->stop();
    ending_ = true;
    source_->Stop();
    query_->Cancel();
    discard();
    // Cleared before Error is emitted, so that a receiver finds the control idle.
    busy_ = false;
    if (inCall_)
        failedInCall_ = true;
    emit Error();
}

void ctrlRecDownload::Cancel()
{
    if (!busy_)
        return;
    // Set before finishFetch, which reads it to stay silent and to discard a fetch that has no
    // files yet.
    cancelled_ = true;
    query_->Cancel();
    finishFetch();
    busy_ = false;
}

} // namespace mrv::player
