#include "varneth/ConsoleSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mrv::varneth::settings {
namespace {

// A number as the settings' readers take it: decimal, blanks around it
// allowed, rounded to the nearest integer.
bool number(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok && std::isfinite(v);
}

} // namespace

std::int16_t Int16Item(const QStringList& items, int index)
{
    if (index < 0 || index >= items.size())
        throw SettingsError("the settings value has no item " + std::to_string(index));
    double v = 0;
    if (!number(items.at(index), &v))
        throw SettingsError("item " + std::to_string(index) + " of the settings value (\"" +
                            items.at(index).toStdString() + "\") is not a number");
    v = std::nearbyint(v);
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        throw SettingsError("item " + std::to_string(index) + " of the settings value is out of range");
    return static_cast<std::int16_t>(v);
}

bool IsNumeric(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() && number(items.at(index), nullptr);
}

std::int32_t DeletionSeconds(std::int16_t value, std::int16_t unit, std::int32_t previous)
{
    switch (unit) {
    case 0: return value;
    case 1: return value * 60;
    case 2: return value * 3600;
    default: return previous;
    }
}

QString RectangleText(const QRect& frame)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.left() + frame.width())
        .arg(frame.top() + frame.height());
}

QString WithRectangle(const QString& stored, const QRect& frame)
{
    // A row without a value shows the list window with the settings' first
    // values: the list-mode value that says so.
    if (stored.isEmpty())
        return QStringLiteral("1#0#10#0#1#") + RectangleText(frame) + QStringLiteral("#1");
    QStringList items = stored.split(QLatin1Char('#'));
    if (items.size() < 6)
        return stored;
    items[5] = RectangleText(frame);
    return items.join(QLatin1Char('#'));
}

QRect SensiblePlace(const std::int32_t (&rect)[4], const QList<QRect>& areas)
{
    const QRect place(QPoint(rect[0], rect[1]), QPoint(rect[2] - 1, rect[3] - 1));
    if (place.width() < 20 || place.height() < 20)
        return {};
    // Where the operator takes the window to move it: its title bar, a
    // good part of its width inside a work area.
    const QRect titleBar(place.left(), place.top(), place.width(), 20);
    for (const QRect& a : areas) {
        const QRect seen = a.intersected(titleBar);
        if (seen.height() == titleBar.height() && seen.width() >= std::min(titleBar.width(), 100))
            return place;
    }
    return {};
}

} // namespace mrv::varneth::settings
