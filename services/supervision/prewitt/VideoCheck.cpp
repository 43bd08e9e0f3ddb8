/*
 * Asks the encoders one by one in a plain blocking loop: Run selects the rows, prepares each
 * camera, points the one shared query_ at it and lets check fetch and judge the answer. check
 * reports a failure through failed and returns true; Run alone counts failures and fills results_.
 * Summary reads both results_ and the log's failure count, so it belongs after Run.
 */
#include "VideoCheck.h"

#include "camera/C_DBCam.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "Quillon/C_Cam.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace mrv::prewitt {

using mrv::monitor::kCameraKind;
using mrv::monitor::kFailedCheck;
using mrv::monitor::ProbeCamera;

namespace {

const QString kNoVideo = QStringLiteral("No Video.");
const QString kNoData = QStringLiteral("No data received.");

} // namespace

// The model may hold the word anywhere: "Video Server 2" passes for AXIS, while the make "Axis"
// does not.
bool IsEncoder(const QString& make, const QString& model)
{
    const QString upper = model.toUpper();
    if (make == QLatin1String("AXIS"))
        return upper.contains(QLatin1String("SERVER"));
    if (make == QLatin1String("BOSCH"))
        return upper.contains(QLatin1String("VIDEOJET")) || upper.contains(QLatin1String("VIPX"));
    return false;
}

// Only the first value is judged: "a=video\nb=no" yields "VIDEO" and passes, "a=No video\n" yields
// "NO VIDEO" and fails. Without a line end, the length -1 takes the rest of the answer.
QString JudgeAxis(const QString& answer)
{
    const qsizetype eq = answer.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QStringLiteral("No video state in the answer.");
    const qsizetype end = answer.indexOf(QLatin1Char('\n'), eq + 1);
    const QString value = answer.mid(eq + 1, end < 0 ? -1 : end - eq - 1).toUpper();
    return value.contains(QLatin1String("NO")) || value.contains(QLatin1String("ERROR")) ? kNoVideo : QString();
}

// Needs at least one byte, as at(0) has no answer for an empty array; check turns empty answers
// away beforehand.
QString JudgeBosch(const QByteArray& answer) { return answer.at(0) == 1 ? kNoVideo : QString(); }

VideoCheck::VideoCheck(mrv::monitor::MonitorFrame& frame, QString dispatcher)
    : frame_(frame)
    , dispatcher_(std::move(dispatcher))
{
}

VideoCheck::~VideoCheck()
{
    if (query_)
        query_->Cancel();
}

void VideoCheck::failed(const QString& text, const ProbeCamera& camera)
{
    frame_.log().Report(text, kFailedCheck, camera.key(), kCameraKind, 1, QLatin1Char(' ') + camera.name());
}

void VideoCheck::Run()
{
    results_.reset();
    frame_.log().resetFailures();
    QSqlQuery q(frame_.db().ADODBConnection()->database());
    if (!q.exec(QStringLiteral("select cod, brnd, mdl from ref where cod>-1 order by cod asc"))) {
        frame_.log().Report(q.lastError().text(), kFailedCheck, QStringLiteral("-1$"), kCameraKind, 1,
                            QStringLiteral(" "));
        return;
    }
    // One model record serves the pass.
    mrv::hawkridge::CHawkridge model;
    while (q.next()) {
        if (!IsEncoder(q.value(1).toString(), q.value(2).toString()))
            continue;
        ProbeCamera camera;
        // The try lies inside the loop, so a camera that throws is recorded as failed and the next
        // one still gets its turn.
        try {
            camera = mrv::monitor::PrepareCamera(frame_.db(), static_cast<qint16>(q.value(0).toInt()));
            if (!query_)
                query_ = std::make_unique<mrv::falloway::CCamQuery>();
            mrv::monitor::AimQuery(*query_, camera, dispatcher_);
            // The record still holds the previous camera's values, so brand and model are both set
            // before LoadProperties and the version test.
            model.setBrand(camera.driver->Brand().toStdString());
            model.setModel(camera.driver->Model().toStdString());
            model.LoadProperties();
            // Video servers of the first HTTP interface cannot tell.
            if (camera.driver->Brand() == QLatin1String("AXIS") && model.HTTPAPIVersion() < 2)
                continue;
            const bool fail = check(camera);
            if (fail)
                frame_.log().addFailure();
            // Reached only by cameras that were really asked; one skipped for its HTTP interface
            // appears in neither the results nor the failure count.
            results_.add(camera, !fail);
        } catch (const std::exception& e) {
            failed(QString::fromLocal8Bit(e.what()), camera);
            frame_.log().addFailure();
            results_.add(camera, false);
        }
        camera.driver.reset();
        // The pass runs no event loop of its own, so pending Qt events get their turn here between
        // cameras.
        QCoreApplication::processEvents();
    }
}

bool VideoCheck::check(const ProbeCamera& camera)
{
    const bool bosch = camera.driver->Brand() == QLatin1String("BOSCH");
    QVariant result;
    const long started = query_->OpenURL(camera.driver->CheckVideoStatus(),
                                         bosch ? mrv::falloway::RTPE_BYTEARRAY : mrv::falloway::RTPE_STRING, &result);
    int32_t code = 0, info = 0;
    query_->GetLastError(&code, &info);
    // Both signs of failure count: a request that did not start, and one that started but left an
    // error code.
    if (started != 0 || code != 0) {
        failed(mrv::monitor::RequestFailureText(code, info), camera);
        return true;
    }
    const QByteArray bytes = bosch ? result.toByteArray() : result.toString().toLocal8Bit();
    if (bytes.isEmpty()) {
        failed(kNoData, camera);
        return true;
    }
    const QString text = QString::fromLocal8Bit(bytes);
    // A titled HTML page is reported by its title before any judging: its markup often contains
    // "=", and JudgeAxis could take the text after it for a state and pass the camera.
    const QString title = mrv::monitor::HtmlTitleText(text);
    if (!title.isEmpty()) {
        failed(title, camera);
        return true;
    }
    const QString verdict = bosch ? JudgeBosch(bytes) : JudgeAxis(text);
    if (verdict.isEmpty())
        return false;
    failed(verdict, camera);
    return true;
}

} // namespace mrv::prewitt
