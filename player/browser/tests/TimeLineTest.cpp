// The time line on a real database: where each recording's bar lies, what
// a click on a pixel picks, the scales and pages, and the link with the
// recordings list.
#include "BrowserFixture.h"

#include "browser/TimeLineModel.h"
#include "browser/RecordingRights.h"
#include "browser/frmSearch.h"
#include "browser/frmTimeLine.h"
#include "browser/frmrecording.h"

#include "database/DateValue.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace mrv::player::test {
namespace {

constexpr double kDay = 46000; // 2025-12-09, a Tuesday
constexpr double kNow = kDay + 0.9;
constexpr std::array<bool, 4> kAll{true, true, true, true};

// Cameras "Camera 1" (1), "Camera 1" (3, the same name), "Camera 2" (2) and
// the settings row -1 (no camera), with recordings in and around kDay.
void addTimeLine(BrowserHome& home)
{
    home.exec("insert into ref (cod,nm,imageproc) values (3,'Camera 1','')");
    home.exec("insert or replace into ref (cod,nm,imageproc) values (-1,'',"
              "'')");
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,whenexpired) values "
              "(1,1,1,46000.5,46000.75,-1),"         // 12:00..18:00 scheduled
              "(2,1,2,46000.25,46000.2507,-1),"      // a minute at 06:00
              "(3,1,0,45999.9,46000.25,-1),"         // from the day before
              "(4,2,2,46000.75,null,-1),"            // running since 18:00
              "(5,2,0,-46000.5,-46000.541666666664,-1)," // 12:00..13:00 UTC, 13:00..14:00 here
              "(6,3,3,46000.5,46000.6,-1),"          // the other Camera 1
              "(7,1,5,46000.5,46000.6,-1),"          // no such type
              "(8,1,1,46002.5,46002.6,-1),"          // another day
              "(9,-1,1,46000.1,46000.2,-1)");
}

struct Drawn {
    QImage graph;
    QList<RecRect> bars;
};

// 1230 pixels wide: the time area is 1000 pixels, a day 1000 pixels.
Drawn draw(const TimeLineModel& model, std::array<bool, 4> shown = kAll)
{
    Drawn d;
    const QSize size(1230, 100);
    d.graph = QImage(size, QImage::Format_RGB32);
    QPainter p(&d.graph);
    d.bars = model.DrawTimeLine(p, size, shown, kNow);
    return d;
}

const RecRect* bar(const Drawn& d, std::int32_t id)
{
    for (const RecRect& r : d.bars)
        if (r.id == id)
            return &r;
    return nullptr;
}

TEST(TimeLine, BarsOfTheDay)
{
    BrowserHome home;
    addTimeLine(home);
    TimeLineModel model;
    model.setWindow(TimeLineModel::Day, kDay);
    ASSERT_TRUE(model.LoadCameraRows());
    ASSERT_TRUE(model.QueryRecordings(kNow));
    QList<std::int32_t> rows;
    for (const auto& c : model.cameras())
        rows << c.cod;
    EXPECT_EQ(rows, (QList<std::int32_t>{1, 3, 2})) << "shared names keep both rows; no row for the settings row -1";
    const Drawn d = draw(model);
    struct Case {
        std::int32_t id;
        int type, left, top, right, bottom;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, 730, 2, 980, 17, "scheduled, the tallest band"},
        {2, 2, 478, 10, 482, 15, "shorter than 4 pixels: 4 centred on its start"},
        {3, 0, 230, 7, 480, 12, "begun the day before: from the time origin"},
        {4, 2, 980, 50, 1130, 55, "running: until now"},
        {5, 0, 772, 47, 813, 52, "stored in UTC: at its local time"},
        {6, 3, 730, 24, 830, 29, "on the other camera of that name"},
    };
    ASSERT_EQ(d.bars.size(), std::size(cases)) << "type 5, another day's recording and camera -1's are not drawn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RecRect* r = bar(d, c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(QRect(QPoint(r->left, r->top), QPoint(r->right, r->bottom)),
                  QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom)));
    }
    // Drawing order within a row: scheduled first, alarm last.
    EXPECT_EQ(d.bars.first().id, 1);
}

