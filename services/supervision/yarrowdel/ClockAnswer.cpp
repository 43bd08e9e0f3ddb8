/*
 * Turns a camera's reply to a set-clock request into a verdict: nothing when the time was taken,
 * else the text to report. RuleOf fetches the make's rule, and JudgeClockAnswer applies it in a
 * fixed order: empty answer, HTML title, then the tokens through HasWord.
 */
#include "ClockAnswer.h"

#include "CameraProbe.h"

namespace mrv::yarrowdel {

using Judge = MakeRule::Judge;

namespace {

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

std::optional<MakeRule> RuleOf(const QString& make)
{
    const auto row = mrv::makes::Find(make.toStdString());
    // An unknown make and one whose judge is None look the same to the caller.
    if (!row || row->clock.judge == Judge::None)
        return std::nullopt;
    return row->clock;
}

bool HasWord(const QString& upperAnswer, const QString& token)
{
    // Searching resumes one character after a match inside a longer word: in "TOKEN OK" the match
    // at 1 has a T before it, while the one at 6 ends the text and counts.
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
        if (rule.emptyAccepted)
            return std::nullopt;
        return QStringLiteral("No data received.");
    }
    // Checked before the tokens, so a titled page fails even if its body contains the success
    // word.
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
    case Judge::AnyAnswer:
    case Judge::None: break;
    }
    if (ok)
        return std::nullopt;
    // The reported text lacks the answer's last character: "ERR" becomes "ER".
    return answer.chopped(1);
}

} // namespace mrv::yarrowdel
