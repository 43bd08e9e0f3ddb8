/*
 * Keeps a window of time as two day numbers, loads the cameras and the recordings that touch it,
 * and paints both as rows of coloured bars. setWindow and ButtonClick move the window;
 * QueryRecordings must run again after that, since it reads the span and replaces the stored bars.
 * DrawTimeLine maps day numbers to pixels and returns the rectangles it drew, which Pick needs
 * together with the drawn image to find a recording. DateAt goes the other way, from a pixel to a
 * moment. The header and the graph share timeWidth and divisions, which keeps labels and grid
 * lines in step.
 */
#include "browser/TimeLineModel.h"

#include "browser/CameraIcon.h"
#include "browser/RecordingQuery.h"
#include "browser/RecordingRights.h"

#include "mrvlogin/UserState.h"

#include "mrvplayer/PlayerSession.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"

#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mrv::player {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

namespace {

// Nearest integer, a half to the even neighbour.
int toPixel(double v) { return static_cast<int>(std::nearbyint(v)); }

// A day number counts days, with the time of day as its fraction; floor drops the time.
QDate dateOf(double day) { return mrv::brennix::fromDayNumber(std::floor(day)).date(); }
double dayOf(const QDate& date) { return mrv::brennix::toDayNumber(QDateTime(date, QTime(0, 0))); }

// Days since the locale's first day of the week.
int weekdayIndex(const QDate& date)
{
    // Adding 7 keeps the value from going negative: with weeks from Sunday (7), a Wednesday (3)
    // gives (3 - 7 + 7) % 7 = 3, and with weeks from Monday (1) it gives 9 % 7 = 2.
    return (date.dayOfWeek() - static_cast<int>(QLocale().firstDayOfWeek()) + 7) % 7;
}

double firstOfMonth(double day)
{
    const QDate d = dateOf(day);
    return dayOf(QDate(d.year(), d.month(), 1));
}

double nextMonth(double firstDay) { return dayOf(dateOf(firstDay).addMonths(1)); }

// Scheduled bars first: the tallest band, its edges left visible around
// the narrower ones drawn over it.
int drawOrder(int type)
{
    switch (type) {
    case 1: return 0;
    case 3: return 1;
    case 0: return 2;
    case 2: return 3;
    default: return 100;
    }
}

// Type 1 spans -8 to 7, so in the first row, centred on y = 10, it fills y = 2 up to but not
// including 17.
struct Band {
    int top, bottom; // from the row's centre line; bottom exclusive
};
// By type 0..3.
constexpr Band kBands[] = {{-3, 2}, {-8, 7}, {0, 5}, {-6, -1}};

// A negative value is a UTC time stored with its sign turned; any other is already local.
double localOf(double stored)
{
    return stored < 0 ? mrv::brennix::modTimeZones::UTCToLocal(-stored) : stored;
}

} // namespace

QColor TimeLineModel::typeColour(int type)
{
    // Pick recognises a bar by its exact colour, so the four colours must stay distinct from each
    // other and from the white, black and greys of the graph.
    static const QColor colours[] = {QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 255, 0)};
    return type >= 0 && type <= 3 ? colours[type] : QColor();
}

QPixmap TimeLineModel::typeIcon(int type)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(typeColour(type));
    p.drawRoundedRect(QRect(1, 4, 13, 7), 2, 2);
    return picture;
}

TimeLineModel::TimeLineModel()
{
    start_ = std::floor(mrv::brennix::modTimeZones::NowTZ());
    end_ = start_ + 1;
    day_ = start_;
}

void TimeLineModel::setWindow(Scale scale, double start)
{
    scale_ = scale;
    // day_ is kept at midnight even when the window begins later in the day, as a six-hour one
    // may.
    day_ = std::floor(start);
    switch (scale) {
    case SixHours: setSpan(start, start + 0.25); break;
    case Day: setSpan(start, start + 1); break;
    case Week: setSpan(start, start + 7); break;
    case Month: {
        // A start on 15 March gives the window from 1 March up to 1 April.
        const double first = firstOfMonth(start);
        setSpan(first, nextMonth(first));
        break;
    }
    }
}

