/*
 * Draws the periods of the switched-on programs as bars in a month grid and, for one chosen cell,
 * in a strip of 24 hours. The functions in graph do the arithmetic in minutes and pixels, while
 * the widget reads the database and paints the results. ShowCal must run first: it sizes the cells
 * and fills cells_ with starts and lengths and pictures_ with painted bars, both row by row with
 * one entry per day. ShowDayDetail then works from cells_ without another query. The indexes
 * depend on the length of the shown month, so a change of month needs a new ShowCal.
 */
#include "mrvscheduler/frmgraph.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/main_mdl.h"

#include "database/C_Rcd.h"
#include "database/DateValue.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mrv::scheduler {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

namespace graph {
namespace {
// Rounded to the nearest whole number, halves to the even one.
int R(double x) { return static_cast<int>(std::nearbyint(x)); }
} // namespace

// With the 1st on a Wednesday (w1 3), Friday (5) gives 5 - 3 + 1 = 3. Monday (1) has already
// passed in that week, so it gives 8 - 3 + 1 = 6. For weekdays 1 to 7 the result is 1 to 7, from
// where drawWeekly steps on by sevens.
int FirstColumn(int w1, int d)
{
    if (d > w1)
        return d - w1 + 1;
    if (d < w1)
        return 8 - w1 + d;
    return 1;
}

// The length is added to the rounded x1, so a bar's width hardly depends on where it starts. A
// width of 98 leaves 96 pixels of 15 minutes each: start 720 and length 60 give x1 = 48 + 1 = 49
// and x2 = 4 + 49 = 53. A length of 7 minutes rounds to no width at all, and DrawBar then paints
// nothing.
void BarExtent(int startMin, int durMin, int width, int* x1, int* x2)
{
    const float ppm = static_cast<float>(width - 2) / 1440.0f;
    *x1 = R(static_cast<double>(startMin) * static_cast<double>(ppm) + 1);
    *x2 = R(static_cast<double>(durMin) * static_cast<double>(ppm) + *x1);
}

int GreyLevel(int y, int height)
{
    const int half = (height + 1) / 2;
    if (y >= half)
        y = height - 1 - y;
    return half > 0 ? R(y * 150.0 / half) : 0;
}

// The leading channels of a family rise to 255 and the others to 150, so the full shade is a pale
// tint. Shade 3 gives a = 128 (127.5 rounded to even) and b = 75.
QColor Shade(int family, int k)
{
    const int a = R(255.0 * k / 6), b = R(150.0 * k / 6);
    // The second remainder brings a negative family into 0 to 5 as well: -1 becomes 5.
    switch (((family % 6) + 6) % 6) {
    case 0: return QColor(b, b, a);
    case 1: return QColor(b, a, a);
    case 2: return QColor(b, a, b);
    case 3: return QColor(a, a, b);
    case 4: return QColor(a, b, b);
    default: return QColor(a, b, a);
    }
}

void DrawBar(QImage& cell, int x1, int x2, int family, bool dated, int top)
{
    // Periods without length, or with a negative one, arrive here with x2 at or below x1 and leave
    // the picture as it was.
    if (x2 <= x1)
        return;
    QPainter p(&cell);
    for (int j = 0; j <= 12; ++j) {
        const int edge = std::min(j, 12 - j);
        p.fillRect(QRect(x1, top + j, x2 - x1, 1), Shade(family, dated ? 6 - edge : edge));
    }
}

QImage Gradient(int width, int height)
{
    // Sizes below 1 are raised to 1, so an empty size still yields a one-pixel picture.
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const int g = GreyLevel(y, img.height());
        const QRgb c = qRgb(g, g, g);
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, c);
    }
    return img;
}

// For 30 January 22:00 to 2 February 06:00 with February shown, a is 3. The first day and c = 1
// (31 January) lie outside the month, c = 2 gives 1 February from 00:00 to 23:59:59, and the end
// gives 2 February from 00:00 to 06:00.
QList<Piece> DayPieces(const QDateTime& s, const QDateTime& e, int year, int month)
{
    QList<Piece> out;
    const auto inMonth = [&](const QDate& d) { return d.year() == year && d.month() == month; };
    const QTime lastSecond(23, 59, 59);
    const qint64 a = s.date().daysTo(e.date());
    // An end on the start's day or an earlier one is not split: the piece passes through
    // unchanged, so its length can be negative.
    if (a <= 0) {
        if (inMonth(s.date()))
            out.append({s, e});
        return out;
    }
    if (inMonth(s.date()))
        out.append({s, QDateTime(s.date(), lastSecond)});
    const QDate lastDay(year, month, QDate(year, month, 1).daysInMonth());
    for (qint64 c = 1; c <= a - 1; ++c) {
        const QDate d = s.date().addDays(c);
        // Days before the month are stepped over, but after its last day no later one can match,
        // so a period running for years stops here.
        if (d > lastDay)
            break;
        if (inMonth(d))
            out.append({QDateTime(d, QTime(0, 0)), QDateTime(d, lastSecond)});
    }
    if (inMonth(e.date()))
        out.append({QDateTime(e.date(), QTime(0, 0)), e});
    return out;
}

