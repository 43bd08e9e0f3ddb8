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
using Judge = MakeRule::Judge;

namespace {

const MakeRule kRules[] = {
    {"AXIS", Judge::Token, false, "OK"},
    {"ACTI", Judge::Token, false, "OK"},
    {"TRUEN", Judge::Token, false, "OK"},
    {"QIHAN", Judge::Token, false, "OK"},
    {"PANASONIC", Judge::Token, false, "0"},
    {"VIVOTEK", Judge::BothTokens, false, "SYSTEM_DATE", "SYSTEM_TIME"},
    {"SAMSUNG", Judge::SamsungToken, false},
    {"3S", Judge::CrLf, false},
    {"BOSCH", Judge::AnyAnswer, false},
    {"DLINK", Judge::AnyAnswer, false},
    {"XTS", Judge::AnyAnswer, false},
    {"INDIGOVISION", Judge::AnyAnswer, false},
    {"SONY", Judge::AnyAnswer, true},
    {"LILIN", Judge::AnyAnswer, true},
};

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

const MakeRule* RuleOf(const QString& make)
{
    for (const MakeRule& r : kRules)
        if (make == QLatin1String(r.make))
            return &r;
    return nullptr;
}

bool HasWord(const QString& upperAnswer, const QString& token)
{
    for (qsizetype at = upperAnswer.indexOf(token, 0, Qt::CaseInsensitive); at >= 0;
         at = upperAnswer.indexOf(token, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + token.size();
        const bool before = at == 0 || !wordChar(upperAnswer.at(at - 1));
        const bool after = end == upperAnswer.size() || !wordChar(upperAnswer.at(end));
        if (before && after)
            return true;
    }
    return false;
}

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
    results_.reset();
    frame_.log().resetFailures();
    QSqlQuery q(frame_.db().ADODBConnection()->database());
    if (!q.exec(QStringLiteral("select cod,num,brnd from ref where cod>-1 order by cod asc"))) {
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
            if (!query_)
                query_ = std::make_unique<mrv::falloway::CCamQuery>();
            mrv::monitor::AimQuery(*query_, camera, dispatcher_);
            const MakeRule* rule = RuleOf(camera.driver->Brand().toUpper());
            if (!rule)
                continue;
            const QString command = camera.driver->SetDateAndTime();
            if (command.isEmpty())
                continue;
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
        QCoreApplication::processEvents();
    }
}

bool ClockCheck::SetTimeCamera(const QString& command, const ProbeCamera& camera, const MakeRule& rule,
                               int httpApiVersion)
{
    QVariant result;
    const long started = query_->OpenURL(command, mrv::falloway::RTPE_STRING, &result);
    int32_t code = 0, info = 0;
    query_->GetLastError(&code, &info);
    const QString answer = result.toString();
    // A request that did not go through is a failure whatever the make: an
    // unreachable camera has not taken the time.
    if (started != 0 || code != 0) {
        failed(QStringLiteral("No data received."), camera, camera.name());
        return true;
    }
    if (answer.isEmpty()) {
        // BOSCH: the set went over the encoder's own protocol, whose result
        // is the request's.
        if (rule.emptyAccepted || QLatin1String(rule.make) == QLatin1String("BOSCH"))
            return false;
        failed(QStringLiteral("No data received."), camera, camera.name());
        return true;
    }
    const QString title = mrv::monitor::HtmlTitleText(answer);
    if (!title.isEmpty()) {
        failed(title, camera, QLatin1Char(' ') + camera.name());
        return true;
    }
    const QString upper = answer.toUpper();
    bool ok = true;
    switch (rule.judge) {
    case Judge::Token: ok = HasWord(upper, QLatin1String(rule.token)); break;
    case Judge::BothTokens:
        ok = HasWord(upper, QLatin1String(rule.token)) && HasWord(upper, QLatin1String(rule.secondToken));
        break;
    case Judge::SamsungToken:
        // Its later HTTP interfaces answer "OK", the others "SUCCESS".
        ok = HasWord(upper, httpApiVersion == 3 || httpApiVersion == 7 ? QStringLiteral("OK")
                                                                       : QStringLiteral("SUCCESS"));
        break;
    case Judge::CrLf: ok = answer == QLatin1String("\r\n"); break;
    case Judge::AnyAnswer: break;
    }
    if (!ok)
        failed(answer.chopped(1), camera, QLatin1Char(' ') + camera.name());
    return !ok;
}

} // namespace mrv::yarrowdel