// Moves the window by one step of the current scale for "prev" and "next", or changes the scale
// around what is now shown. An unknown key and the scale already in use change nothing and return
// false, so the caller need not query again.
bool TimeLineModel::ButtonClick(const QString& key)
{
    // Copied because setSpan overwrites start_, and the code below reckons from the old start.
    const double s = start_;
    if (key == QLatin1String("prev") || key == QLatin1String("next")) {
        const int sign = key == QLatin1String("next") ? 1 : -1;
        switch (scale_) {
        case SixHours: setSpan(s + sign * 0.25, s + sign * 0.25 + 0.25); break;
        case Day: setSpan(s + sign, s + sign + 1); break;
        case Week:
            setSpan(s + sign * 7, s + sign * 7 + 7);
            // Moving the day along with the window keeps its weekday: a Wednesday stays a
            // Wednesday.
            day_ += sign * 7;
            break;
        case Month: {
            const QDate d = dateOf(s);
            const double first = dayOf(QDate(d.year(), d.month(), 1).addMonths(sign));
            setSpan(first, nextMonth(first));
            // The same day of the month, the month's last when it is shorter.
            day_ = dayOf(dateOf(day_).addMonths(sign));
            break;
        }
        }
        // The six-hour and day steps leave day_ alone, so this call carries it over. Stepping on
        // from 18:00 puts the start at the next midnight, day_ now lies before it, and it becomes
        // the new day.
        keepDayShown();
        return true;
    }
    Scale wanted;
    if (key == QLatin1String("6hours"))
        wanted = SixHours;
    else if (key == QLatin1String("day"))
        wanted = Day;
    else if (key == QLatin1String("week"))
        wanted = Week;
    else if (key == QLatin1String("month"))
        wanted = Month;
    else
        return false;
    if (wanted == scale_)
        return false;
    switch (wanted) {
    case SixHours: setSpan(s, s + 0.25); break;
    case Day:
        // A six-hour window may begin at 18:00, so the day has to go back to its midnight; from a
        // week or month the window's own start is taken.
        if (scale_ == SixHours)
            setSpan(std::floor(s), std::floor(s) + 1);
        else
            setSpan(s, s + 1);
        break;
    case Week: {
        double first;
        // With weeks from Monday and a first of the month on Wednesday, the index is 2 and (7 - 2)
        // % 7 = 5, so the week opens on the 6th. The outer % 7 gives 0 when the month itself
        // begins on the first day of a week.
        if (scale_ == Month)
            // The first week that begins on or after the first of the month.
            first = s + (7 - weekdayIndex(dateOf(s))) % 7;
        else
            first = std::floor(s) - weekdayIndex(dateOf(s));
        setSpan(first, first + 7);
        break;
    }
    case Month: {
        // The month of the day shown, not of the window's start: a week
        // begun in the month before still opens on the month of its day.
        const double first = firstOfMonth(day_);
        setSpan(first, nextMonth(first));
        break;
    }
    }
    // Set only after the switch, because its cases still ask which scale was in use before.
    scale_ = wanted;
    keepDayShown();
    return true;
}

void TimeLineModel::keepDayShown()
{
    // The start is floored because day_ is a midnight: a window from 100.75 to 101 still holds day
    // 100. The end is exclusive, so a day equal to end_ is already outside.
    if (day_ < std::floor(start_) || day_ >= end_)
        day_ = std::floor(start_);
}

bool TimeLineModel::LoadCameraRows()
{
    // Cleared before the query, so a failure leaves no rows instead of old ones.
    cameras_.clear();
    C_Rcd rcd;
    // By name; cameras that share a name by code, so that each keeps its
    // place. The row of code -1 holds the settings for new cameras and is
    // no camera; a user held to her rights sees the cameras the search pane
    // lists for her.
    if (rcd.OpenRcd(Sql("select cod,nm,brnd,mdl from ref where cod<>-1 order by nm,cod"), session::Db(), 3) != 0) {
        rcd.CloseRcd();
        return false;
    }
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        const std::int32_t code = rcd.Values(0).toInt();
        if (!rights::CameraListed(code))
            continue;
        cameras_.append({code, rcd.Values(1).toString(),
                         ModelIcon16(rcd.Values(2).toString(), rcd.Values(3).toString())});
    }
    rcd.CloseRcd();
    return true;
}