// Cuts one bar at the hour borders by carrying the pixels still to be drawn in rem. With 60-pixel
// hours, start 90 and length 60 begin in hour 1 at x1 = 30: the first span is 30 to 60, rem drops
// to 30, and hour 2 gets 0 to 30. What would run past hour 23 is cut off.
QList<Span> HourSpans(int startMin, int durMin, int hourWidth)
{
    QList<Span> out;
    const double ppm = hourWidth / 60.0;
    int rem = R(durMin * ppm);
    int hour = startMin / 60;
    int x1 = R(ppm * (startMin % 60));
    while (hour < 24) {
        int x2 = 0;
        if (hourWidth - x1 >= rem) {
            x2 = x1 + rem;
            rem = 0;
        } else {
            x2 = hourWidth;
            rem -= hourWidth - x1;
        }
        out.append({hour, x1, x2});
        x1 = 0;
        // Ends a bar that stops exactly on the hour, which would otherwise add an empty span to
        // the next one.
        if (rem < 1)
            break;
        ++hour;
    }
    return out;
}
} // namespace graph

// Returns a reference to the one shared clock, so assigning to it affects forms built afterwards;
// the constructor reads it once and keeps year and month.
std::function<QDate()>& frmgraph::today()
{
    static std::function<QDate()> clock = [] { return QDate::currentDate(); };
    return clock;
}

frmgraph::frmgraph(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmgraph"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Msfg = new QTableWidget(this);
    // The month selector lies over the grid's top-left fixed cell.
    CmbMonths = new QComboBox(Msfg);
    CmbMonths->setObjectName(QStringLiteral("CmbMonths"));
    Msfg->setObjectName(QStringLiteral("Msfg"));
    Msfg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Msfg->setSelectionMode(QAbstractItemView::SingleSelection);
    MsfgDay = new QTableWidget(1, 24, this);
    MsfgDay->setObjectName(QStringLiteral("MsfgDay"));
    MsfgDay->verticalHeader()->hide();
    MsfgDay->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The fixed cells: grey, dark at the edges and lightest (150) in the
    // middle, as the gradient pictures of the cells are.
    const QString header = QStringLiteral(
        "QHeaderView::section { color: white; border: 0px; padding: 2px; background: qlineargradient(x1:0, y1:0, "
        "x2:0, y2:1, stop:0 #000000, stop:0.5 #969696, stop:1 #000000); }");
    Msfg->setStyleSheet(header);
    MsfgDay->setStyleSheet(header);
    l->addWidget(Msfg, 1);
    l->addWidget(MsfgDay);

    const QDate now = today()();
    year_ = now.year();
    month_ = now.month();
    // The selector is as wide as the month name with the most characters
    // (an int: a wide font must not wrap the width round).
    const QLocale locale;
    const QFontMetrics fm(CmbMonths->font());
    qsizetype longest = 0;
    int widest = 0;
    for (int m = 1; m <= 12; ++m) {
        QString name = locale.standaloneMonthName(m, QLocale::LongFormat);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        CmbMonths->addItem(name);
        if (name.size() > longest) {
            longest = name.size();
            widest = fm.horizontalAdvance(name);
        }
    }
    monthListWidth_ = widest + 20;
    CmbMonths->setMinimumWidth(monthListWidth_);
    CmbMonths->setCurrentIndex(month_ - 1);
    // activated reports the user's choice but not setCurrentIndex, so setShownMonth can move the
    // selector without being called again.
    connect(CmbMonths, &QComboBox::activated, this, [this](int i) { setShownMonth(i + 1); });
    connect(Msfg, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // ShowCal hides the grid while it empties and refills it, so cell changes during the
        // rebuild are ignored here. The table counts from 0, ShowDayDetail from 1.
        if (Msfg->isVisible() && row >= 0 && col >= 0)
            ShowDayDetail(row + 1, col + 1);
    });

    // The hour strip: 00:00 to 23:00 over a grey gradient.
    QStringList hours;
    int labelWidth = 0;
    const QFontMetrics hm(MsfgDay->font());
    for (int i = 0; i < 24; ++i) {
        hours << QStringLiteral("%1:00").arg(i, 2, 10, QLatin1Char('0'));
        labelWidth = std::max(labelWidth, hm.horizontalAdvance(hours.last()));
    }
    MsfgDay->setHorizontalHeaderLabels(hours);
    // All columns get the same width because ShowDayDetail takes that of column 0 as the length of
    // every hour.
    for (int i = 0; i < 24; ++i)
        MsfgDay->setColumnWidth(i, labelWidth + 8);
    MsfgDay->setRowHeight(0, cellHeight_);
    MsfgDay->setIconSize(QSize(labelWidth + 8, cellHeight_));
    MsfgDay->setFixedHeight(MsfgDay->horizontalHeader()->sizeHint().height() + cellHeight_ + 8);
    hours_ = QList<QImage>(24);
    ShowCal();
}