// A user held to her rights sees the rows of the cameras she may see and
// the bars of the recordings the list shows her, nothing of the others.
TEST(TimeLine, AUserSeesHerCamerasAndRecordingsOnly)
{
    BrowserHome home;
    addTimeLine(home);
    const std::int32_t camera = 1 << 22;
    // Camera 3 is not hers; recording 3 (on demand) she may not list; her
    // profile allows no alarm recordings (2 and 4).
    home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (1,1,'eva',?),(2,1,'eva',?),"
                                "(3,1,'eva',0),(3,6,'eva',?)")
              << camera << camera << (kSeesAll & ~(1 << 6)));
    home.asOperator(kSeesAll & ~(1 << 9));
    TimeLineModel model;
    model.setWindow(TimeLineModel::Day, kDay);
    ASSERT_TRUE(model.LoadCameraRows());
    ASSERT_TRUE(model.QueryRecordings(kNow));
    QList<std::int32_t> rows;
    for (const auto& c : model.cameras())
        rows << c.cod;
    EXPECT_EQ(rows, (QList<std::int32_t>{1, 2}));
    QList<std::int32_t> ids;
    for (const RecRect& r : draw(model).bars)
        ids << r.id;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<std::int32_t>{1, 5}));
}

// The list (its default fill and a search over every camera), the time
// line, the search pane's cameras and an opening without the list (OPEN and
// ROLLBACK at the start) agree on what a user may see.
TEST(TimeLine, ListSearchTimeLineAndOpeningAgreeOnWhatAUserSees)
{
    struct Case {
        const char* name;
        int version;
        std::int32_t rights;
        const char* objpriv; // her rows: object, type, word
        QList<std::int32_t> cameras, recordings;
    };
    const Case cases[] = {
        {"her mask lists every camera", 70, kSeesAll, "", {1, 2}, {1, 2, 3, 4}},
        {"camera 2 kept from her", 70, kSeesAll, "(2,1,0)", {1}, {1, 3}},
        {"only camera 1 given, her recordings by their rows", 70, kSeesAll & ~(1 << 22),
         "(1,1,4194304),(1,6,%1),(2,6,%1),(3,6,%1),(4,6,%1)", {1}, {1, 3}},
        {"a recording of hers kept from her", 70, kSeesAll, "(3,6,0)", {1, 2}, {1, 2, 4}},
        {"no rows below version 70", 60, kSeesAll, "(2,1,0)", {1, 2}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserHome home(c.version);
        home.exec("insert into recs (id,camid,rectype,inittime,endtime,whenexpired) values "
                  "(1,1,0,46000.1,46000.2,-1),(2,2,1,46000.3,46000.4,-1),(3,1,2,46000.5,46000.6,-1),"
                  "(4,2,3,46000.7,46000.8,-1)");
        if (*c.objpriv)
            home.exec(QStringLiteral("insert into objpriv (idObj,ObjType,priv) values %1")
                          .arg(QString::fromLatin1(c.objpriv).arg(kSeesAll)));
        home.exec("update objpriv set usr='eva'");
        home.asOperator(c.rights);

        QWidget main;
        auto* list = new frmrecording(&main);
        auto* pane = new frmSearch(&main);
        pane->setParentForm(&main);
        pane->LoadInfo();
        QList<std::int32_t> offered;
        for (int i = 0; i < pane->tvwCameras->topLevelItem(0)->childCount(); ++i)
            offered << pane->tvwCameras->topLevelItem(0)->child(i)->data(0, Qt::UserRole).toInt();
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, c.cameras) << "search pane";

        auto sorted = [](QList<std::int32_t> ids) {
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        list->RefreshRecordings();
        EXPECT_EQ(sorted(list->ids()), c.recordings) << "list";
        pane->FindRecs();
        EXPECT_EQ(sorted(list->ids()), c.recordings) << "search over every camera";

        TimeLineModel model;
        model.setWindow(TimeLineModel::Day, kDay);
        ASSERT_TRUE(model.LoadCameraRows());
        ASSERT_TRUE(model.QueryRecordings(kNow));
        QList<std::int32_t> rows, bars;
        for (const auto& camera : model.cameras())
            rows << camera.cod;
        for (const RecRect& r : draw(model).bars)
            bars << r.id;
        EXPECT_EQ(sorted(rows), c.cameras) << "time line rows";
        EXPECT_EQ(sorted(bars), c.recordings) << "time line bars";

        for (const bool rollback : {false, true}) {
            session::State().RollbackMode = rollback;
            QList<std::int32_t> opened;
            for (std::int32_t id = 1; id <= 4; ++id)
                if (rights::MayOpenDirectly(id))
                    opened << id;
            EXPECT_EQ(opened, c.recordings) << (rollback ? "ROLLBACK" : "OPEN");
        }
        session::State().RollbackMode = false;
    }
}

TEST(TimeLine, PickReadsThePixelsColour)
{
    BrowserHome home;
    addTimeLine(home);
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,whenexpired) values "
              "(10,1,1,46000.6,46000.7,-1)"); // a second scheduled bar inside 1
    TimeLineModel model;
    model.setWindow(TimeLineModel::Day, kDay);
    model.LoadCameraRows();
    model.QueryRecordings(kNow);
    const Drawn d = draw(model);
    struct Case {
        QPoint at;
        std::int32_t id;
        const char* why;
    };
    const Case cases[] = {
        {{800, 14}, 1, "the scheduled band"},
        {{880, 14}, 1, "two scheduled bars: the earlier one"},
        {{730, 10}, -1, "the outline"},
        {{700, 10}, -1, "the background"},
        {{790, 49}, 5, "on demand"},
        {{1000, 52}, 4, "alarm"},
        {{480, 10}, -1, "a short bar's outline over the grid line"},
        {{600, 9}, -1, "the row line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TimeLineModel::Pick(d.graph, d.bars, c.at), c.id);
    }
    // A hidden type has neither bars nor hits.
    const Drawn hidden = draw(model, {true, false, true, true});
    EXPECT_EQ(bar(hidden, 1), nullptr);
    EXPECT_EQ(TimeLineModel::Pick(hidden.graph, hidden.bars, {800, 14}), -1);
}