bool TimeLineModel::QueryRecordings(std::optional<double> now)
{
    recordings_.clear();
    // One moment serves the whole query as the end of recordings still running. DrawTimeLine takes
    // its own `now`, so a caller that passes a fixed one should pass the same to both.
    const double n = now.value_or(mrv::brennix::modTimeZones::NowTZ());
    auto [condition, values] = RecordingQuery::overlapCondition(start_, end_, n);
    // A user held to her rights sees the bars of the recordings the list
    // shows her: of the types her profile allows, listed by their own
    // privilege row.
    const bool root = rights::IsRoot();
    // Column 5 exists only when this is true, so the loop below tests it before reading that
    // column.
    const bool withPriv = RecordingQuery::carriesPriv();
    QString text = QStringLiteral("select r.camid,r.id,r.rectype,r.inittime,r.endtime");
    QList<QVariant> head;
    if (withPriv) {
        // The left join keeps recordings that have no privilege row; their priv comes back null
        // and listMask falls back to the user's mask.
        text += QStringLiteral(",o.priv from recs r left join objpriv o on r.id=o.idObj and o.ObjType=? and o.usr=?");
        head << static_cast<int>(mrv::brennix::modObjTypes::otRecording) << mrv::login::g_UserName;
    } else {
        text += QStringLiteral(" from recs r");
    }
    Sql sql(text + QStringLiteral(" where ") + condition);
    // The values must follow the order of the question marks: those of the join come first in the
    // text, then those of the condition.
    for (const QVariant& v : head + values)
        sql << v;
    C_Rcd rcd;
    if (rcd.OpenRcd(sql, session::Db(), 3) != 0) {
        rcd.CloseRcd();
        return false;
    }
    // Made anew for each query, so camera rights are looked up once per camera here and again at
    // the next query.
    rights::CameraListing cameraListed;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        const QVariant type = rcd.Values(2);
        // This also guards the later indexing by type into kBands and the shown array, which have
        // four entries each.
        if (type.isNull() || type.toInt() < 0 || type.toInt() > 3)
            continue; // never drawn
        if (!root) {
            if (mrv::login::g_UsersOn && !(mrv::login::g_UserPrivs & (1 << (rights::kTypeBase + type.toInt()))))
                continue;
            std::optional<std::int32_t> rowPriv;
            if (withPriv && !rcd.Values(5).isNull())
                rowPriv = rcd.Values(5).toInt();
            const std::int32_t mask = rights::listMask(rowPriv);
            if (!(mask & (1 << rights::kListedA)) || !(mask & (1 << rights::kListedB)))
                continue;
            if (!cameraListed(rcd.Values(0).toInt()))
                continue;
        }
        Recording r;
        r.id = rcd.Values(1).toInt();
        r.type = type.toInt();
        const double init = rcd.Values(3).toDouble();
        r.start = localOf(init);
        // The start decides the row's base for both times.
        if (const QVariant e = rcd.Values(4); !e.isNull())
            r.end = init < 0 ? mrv::brennix::modTimeZones::UTCToLocal(std::fabs(e.toDouble())) : e.toDouble();
        recordings_[rcd.Values(0).toInt()].append(r);
    }
    rcd.CloseRcd();
    // DrawTimeLine paints in this order, so later entries lie on top. The sort is stable: equal
    // type and start keep the order in which the database returned them.
    for (auto& list : recordings_)
        std::stable_sort(list.begin(), list.end(), [](const Recording& a, const Recording& b) {
            if (drawOrder(a.type) != drawOrder(b.type))
                return drawOrder(a.type) < drawOrder(b.type);
            return a.start < b.start;
        });
    return true;
}

