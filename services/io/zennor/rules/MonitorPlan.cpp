/*
 * Decides how a source is watched and when its states are reported. PlanFor maps the make's answer
 * family and the event kind to a plan: a poll or a stream, the driver call's argument and, for
 * streams, the two markers. HoldRule filters the states that come in: onState takes changes, tick
 * counts the seconds down, and both return a value only when there is something to report.
 */
#include "mrv/zennor/MonitorPlan.h"

#include "mrv/makes/CameraMakes.h"

#include <algorithm>

namespace mrv::zennor {

MonitorPlan PlanFor(const QString& make, int kind, int n, int api, const QString& model, int channels)
{
    using Way = MonitorPlan::Way;
    using Url = MonitorPlan::Url;
    using IO = makes::IoAnswer;
    const auto row = makes::Find(make.toStdString());
    const makes::IoAnswer family = row ? row->io : makes::IoAnswer::None;
    auto is = [&](std::initializer_list<makes::IoAnswer> families) {
        return std::find(families.begin(), families.end(), family) != families.end();
    };
    auto stream = [](Url url, QString arg, const char* start, const char* end) {
        return MonitorPlan{Way::Stream, url, std::move(arg), QString::fromLatin1(start), QString::fromLatin1(end)};
    };
    auto poll = [](Url url, QString arg) { return MonitorPlan{Way::Poll, url, std::move(arg), {}, {}}; };
    const QString siquraStart = api == 1 || (api == 3 && model != QLatin1String("SIQURA HSD820v2H3-E"))
                                    ? QStringLiteral("multipartBoundary")
                                    : QStringLiteral("event");
    const QString number = QString::number(n);
    // Input and output polls pass only the low byte of the number: 257 becomes "1".
    const QString byte = QString::number(n & 0xff);

    if (kind == 0) {
        if (is({IO::Siqura})) {
            MonitorPlan p = stream(Url::InputString, number, "", "--");
            p.startMarker = siquraStart;
            return p;
        }
        return poll(Url::InputString, byte);
    }
    if (kind == 1) {
        if (is({IO::Axis}))
            return stream(Url::MotionLevel, number, "group", "--");
        if (is({IO::Samsung}))
            return stream(Url::MotionLevel, number, "SamsungTechwin", "--");
        if (is({IO::Panasonic, IO::Lilin}))
            return stream(Url::MotionLevel, number, "myboundary", "--");
        if (is({IO::ThreeS}))
            return stream(Url::MotionLevel, number, "\r\n\n", "--eventbd\r\n\r\n");
        if (is({IO::Siqura})) {
            MonitorPlan p = stream(Url::MotionLevel, number, "", "--");
            p.startMarker = siquraStart;
            return p;
        }
        if (is({IO::Hikvision}))
            return stream(Url::MotionLevel, number, "boundary", "--");
        // The argument's base differs by make: for row number 1 this one passes "0", the group
        // with n + 1 below passes "2", and Canon passes "1".
        if (is({IO::IndigoVision}))
            return stream(Url::MotionLevel, QString::number(n - 1), "eventboundary", "----");
        if (is({IO::Bosch}))
            return poll(Url::MotionLevel, channels == 0 ? QString() : QString::number(channels));
        if (is({IO::Truen, IO::DLink, IO::Sony, IO::Arecont, IO::Foscam, IO::Dahua}))
            return poll(Url::MotionLevel, QString::number(n + 1));
        if (is({IO::Canon}))
            return poll(Url::MotionLevel, number);
        // The default plan has Way::None, so motion of the remaining makes is not watched.
        return {};
    }
    if (kind == 2)
        return poll(Url::OutputString, byte);
    return {};
}

std::optional<int> HoldRule::onState(int state)
{
    if (state == last_)
        return std::nullopt;
    // Stored even during a hold, as tick reports this value when the hold ends.
    last_ = state;
    if (hold_ > 0) {
        // Switching on again restarts the full ten seconds. With on at second 0, off at 3 and on
        // at 5, the hold ends at 15.
        if (state == 1)
            hold_ = kHoldSeconds;
        return std::nullopt;
    }
    if (state == 1)
        hold_ = kHoldSeconds;
    return state;
}

std::optional<int> HoldRule::tick()
{
    if (hold_ <= 0)
        return std::nullopt;
    if (--hold_ > 0)
        return std::nullopt;
    // Reported even when nothing changed during the hold: on, then off three seconds later, gives
    // 0 at the tenth tick; on throughout gives 1 once more.
    return last_;
}

} // namespace mrv::zennor