TEST(TimeLine, ScalesAndPages)
{
    const auto at = [](int y, int m, int d, int h = 0) {
        return mrv::brennix::toDayNumber(QDateTime(QDate(y, m, d), QTime(h, 0)));
    };
    TimeLineModel model;
    model.setWindow(TimeLineModel::SixHours, at(2025, 12, 9, 18));
    EXPECT_TRUE(model.ButtonClick("next"));
    EXPECT_DOUBLE_EQ(model.start(), at(2025, 12, 10));
    EXPECT_NEAR(model.end(), at(2025, 12, 10, 6), 1e-9);
    EXPECT_FALSE(model.ButtonClick("6hours")) << "the scale shown already";
    EXPECT_TRUE(model.ButtonClick("month"));
    EXPECT_DOUBLE_EQ(model.start(), at(2025, 12, 1));
    EXPECT_DOUBLE_EQ(model.end(), at(2026, 1, 1));
    EXPECT_EQ(model.divisions(), 31);
    EXPECT_EQ(model.labels().size(), 31);
    EXPECT_EQ(model.labels().last(), QStringLiteral("31"));
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_EQ(model.divisions(), 30) << "November";
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev")); // June
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev"));
    EXPECT_TRUE(model.ButtonClick("prev")); // February 2025
    EXPECT_EQ(model.divisions(), 28);
    EXPECT_EQ(model.title().left(1), model.title().left(1).toUpper());
    // From the month the week is the first one beginning on or after the
    // first of the month.
    ASSERT_TRUE(model.ButtonClick("week"));
    const QDate weekStart = mrv::brennix::fromDayNumber(model.start()).date();
    EXPECT_EQ(weekStart.dayOfWeek(), static_cast<int>(QLocale().firstDayOfWeek()));
    EXPECT_GE(weekStart, QDate(2025, 2, 1));
    EXPECT_LT(weekStart, QDate(2025, 2, 8));
    EXPECT_EQ(model.labels().size(), 7);
    EXPECT_TRUE(model.ButtonClick("day"));
    EXPECT_DOUBLE_EQ(model.span(), 1);
    EXPECT_EQ(model.labels().at(13), QStringLiteral("13h"));
    EXPECT_DOUBLE_EQ(model.DateAt(130, 1230), model.start() - 0.1) << "left of the origin: before the start";
}