// The 230 pixels taken off are kTimeOrigin on the left (200) plus a 30-pixel margin, in sum; a
// graph 1190 wide leaves 960 for time, and one narrower than 230 leaves 0.
int TimeLineModel::timeWidth(int graphWidth) { return std::max(0, graphWidth - 30 - 200); }

int TimeLineModel::divisions() const
{
    switch (scale_) {
    case SixHours: return 6;
    case Day: return 24;
    case Week: return 7;
    // Rounded because the span is a double; at least 1, since the drawing code divides by the
    // result.
    case Month: return std::max(1, toPixel(end_ - start_));
    }
    return 1;
}

QStringList TimeLineModel::labels() const
{
    QStringList out;
    const QLocale locale;
    const QDateTime s = mrv::brennix::fromDayNumber(start_);
    for (int k = 0; k < divisions(); ++k) {
        switch (scale_) {
        case SixHours: out << s.addSecs(3600 * k).toString(QStringLiteral("H:mm")); break;
        case Day: out << s.addSecs(3600 * k).toString(QStringLiteral("H")) + QLatin1Char('h'); break;
        case Week: out << locale.toString(s.date().addDays(k), QLocale::ShortFormat); break;
        case Month: out << QString::number(s.date().addDays(k).day()); break;
        }
    }
    return out;
}

