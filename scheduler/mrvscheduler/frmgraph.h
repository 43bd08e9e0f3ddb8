#pragma once
// The month graph of the recording programs: one row per switched-on
// program (actv 0), one column per day of the chosen month of this year,
// and in each cell a day of 24 hours from left to right with a shaded bar
// per period the program records: weekly periods on every date of their
// weekday (dark edges), dated periods on the days they cover (light edges).
// The hour strip below shows the current cell's day hour by hour. The
// graph only reads the programs.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QTableWidget;

namespace mrv::scheduler {

// The drawing rules, apart from the widgets.
namespace graph {
// The first day of the month that falls on weekday d (1 Monday ... 7
// Sunday), for a month whose 1st falls on weekday w1.
int FirstColumn(int w1, int d);
// A bar's pixels from x1 up to x2 (not included) in a cell `width` pixels
// wide: one pixel of margin on each side, 1440 minutes in between.
void BarExtent(int startMin, int durMin, int width, int* x1, int* x2);
// The grey level of line y of a header picture `height` lines high.
int GreyLevel(int y, int height);
// Shade k (0 black ... 6 full) of colour family f (0 blue, 1 cyan, 2
// green, 3 yellow, 4 red, 5 magenta).
QColor Shade(int family, int k);
// The 13 lines of a bar from line 1 on: weekly style dark at the edges,
// dated style dark in the middle.
void DrawBar(QImage& cell, int x1, int x2, int family, bool dated, int top = 1);
QImage Gradient(int width, int height);

struct Piece {
    QDateTime start, end;
};
// The pieces of a dated period that fall on days of the shown month, one
// per day.
QList<Piece> DayPieces(const QDateTime& s, const QDateTime& e, int year, int month);
// A bar's spans in the hour strip (hour columns `hourWidth` pixels wide).
struct Span {
    int hour, x1, x2;
};
QList<Span> HourSpans(int startMin, int durMin, int hourWidth);
} // namespace graph

class frmgraph : public QWidget {
    Q_OBJECT
public:
    explicit frmgraph(QWidget* parent = nullptr);

    QComboBox* CmbMonths = nullptr;
    QTableWidget* Msfg = nullptr;
    QTableWidget* MsfgDay = nullptr;

    // Rebuilds the month grid for the shown month.
    void ShowCal();
    void setShownMonth(int month);
    int shownMonth() const { return month_; }
    int shownYear() const { return year_; }
    int MonthListWidth() const { return monthListWidth_; }

    struct PeriodItem {
        std::int16_t StartMin = 0;
        std::int16_t DurMin = 0;
    };
    // The bars of day cell (program row r from 1, day d from 1).
    QList<PeriodItem> cellItems(int r, int d) const;
    QImage cellPicture(int r, int d) const;
    // Draws the hour strip for day cell (r, d).
    void ShowDayDetail(int r, int d);
    QImage hourPicture(int hour) const;

    // Today's date (tests set another clock).
    static std::function<QDate()>& today();

private:
    int days() const;
    void drawWeekly(int r, int d, std::int16_t s, std::int16_t e);
    void drawDated(int r, const QDateTime& s, const QDateTime& e);
    QImage& picture(int r, int d);

    int year_ = 0;
    int month_ = 1;
    int monthListWidth_ = 0;
    int cellWidth_ = 98;
    int cellHeight_ = 16;
    QList<QList<PeriodItem>> cells_; // row-major, (r - 1) * N + (d - 1)
    QList<QImage> pictures_;
    QList<QImage> hours_;
};

} // namespace mrv::scheduler