int frmgraph::days() const { return QDate(year_, month_, 1).daysInMonth(); }

// Expects 1 to 12; the year stays that of the clock at construction.
void frmgraph::setShownMonth(int month)
{
    month_ = month;
    if (CmbMonths->currentIndex() != month - 1)
        CmbMonths->setCurrentIndex(month - 1);
    ShowCal();
}

// Creates the white picture on the first bar, so a null image means a day without bars and ShowCal
// makes no table item for it. The reference holds until pictures_ grows or is cleared.
QImage& frmgraph::picture(int r, int d)
{
    QImage& img = pictures_[(r - 1) * days() + (d - 1)];
    if (img.isNull()) {
        img = QImage(cellWidth_, cellHeight_, QImage::Format_RGB32);
        img.fill(Qt::white);
    }
    return img;
}

void frmgraph::drawWeekly(int r, int d, std::int16_t s, std::int16_t e)
{
    const int sh = codeHours(s), sm = codeMinutes(s), eh = codeHours(e), em = codeMinutes(e);
    if (d < 1 || d > 7 || sh > 23 || sm > 59 || eh > 23 || em > 59 || s < 0 || e < 0)
        return; // no time of day: nothing to draw
    const int start = sh * 60 + sm;
    const int dur = eh * 60 + em - start;
    const int n = days();
    const int w1 = QDate(year_, month_, 1).dayOfWeek();
    // A Friday in a 31-day month that starts on a Wednesday gets days 3, 10, 17, 24 and 31. The
    // colour follows the program's row and repeats after six rows.
    for (int c = graph::FirstColumn(w1, d); c <= n; c += 7) {
        cells_[(r - 1) * n + (c - 1)].append({static_cast<std::int16_t>(start), static_cast<std::int16_t>(dur)});
        int x1 = 0, x2 = 0;
        graph::BarExtent(start, dur, cellWidth_, &x1, &x2);
        graph::DrawBar(picture(r, c), x1, x2, (r - 1) % 6, false);
    }
}

// Expects a piece from DayPieces, whose start lies in the shown month, since the column is taken
// from the start's day alone.
void frmgraph::drawDated(int r, const QDateTime& s, const QDateTime& e)
{
    // Seconds are dropped before subtracting: 10:00:50 to 10:02:10 counts as 2 minutes, where the
    // 80 seconds themselves would give 1.
    const QDateTime sMin(s.date(), QTime(s.time().hour(), s.time().minute()));
    const QDateTime eMin(e.date(), QTime(e.time().hour(), e.time().minute()));
    const qint64 dur = sMin.secsTo(eMin) / 60;
    // An unsplit piece whose end lies weeks before its start would not fit the 16-bit length.
    if (dur > 32767 || dur < -32768)
        return;
    const int start = s.time().hour() * 60 + s.time().minute();
    const int c = s.date().day();
    cells_[(r - 1) * days() + (c - 1)].append({static_cast<std::int16_t>(start), static_cast<std::int16_t>(dur)});
    int x1 = 0, x2 = 0;
    graph::BarExtent(start, static_cast<int>(dur), cellWidth_, &x1, &x2);
    graph::DrawBar(picture(r, c), x1, x2, (r - 1) % 6, true);
}

