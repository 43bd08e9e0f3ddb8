/*
 * Passes text numbers from callers to a lookup or text call, with only Describe naming its own
 * two, and hands events to a hook when one is set.
 */
#include "demo/Log.h"

void Log::write(std::int32_t id, const QString& args) { lines_ << texts_(id) + args; }

qint32 Frame::report(int number, quint8 severity, const QString& code)
{
    return sink_.put(GetText(number), severity, code);
}

void Frame::warn(std::int32_t text, std::int32_t title) { box(GetText(title), GetText(text)); }

QString Describe(int kind, const std::function<std::string(int)>& T)
{
    return kind == 1 ? T(134) : T(135);
}

void Note(const Hooks& hooks, std::int32_t event, const QString& text)
{
    if (hooks.keep)
        hooks.keep(event, text);
}