QString TimeLineModel::title() const
{
    const QLocale locale;
    const QDate d = dateOf(start_);
    switch (scale_) {
    case Week:
        return locale.toString(d, QLocale::ShortFormat) + QStringLiteral(" - ") +
               locale.toString(d.addDays(6), QLocale::ShortFormat);
    case Month: {
        QString text = locale.toString(d, QStringLiteral("MMMM yyyy"));
        // Some locales write month names in lower case. The test for an empty text protects the
        // access to its first character.
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
    default: return locale.toString(d, QLocale::ShortFormat);
    }
}

QList<RecRect> TimeLineModel::DrawTimeLine(QPainter& p, QSize size, const std::array<bool, 4>& shown,
                                           std::optional<double> now) const
{
    // Bars need unblended pixels: Pick compares colours exactly, and a smoothed edge would match
    // no type.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int x0 = kTimeOrigin;
    const int w = timeWidth(size.width());
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const int n = divisions();
    const double step = static_cast<double>(w) / n;
    for (int k = 0; k < n; ++k)
        p.fillRect(QRect(toPixel(x0 + k * step), 0, 1, size.height()), QColor::fromRgb(kGrid));
    const double end = now.value_or(mrv::brennix::modTimeZones::NowTZ());
    // Pixels per day; 0 for an empty span avoids a division by zero.
    const double perDay = span() > 0 ? w / span() : 0;
    QList<RecRect> bars;
    const int firstRow = 0;
    // Empty when the painter has no clipping, in which case every row is drawn.
    const QRect visible = p.clipBoundingRect().toAlignedRect();
    for (int i = firstRow; i < cameras_.size(); ++i) {
        const int y = kRowHeight * i + kRowHeight / 2;
        // Rows outside the painted area are skipped, their bars too.
        if (!visible.isEmpty() && (y + 10 < visible.top() || y - 10 > visible.bottom()))
            continue;
        const Camera& cam = cameras_[i];
        if (!cam.icon.isNull())
            p.drawPixmap(10, y - 8, 16, 16, cam.icon);
        if (220 < x0 + w)
            p.fillRect(QRect(220, y - 1, x0 + w - 220, 1), QColor::fromRgb(kRowLine));
        p.setPen(Qt::black);
        const QRect nameBox(36, y - 8, 180, 16);
        p.drawText(nameBox, Qt::AlignLeft | Qt::AlignTop,
                   p.fontMetrics().elidedText(cam.name, Qt::ElideRight, nameBox.width()));
        for (const Recording& r : recordings_.value(cam.cod)) {
            // In a day window 960 pixels wide, a recording from 6:00 to 12:00 runs from 0.25 * 960
            // + 230 = 470 to 710. One without an end is drawn up to `end`, and both sides are then
            // cut to the time area.
            int xs = toPixel((r.start - start_) * perDay + x0);
            int xe = toPixel((r.end.value_or(end) - start_) * perDay + x0);
            if (xe > x0 + w)
                xe = x0 + w;
            if (xs < x0)
                xs = x0;
            // Very short recordings get a width of 4 pixels so they can be seen and clicked: 500
            // to 501 becomes 498 to 502.
            if (xe - xs < 4) {
                xs -= 2;
                xe = xs + 4;
            }
            // A hidden type is left out of the returned list too, so it cannot be picked.
            if (!shown[static_cast<std::size_t>(r.type)])
                continue;
            const Band band = kBands[r.type];
            const RecRect bar{xs, y + band.top, xe, y + band.bottom, r.id, static_cast<std::uint8_t>(r.type)};
            // A pen of width 0 is cosmetic: one pixel wide whatever the painter's scaling.
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(typeColour(r.type));
            // The outline runs on the bar's last column and row.
            p.drawRoundedRect(QRect(bar.left, bar.top, bar.right - bar.left - 1, bar.bottom - bar.top - 1), 2, 2);
            bars.append(bar);
        }
    }
    p.setBrush(Qt::NoBrush);
    return bars;
}

void TimeLineModel::DrawHeader(QPainter& p, int width) const
{
    p.fillRect(QRect(0, 0, width, 40), Qt::white);
    const int x0 = kTimeOrigin;
    const int w = timeWidth(width);
    const int n = divisions();
    const double step = static_cast<double>(w) / n;
    const QStringList texts = labels();
    p.setPen(Qt::black);
    for (int k = 0; k < n; ++k) {
        const bool centred = scale_ == SixHours || scale_ == Day;
        // Hour labels are centred on their grid line, as they name a moment; day labels fill the
        // column to its right. With a step of 40, the first hour's box runs from 210 to 250,
        // around the line at 230.
        const int left = centred ? toPixel(x0 - step / 2 + k * step) : toPixel(k * step + x0);
        const QRect box(left, 20, toPixel(left + step) - left, 16);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, p.fontMetrics().elidedText(texts[k], Qt::ElideRight,
                                                                                   box.width()));
    }
    QFont bold = p.font();
    bold.setBold(true);
    bold.setPointSize(8);
    // The bold font is for the title alone; restoring gives the caller's painter its own font
    // back.
    p.save();
    p.setFont(bold);
    p.drawText(QRect(x0, 4, w, 16), Qt::AlignHCenter | Qt::AlignTop, title());
    p.restore();
}

// Bars overlap, so the rectangles alone cannot tell which one is seen. The pixel's colour first
// gives the type on top, then the first bar of that type around the point is taken. The black
// outline and the background match no type and give -1.
std::int32_t TimeLineModel::Pick(const QImage& graph, const QList<RecRect>& bars, QPoint at)
{
    if (!graph.valid(at))
        return -1;
    // QColor::rgb() returns full alpha, so the pixel gets it as well before the two are compared.
    const QRgb pixel = graph.pixel(at) | 0xFF000000;
    int type = -1;
    for (int t = 0; t < 4; ++t)
        if (typeColour(t).rgb() == pixel)
            type = t;
    if (type < 0)
        return -1;
    for (const RecRect& r : bars)
        if (r.type == type && at.x() >= r.left && at.x() < r.right && at.y() >= r.top && at.y() < r.bottom)
            return r.id;
    return -1;
}

double TimeLineModel::DateAt(int x, int graphWidth) const
{
    const int w = timeWidth(graphWidth);
    // Undoes the mapping of DrawTimeLine: with 960 pixels for a day, x = 470 gives start_ + 0.25,
    // six in the morning. An x left of the origin gives a moment before the window.
    return w > 0 ? start_ + span() * (x - kTimeOrigin) / w : start_;
}

} // namespace mrv::player
