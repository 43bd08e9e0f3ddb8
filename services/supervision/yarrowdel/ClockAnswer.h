#pragma once
// How the camera clock probe judges a camera's answer to its set-clock
// command, by the camera's make (without the request: its bytes only).
//
// Judging: a request that failed (no connection, an error status) fails for
// every make; an empty answer passes only for the makes that answer a set
// with nothing (and for BOSCH, whose set goes over its binary protocol and
// whose request result is the answer); an HTML page's title is a failure;
// else the make's success token must stand in the upper-cased answer as a
// word of its own ("OK" inside "TOKEN" is not "OK").
#include <QString>

#include <optional>

namespace mrv::yarrowdel {

// The most bytes of a camera's answer to its set that the probe reads: a
// set is answered in a line or two, and a longer answer fails the camera.
inline constexpr qsizetype kMaxClockAnswer = 65536;

// How a make's answer to a set is judged.
struct MakeRule {
    enum class Judge { Token, BothTokens, SamsungToken, CrLf, AnyAnswer };
    const char* make;
    Judge judge;
    bool emptyAccepted;
    const char* token = nullptr;
    const char* secondToken = nullptr;
};
// The rule of an upper-cased driver make; nullptr when it has none.
const MakeRule* RuleOf(const QString& make);
// True when `token` stands in `upperAnswer` as a word of its own.
bool HasWord(const QString& upperAnswer, const QString& token);
// The failure text of a camera's answer to a request that went through;
// nothing when the camera took the time.
std::optional<QString> JudgeClockAnswer(const QString& answer, const MakeRule& rule, int httpApiVersion);

} // namespace mrv::yarrowdel
