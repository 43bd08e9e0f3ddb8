#include "ClockAnswer.h"

#include "CameraProbe.h"

namespace mrv::yarrowdel {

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

std::optional<QString> JudgeClockAnswer(const QString& answer, const MakeRule& rule, int httpApiVersion)
{
    if (answer.isEmpty()) {
        // BOSCH: the set went over the encoder's own protocol, whose result
        // is the request's.
        if (rule.emptyAccepted || QLatin1String(rule.make) == QLatin1String("BOSCH"))
            return std::nullopt;
        return QStringLiteral("No data received.");
    }
    const QString title = mrv::monitor::HtmlTitleText(answer);
    if (!title.isEmpty())
        return title;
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
    if (ok)
        return std::nullopt;
    return answer.chopped(1);
}

} // namespace mrv::yarrowdel