// The month scale opens on the month of the day looked at, whatever month
// the week or six hours shown began in, across a year's end, a month's last
// day and 29 February.
TEST(TimeLine, TheMonthHoldsTheDayShown)
{
    struct Case {
        QDateTime from;
        TimeLineModel::Scale scale;
        QStringList keys;
        QDate month;
    };
    const QList<Case> cases{
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), TimeLineModel::Day, {"6hours", "day", "week", "month"},
         QDate(2027, 1, 1)},
        {QDateTime(QDate(2028, 3, 1), QTime(0, 0)), TimeLineModel::Day, {"week", "month"}, QDate(2028, 3, 1)},
        {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), TimeLineModel::Day, {"week", "month"}, QDate(2024, 2, 1)},
        {QDateTime(QDate(2026, 12, 25), QTime(0, 0)), TimeLineModel::Day, {"week", "next", "month"},
         QDate(2027, 1, 1)},
        {QDateTime(QDate(2027, 1, 8), QTime(0, 0)), TimeLineModel::Day, {"week", "prev", "prev", "month"},
         QDate(2026, 12, 1)},
        {QDateTime(QDate(2027, 1, 31), QTime(0, 0)), TimeLineModel::Day, {"month", "next", "week", "month"},
         QDate(2027, 2, 1)},
        {QDateTime(QDate(2026, 12, 31), QTime(18, 0)), TimeLineModel::SixHours, {"next", "week", "month"},
         QDate(2027, 1, 1)},
    };
    for (const Case& c : cases) {
        TimeLineModel model;
        model.setWindow(c.scale, mrv::brennix::toDayNumber(c.from));
        for (const QString& key : c.keys)
            ASSERT_TRUE(model.ButtonClick(key)) << key.toStdString();
        const QString at = c.from.toString(Qt::ISODate) + QLatin1Char(' ') + c.keys.join(QLatin1Char(' '));
        const auto day = [](double d) {
            return mrv::brennix::fromDayNumber(d).date().toString(Qt::ISODate).toStdString();
        };
        EXPECT_EQ(day(model.start()), c.month.toString(Qt::ISODate).toStdString()) << at.toStdString();
        EXPECT_EQ(day(model.end()), c.month.addMonths(1).toString(Qt::ISODate).toStdString()) << at.toStdString();
        EXPECT_EQ(model.divisions(), c.month.daysInMonth()) << at.toStdString();
    }
}

