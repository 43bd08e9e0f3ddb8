// The month graph: where the bars of weekly and dated periods go, their
// pixels, shades and the header gradient, the hour strip.
#include "SchedulerFixture.h"

#include "mrvscheduler/frmgraph.h"

#include "database/DateValue.h"

#include <QTableWidget>

namespace mrv::scheduler::test {
namespace {

using namespace mrv::scheduler::graph;

TEST(GraphRules, FirstColumnsBarsShadesAndGradient)
{
    EXPECT_EQ(FirstColumn(3, 1), 6); // a month from a Wednesday: Mondays from the 6th
    EXPECT_EQ(FirstColumn(3, 3), 1);
    EXPECT_EQ(FirstColumn(3, 5), 3);
    struct Bar {
        int start, dur, x1, x2;
    } bars[] = {{0, 1439, 1, 97}, {600, 60, 41, 45}, {1320, 119, 89, 97}, {600, 0, 41, 41}};
    for (const Bar& b : bars) {
        int x1 = 0, x2 = 0;
        BarExtent(b.start, b.dur, 98, &x1, &x2);
        EXPECT_EQ(x1, b.x1) << b.start;
        EXPECT_EQ(x2, b.x2) << b.start;
    }
    QList<int> grey;
    for (int y = 0; y < 16; ++y)
        grey << GreyLevel(y, 16);
    EXPECT_EQ(grey, (QList<int>{0, 19, 38, 56, 75, 94, 112, 131, 131, 112, 94, 75, 56, 38, 19, 0}));
    EXPECT_EQ(Shade(0, 6), QColor(150, 150, 255));
    EXPECT_EQ(Shade(3, 3), QColor(128, 128, 75));
    EXPECT_EQ(Shade(4, 0), QColor(0, 0, 0));
    EXPECT_EQ(Shade(6, 6), Shade(0, 6)); // the seventh program starts again

    QImage cell(98, 16, QImage::Format_RGB32);
    cell.fill(Qt::white);
    DrawBar(cell, 41, 45, 2, false);
    EXPECT_EQ(QColor(cell.pixel(41, 7)), Shade(2, 6)); // the middle line is full colour
    EXPECT_EQ(QColor(cell.pixel(44, 1)), Shade(2, 0)); // the edges are black
    EXPECT_EQ(QColor(cell.pixel(45, 7)), QColor(Qt::white));
    EXPECT_EQ(QColor(cell.pixel(40, 7)), QColor(Qt::white));
    DrawBar(cell, 1, 5, 2, true);
    EXPECT_EQ(QColor(cell.pixel(1, 7)), Shade(2, 0)); // dated: the middle is black
    EXPECT_EQ(QColor(cell.pixel(1, 1)), Shade(2, 6));

    const QList<Span> spans = HourSpans(610, 90, 60);
    ASSERT_EQ(spans.size(), 2);
    EXPECT_EQ((std::array{spans[0].hour, spans[0].x1, spans[0].x2}), (std::array{10, 10, 60}));
    EXPECT_EQ((std::array{spans[1].hour, spans[1].x1, spans[1].x2}), (std::array{11, 0, 40}));
}

TEST(GraphRules, DatedPeriodsFallOnTheDaysOfTheShownMonth)
{
    const auto at = [](int m, int d, int h) { return QDateTime(QDate(2026, m, d), QTime(h, 0)); };
    // From the 29th of May 22:00 to 2 June 06:00, May shown.
    QList<Piece> p = DayPieces(at(5, 29, 22), at(6, 2, 6), 2026, 5);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].end, QDateTime(QDate(2026, 5, 29), QTime(23, 59, 59)));
    EXPECT_EQ(p[2].start, at(5, 31, 0));
    // From 28 April to 3 May 08:00, May shown.
    p = DayPieces(at(4, 28, 8), at(5, 3, 8), 2026, 5);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].start, at(5, 1, 0));
    EXPECT_EQ(p[2].end, at(5, 3, 8));
    // Another year's May: nothing.
    EXPECT_TRUE(DayPieces(QDateTime(QDate(2025, 5, 1), QTime(8, 0)), QDateTime(QDate(2025, 5, 2), QTime(8, 0)), 2026, 5)
                    .isEmpty());
}

TEST(GraphView, ShowsTheSwitchedOnProgramsOfTheMonth)
{
    SchedulerHome home;
    home.openDb();
    home.exec(mrv::brennix::Sql("insert into prog (cod,nm,tpe,actv,rtm,wm,wmsc) values (0,'Mondays',0,0,0,0,0),"
                                "(1,'Off',0,1,0,0,0),(2,NULL,0,0,0,0,0)"));
    home.exec(mrv::brennix::Sql("insert into progsem (cpr,d,tms,tme) values (0,1,2560,2816),(1,1,0,5947)"));
    // 20 to 22 December 2026 08:00 for the unnamed program.
    home.exec(mrv::brennix::Sql("insert into progan (cpr,dates,datee) values (2,?,?)")
              << mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 20), QTime(8, 0)))
              << mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 22), QTime(8, 0))));
    frmgraph::today() = [] { return QDate(2026, 12, 19); };
    frmgraph graph;
    frmgraph::today() = [] { return QDate::currentDate(); };
    EXPECT_GT(graph.MonthListWidth(), 20);
    // The month selector covers the grid's top-left fixed cell.
    EXPECT_EQ(graph.CmbMonths->parentWidget(), graph.Msfg);
    EXPECT_GE(graph.CmbMonths->width(), graph.MonthListWidth());
    EXPECT_EQ(graph.CmbMonths->currentIndex(), 11);
    ASSERT_EQ(graph.Msfg->rowCount(), 2); // the switched-off program is not shown
    ASSERT_EQ(graph.Msfg->columnCount(), 31);
    // December 2026 begins on a Tuesday: Mondays are the 7th, 14th, 21st, 28th.
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(graph.cellItems(1, d).size(), (d == 7 || d == 14 || d == 21 || d == 28) ? 1 : 0) << d;
    EXPECT_EQ(graph.cellItems(1, 7)[0].StartMin, 600);
    EXPECT_EQ(graph.cellItems(1, 7)[0].DurMin, 60);
    EXPECT_EQ(graph.cellItems(2, 20)[0].StartMin, 480);
    EXPECT_EQ(graph.cellItems(2, 21)[0].DurMin, 1439);
    EXPECT_EQ(graph.cellItems(2, 22)[0].DurMin, 480);
    const QImage monday = graph.cellPicture(1, 7);
    ASSERT_FALSE(monday.isNull());
    int x1 = 0, x2 = 0;
    BarExtent(600, 60, monday.width(), &x1, &x2);
    EXPECT_EQ(QColor(monday.pixel(x1, 7)), Shade(0, 6));
    EXPECT_EQ(QColor(monday.pixel(x1 - 1, 7)), QColor(Qt::white));

    graph.ShowDayDetail(1, 7);
    EXPECT_FALSE(graph.hourPicture(10).isNull());
    EXPECT_TRUE(graph.hourPicture(9).isNull());
    graph.ShowDayDetail(1, 8); // a day without bars empties the strip
    EXPECT_TRUE(graph.hourPicture(10).isNull());

    graph.setShownMonth(2);
    EXPECT_EQ(graph.Msfg->columnCount(), 28);
}

} // namespace
} // namespace mrv::scheduler::test
