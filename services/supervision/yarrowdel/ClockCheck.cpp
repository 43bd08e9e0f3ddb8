/*
 * Walks the camera rows, sends the eligible cameras their driver's set-clock command and gathers
 * the outcomes that Summary later renders. Run prepares the camera, aims the shared query object
 * and looks up the make's rule; SetTimeCamera sends the request and judges the reply.
 * SetTimeCamera reports a failure but leaves the counting to Run, and it needs query_ to have been
 * created and aimed beforehand.
 */
#include "ClockCheck.h"

#include "camera/C_DBCam.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "CHawkridge.h"
#include "Quillon/C_Cam.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace mrv::yarrowdel {

using mrv::monitor::kCameraKind;
using mrv::monitor::kFailedCheck;
using mrv::monitor::ProbeCamera;

ClockCheck::ClockCheck(mrv::monitor::MonitorFrame& frame, QString dispatcher)
    : frame_(frame)
    , dispatcher_(std::move(dispatcher))
{
}

ClockCheck::~ClockCheck()
{
    if (query_)
        query_->Cancel();
}

void ClockCheck::failed(const QString& text, const ProbeCamera& camera, const QString& argText)
{
    frame_.log().Report(text, kFailedCheck, camera.key(), kCameraKind, 1, argText);
}

void ClockCheck::Run()
{
    // Results and failure count are cleared together, since Summary combines both.
    results_.reset();
    frame_.log().resetFailures();
    QSqlQuery q(frame_.db().ADODBConnection()->database());
    if (!q.exec(QStringLiteral("select cod,num,brnd from ref where cod>-1 order by cod asc"))) {
        // No camera is at hand here, so the key uses -1, a cod that the query's filter keeps out
        // of the rows.
        frame_.log().Report(q.lastError().text(), kFailedCheck, QStringLiteral("-1$"), kCameraKind, 1,
                            QStringLiteral(" "));
        return;
    }
    while (q.next()) {
        // A device of several channels is set once, through its first one;
        // the suite's own virtual cameras have no clock.
        if (q.value(1).toInt() > 1 || q.value(2).toString() == QLatin1String("MORVANE"))
            continue;
        ProbeCamera camera;
        try {
            camera = mrv::monitor::PrepareCamera(frame_.db(), static_cast<qint16>(q.value(0).toInt()));
            // One query object serves the whole pass and is aimed anew for each camera.
            if (!query_)
                query_ = std::make_unique<mrv::falloway::CCamQuery>();
            query_->setMaxAnswerBytes(kMaxClockAnswer);
            mrv::monitor::AimQuery(*query_, camera, dispatcher_);
            const std::optional<MakeRule> rule = RuleOf(camera.driver->Brand().toUpper());
            if (!rule)
                continue;
            const QString command = camera.driver->SetDateAndTime();
            if (command.isEmpty())
                continue;
            // A failure has already been reported when this returns, so just the count and the
            // result remain to be recorded.
            const bool fail = SetTimeCamera(command, camera, *rule, camera.record->Hawkridge().HTTPAPIVersion());
            if (fail)
                frame_.log().addFailure();
            results_.add(camera, !fail);
        } catch (const std::exception& e) {
            // The camera fails and the pass goes on with the next row.
            failed(QString::fromLocal8Bit(e.what()), camera, QLatin1Char(' ') + camera.name());
            frame_.log().addFailure();
            results_.add(camera, false);
        }
        // Lets pending Qt events run between cameras; rows left through continue skip it.
        QCoreApplication::processEvents();
    }
}

bool ClockCheck::SetTimeCamera(const QString& command, const ProbeCamera& camera, const MakeRule& rule,
                               int httpApiVersion)
{
    QVariant result;
    const long started = query_->OpenURL(command, mrv::falloway::RTPE_STRING, &result);
    int32_t code = 0, info = 0;
    // The error is read before the answer is judged: a SONY camera that nobody answers for also
    // yields an empty text, which its rule would accept.
    query_->GetLastError(&code, &info);
    const QString answer = result.toString();
    // A request that did not go through is a failure whatever the make: an
    // unreachable camera has not taken the time, nor one that refused it.
    if (started != 0 || code != 0) {
        failed(mrv::monitor::RequestFailureText(code, info), camera, camera.name());
        return true;
    }
    const std::optional<QString> failure = JudgeClockAnswer(answer, rule, httpApiVersion);
    // The space parts an answer's text from the name, as in "Unauthorized Pan title"; after an
    // empty answer the name follows the text directly.
    if (failure)
        failed(*failure, camera, answer.isEmpty() ? camera.name() : QLatin1Char(' ') + camera.name());
    return failure.has_value();
}

} // namespace mrv::yarrowdel