TEST(TimeLine, WindowPicksAndTheListFollows)
{
    BrowserHome home;
    addTimeLine(home);
    frmrecording list;
    list.RefreshRecordings();
    list.ShowTimeLine();
    ASSERT_NE(list.m_TimeLine, nullptr);
    frmTimeLine* window = list.m_TimeLine;
    window->showNormal();
    window->resize(1230 + 40, 400);
    window->model().setWindow(TimeLineModel::Day, kDay);
    window->model().QueryRecordings(kNow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->picGraph->repaint();
    const int barWidth = window->vsTimeLine->width();
    ASSERT_EQ(window->picGraph->width(), 1270 - barWidth);
    // Bar 1 (12:00..18:00) in the first row.
    const int w = TimeLineModel::timeWidth(window->picGraph->width());
    const QPoint onBar1(TimeLineModel::kTimeOrigin + w * 14 / 24, 14);
    QSignalSpy select(window, &frmTimeLine::SelectRec);
    QTest::mouseClick(window->picGraph, Qt::LeftButton, {}, onBar1);
    ASSERT_EQ(select.size(), 1);
    EXPECT_EQ(select.at(0).at(0).toInt(), 1);
    EXPECT_EQ(frmrecording::itemId(list.lvw->currentItem()), 1);
    EXPECT_EQ(list.lvw->selectedItems().size(), 1);
    QTest::mouseClick(window->picGraph, Qt::LeftButton, {}, QPoint(100, 14));
    EXPECT_EQ(select.size(), 1) << "left of the time area: nothing";
    QTest::mouseClick(window->picGraph, Qt::LeftButton, {}, QPoint(TimeLineModel::kTimeOrigin + 5, 200));
    ASSERT_EQ(select.size(), 2);
    EXPECT_EQ(select.at(1).at(0).toInt(), -1);
    EXPECT_EQ(list.lvw->currentItem(), nullptr) << "-1 leaves no focused row";

    QSignalSpy open(window, &frmTimeLine::OpenRec);
    // Below the rows, so that the clicks around it leave no focused row.
    QTest::mouseDClick(window->picGraph, Qt::LeftButton, {}, QPoint(onBar1.x(), 200));
    ASSERT_EQ(open.size(), 1);
    EXPECT_NEAR(open.at(0).at(0).toDouble(), kDay + 14.0 / 24, 1.0 / w);
    EXPECT_NE(list.PendingOpenDate, 0) << "nothing focused: the date waits for the next opening";

    // Hiding a type redraws without its bars.
    window->button("sched")->trigger();
    window->picGraph->repaint();
    for (const RecRect& r : window->bars())
        EXPECT_NE(r.type, 1);

    QSignalSpy unload(window, &frmTimeLine::Unload);
    window->close();
    EXPECT_EQ(unload.size(), 1);
    EXPECT_EQ(list.m_TimeLine, nullptr);
}

// On the month scale each day's number stands in the middle of its column
// of the graph, the last one ("31") whole beside the scroll bar.
TEST(TimeLine, TheHeadersColumnsStandOverTheGraphs)
{
    BrowserHome home;
    frmTimeLine window;
    EXPECT_EQ(window.windowTitle(), mrv::lang::mdl_ml::GetTextOrEnglish(20012)) << "the title its key bears";
    window.resize(1024, 400);
    window.model().setWindow(TimeLineModel::Month, mrv::brennix::toDayNumber(QDateTime(QDate(2025, 12, 1), QTime(0, 0))));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_GT(window.vsTimeLine->width(), 8);
    // As the container shows them: the header at its top, the graph below,
    // the scroll bar over both at the right.
    const QImage shown = window.picContainer->grab().toImage();
    ASSERT_EQ(window.picGraph->y(), 40);
    // The graph's grid lines, below the rows; its right end closes the last
    // column.
    QList<int> lines;
    for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, shown.height() - 2) | 0xFF000000) == TimeLineModel::kGrid)
            lines << x;
    ASSERT_EQ(lines.size(), 31);
    lines << TimeLineModel::kTimeOrigin + TimeLineModel::timeWidth(window.picGraph->width());
    // The labels: runs of dark columns in the header's label strip left of
    // the scroll bar, apart by more than a digit's gap.
    QList<QPair<int, int>> labels;
    for (int x = 0; x < window.vsTimeLine->x(); ++x) {
        bool ink = false;
        for (int y = 20; y < 36 && !ink; ++y)
            ink = qGray(shown.pixel(x, y)) < 128;
        if (!ink)
            continue;
        if (!labels.isEmpty() && x - labels.last().second <= 6)
            labels.last().second = x;
        else
            labels.append({x, x});
    }
    ASSERT_EQ(labels.size(), 31);
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_NEAR((labels[k].first + labels[k].second) / 2.0, (lines[k] + lines[k + 1]) / 2.0, 2);
    }
    const int two = labels[29].second - labels[29].first; // "30"
    EXPECT_GE(labels[30].second - labels[30].first, two - 2) << "\"31\" cut";
}

TEST(TimeLine, ToolPrintsTheBars)
{
    BrowserHome home;
    addTimeLine(home);
    const QString png = home.path("tl.png");
    const auto r = home.tool({"recs", "timeline", "--db", home.dbPath(), "--scale", "day", "--start", "2025-12-09",
                              "--png", png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("bar=1,1,730,2,980,17\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("bar=6,3,730,24,830,29\n"))) << r.out.toStdString();
    QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(800, 14), QColor(0, 0, 255));
    EXPECT_EQ(home.tool({"recs", "timeline", "--db", home.dbPath(), "--scale", "year", "--start", "2025-12-09"}).code,
              1);
}

} // namespace
} // namespace mrv::player::test
