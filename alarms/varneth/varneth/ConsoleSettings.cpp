#include "varneth/ConsoleSettings.h"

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

} // namespace mrv::varneth::settings