void frmgraph::ShowCal()
{
    Msfg->hide();
    Msfg->clear();
    cells_.clear();
    pictures_.clear();
    const int n = days();
    Msfg->setRowCount(0);
    Msfg->setColumnCount(n);
    const QLocale locale;
    QStringList labels;
    int widest = 0;
    const QFontMetrics fm(Msfg->horizontalHeader()->font());
    for (int d = 1; d <= n; ++d) {
        const QDate date(year_, month_, d);
        QString label = locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(" - ") + QString::number(d);
        label[0] = label[0].toUpper();
        labels << label;
        widest = std::max(widest, fm.horizontalAdvance(label) + 12);
    }
    // At least 98 pixels, which makes one pixel stand for at most 15 minutes.
    cellWidth_ = std::max(widest, 98);
    Msfg->setHorizontalHeaderLabels(labels);
    QStringList names;
    C_Rcd progs;
    if (progs.OpenRcd(Sql("select cod,nm from prog where actv=0"), main_mdl::Db()) == 0) {
        for (; !progs.RECEOF(); progs.MoveNext()) {
            const int r = Msfg->rowCount() + 1;
            Msfg->setRowCount(r);
            names << (progs.Values(1).isNull() ? QString() : progs.Values(1).toString());
            // The program's full row of entries must exist before its periods are drawn, because
            // drawWeekly and drawDated index straight into both lists.
            for (int d = 0; d < n; ++d) {
                cells_.append(QList<PeriodItem>());
                pictures_.append(QImage());
            }
            const QVariant cod = progs.Values(0);
            C_Rcd week;
            if (week.OpenRcd(Sql("select cpr,d,tms,tme from progsem where cpr=?") << cod, main_mdl::Db()) == 0)
                for (; !week.RECEOF(); week.MoveNext())
                    drawWeekly(r, week.Values(1).toInt(), static_cast<std::int16_t>(week.Values(2).toInt()),
                               static_cast<std::int16_t>(week.Values(3).toInt()));
            C_Rcd dated;
            if (dated.OpenRcd(Sql("select cpr,dates,datee from progan where cpr=?") << cod, main_mdl::Db()) == 0)
                for (; !dated.RECEOF(); dated.MoveNext()) {
                    const QDateTime s = mrv::brennix::fromDayNumber(dated.Values(1).toDouble());
                    const QDateTime e = mrv::brennix::fromDayNumber(dated.Values(2).toDouble());
                    if (!s.isValid() || !e.isValid())
                        continue;
                    for (const graph::Piece& p : graph::DayPieces(s, e, year_, month_))
                        drawDated(r, p.start, p.end);
                }
        }
    }
    Msfg->setVerticalHeaderLabels(names);
    Msfg->setIconSize(QSize(cellWidth_, cellHeight_));
    for (int c = 0; c < n; ++c)
        Msfg->setColumnWidth(c, cellWidth_ + 4);
    for (int r = 0; r < Msfg->rowCount(); ++r) {
        Msfg->setRowHeight(r, cellHeight_ + 4);
        for (int d = 1; d <= n; ++d) {
            const QImage& img = pictures_[r * n + (d - 1)];
            if (img.isNull())
                continue;
            auto* item = new QTableWidgetItem;
            item->setData(Qt::DecorationRole, QPixmap::fromImage(img));
            Msfg->setItem(r, d - 1, item);
        }
    }
    // The row header is made as wide as the selector, and the column header as high, so that the
    // selector exactly covers the corner cell.
    const int corner = std::max({monthListWidth_, CmbMonths->sizeHint().width(), Msfg->verticalHeader()->sizeHint().width()});
    Msfg->verticalHeader()->setFixedWidth(corner);
    Msfg->horizontalHeader()->setFixedHeight(CmbMonths->sizeHint().height());
    Msfg->show();
    const int frame = Msfg->frameWidth();
    CmbMonths->setGeometry(frame, frame, corner, CmbMonths->sizeHint().height());
    CmbMonths->raise();
}

// An index outside the list gives an empty result, but d must lie within the month: one day too
// many reads day 1 of the next program.
QList<frmgraph::PeriodItem> frmgraph::cellItems(int r, int d) const { return cells_.value((r - 1) * days() + (d - 1)); }

QImage frmgraph::cellPicture(int r, int d) const { return pictures_.value((r - 1) * days() + (d - 1)); }

QImage frmgraph::hourPicture(int hour) const { return hours_.value(hour); }

void frmgraph::ShowDayDetail(int r, int d)
{
    MsfgDay->clearContents();
    hours_ = QList<QImage>(24);
    const int width = MsfgDay->columnWidth(0);
    for (const PeriodItem& item : cellItems(r, d))
        for (const graph::Span& s : graph::HourSpans(item.StartMin, item.DurMin, width)) {
            if (s.hour < 0 || s.hour > 23)
                continue;
            QImage& img = hours_[s.hour];
            if (img.isNull()) {
                img = QImage(width, cellHeight_, QImage::Format_RGB32);
                img.fill(Qt::white);
            }
            // cells_ does not record the kind of period, so dated ones also get the weekly shading
            // here. Bars that share an hour go into one picture, the later over the earlier.
            graph::DrawBar(img, s.x1, s.x2, (r - 1) % 6, false, 0);
        }
    for (int h = 0; h < 24; ++h)
        if (!hours_[h].isNull()) {
            auto* item = new QTableWidgetItem;
            item->setData(Qt::DecorationRole, QPixmap::fromImage(hours_[h]));
            MsfgDay->setItem(0, h, item);
        }
}

} // namespace mrv::scheduler
