#pragma once
// How the camera clock probe judges a camera's answer to its set-clock
// command, by the camera's make (without the request: its bytes only).
//
// Judging: a request that failed (no connection, an error status) fails for
// every make; an empty answer passes only for the makes that answer a set
// with nothing (BOSCH among them: its set goes over its binary protocol,
// whose request result is the answer); an HTML page's title is a failure;
// else the make's success token must stand in the upper-cased answer as a
// word of its own ("OK" inside "TOKEN" is not "OK").
#include "mrv/makes/CameraMakes.h"

#include <QString>

#include <optional>

namespace mrv::yarrowdel {

// The most bytes of a camera's answer to its set that the probe reads: a
// set is answered in a line or two, and a longer answer fails the camera.
inline constexpr qsizetype kMaxClockAnswer = 65536;

// How a make's answer to a set is judged: the make's row of the camera
// makes (mrv/makes) holds it.
using MakeRule = mrv::makes::ClockAnswer;
// The rule of an upper-cased driver make; nothing when it has none.
std::optional<MakeRule> RuleOf(const QString& make);
// True when `token` stands in `upperAnswer` as a word of its own.
bool HasWord(const QString& upperAnswer, const QString& token);
// The failure text of a camera's answer to a request that went through;
// nothing when the camera took the time.
std::optional<QString> JudgeClockAnswer(const QString& answer, const MakeRule& rule, int httpApiVersion);

} // namespace mrv::yarrowdel
