// The search pane on a real database: the camera tree and its ticks, the
// type boxes by the user's rights, the interval (open and UTC recordings),
// the event text with its wildcard, and the search's user-log entry.
#include "BrowserFixture.h"

#include "browser/frmSearch.h"
#include "browser/frmrecording.h"

#include "mrvplayer/TimePicker.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/DateValue.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>


namespace mrv::player::test {
namespace {

// The main window stand-in: the pane and the list it fills side by side.
struct Host {
    // Must stay the first member: list and pane are initialised in declaration order and both take
    // its address.
    QWidget main;
    frmrecording* list = new frmrecording(&main);
    frmSearch* pane = new frmSearch(&main);
    // Leaves the pane filled from the database, so a test puts its cameras, recordings and
    // operator in place before it creates a Host.
    Host()
    {
        pane->setParentForm(&main);
        pane->LoadInfo();
    }
    QTreeWidgetItem* root() const { return pane->tvwCameras->topLevelItem(0); }
    // The index is the position in the tree, not the camera's code. With code 3 named "A camera"
    // in the database, camera(0) is that one, ahead of "Camera 1".
    QTreeWidgetItem* camera(int i) const { return root()->child(i); }
    // Changing the state emits the tree's itemChanged as a user's tick does, which lets the pane
    // carry it on to the root or the children.
    void tick(QTreeWidgetItem* node, bool on) { node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }
    QList<std::int32_t> find()
    {
        pane->FindRecs();
        // Ids come in the list's order and may repeat, since an event search gives a row per
        // matching event.
        return list->ids();
    }
};

// Camera 1: recordings 1 (type 0) and 3 (type 2, stored in UTC); camera 2:
// 2 (type 1) and 4 (type 3, still running). 46000.5 is 2025-12-09 12:00.
void addRecordings(BrowserHome& home)
{
    // A negative day number holds a UTC time: recording 3 runs from 12:00 to 14:24 UTC on
    // 2025-12-11, which is 13:00 to 15:24 at UTC+1.
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,frames,\"lock\",wm,whenexpired) values "
              "(1,1,0,46000.5,46000.6,10,0,0,-1),(2,2,1,46001.5,46001.6,20,0,0,-1),"
              "(3,1,2,-46002.5,-46002.6,30,0,0,-1),(4,2,3,46003.5,null,40,0,0,-1)");
}

TEST(SearchPane, TreeTicksFollowRootAndChildren)
{
    BrowserHome home;
    home.exec("insert or replace into ref (cod,nm,imageproc) values (-1,'Reserved',''),(3,'A camera','')");
    Host h;
    ASSERT_EQ(h.pane->tvwCameras->topLevelItemCount(), 1);
    EXPECT_EQ(h.root()->text(0), text(142));
    ASSERT_EQ(h.root()->childCount(), 3) << "the reserved camera is not offered";
    EXPECT_EQ(h.camera(0)->text(0), QStringLiteral("A camera"));
    h.pane->FillCameraList();
    EXPECT_EQ(h.root()->childCount(), 3) << "a second fill adds no duplicates";

    h.tick(h.root(), true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.camera(i)->checkState(0), Qt::Checked);
    // Clearing one child clears the root, but that change of the root must not run down the tree
    // again, or camera 0 would lose its tick too.
    h.tick(h.camera(1), false);
    EXPECT_EQ(h.root()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(h.camera(0)->checkState(0), Qt::Checked);
    h.tick(h.camera(1), true);
    EXPECT_EQ(h.root()->checkState(0), Qt::Checked) << "the last clear camera ticked";
}

TEST(SearchPane, FiltersByRightsCamerasIntervalAndEvents)
{
    // Rights shared by the restricted cases. The type rights are added from bit 7 on: 0xF << 7 is
    // 1920, and taking out bit 9 (512) leaves 1408, which loses type 2 and so recording 3.
    const std::int32_t listed = (1 << 6) | (1 << 22);
    struct Case {
        const char* name;
        int version;
        std::optional<std::int32_t> rights; // none: root
        std::function<void(Host&)> set;
        // In ascending order, with repeats. "door*" gives 1 twice because both "door" and "door
        // open" fall within recording 1; camera 2's "door" at 46000.55 adds nothing, as no
        // recording of camera 2 covers that moment.
        QList<std::int32_t> expected;
    };
    const auto interval = [](Host& h, double from, double to) {
        // Comes first because the first tick fills in today's dates and times, which would
        // overwrite values set earlier. click() also emits clicked, which setChecked() does not.
        h.pane->chkInterval->click();
        const QDateTime a = mrv::brennix::fromDayNumber(from), b = mrv::brennix::fromDayNumber(to);
        h.pane->cboDate1->setDate(a.date());
        // The boxes hold whole minutes, so seconds are dropped: 46002.54 is 12:57:36 and becomes
        // 12:57.
        h.pane->tpInitTime->setTime(a.toString(QStringLiteral("HH:mm")));
        h.pane->cboDate2->setDate(b.date());
        h.pane->tpEndTime->setTime(b.toString(QStringLiteral("HH:mm")));
    };
    const auto events = [](Host& h, const char* pattern) {
        h.pane->chkByText->click();
        h.pane->txtSearch->setText(QString::fromLatin1(pattern));
    };
    // The boxes start ticked for root, as the "types ticked" case shows by clearing just one. With
    // none ticked the search falls back to the types the user has a right to, not to an empty
    // result.
    const auto noTypes = [](Host& h) {
        for (QCheckBox* box : h.pane->chkRecType)
            box->setChecked(false);
    };
    // The running recording began at 46003.5 and the others ended by 46002.6, so an interval from
    // a day ago to half a day ago reaches recording 4 alone, given a clock more than a day past
    // its start.
    const double now = mrv::brennix::toDayNumber(QDateTime::currentDateTime());
    // Where no camera is ticked, the search covers them all. In the version 39 case no event reads
    // "nothing", so getting all four recordings shows that the text was ignored rather than
    // matched.
    const Case cases[] = {
        {"root, every box clear: every type", 70, {}, noTypes, {1, 2, 3, 4}},
        {"types ticked", 70, {}, [](Host& h) { h.pane->chkRecType[0]->setChecked(false); }, {2, 3, 4}},
        {"no alarm right: none ticked covers 0, 1, 3", 70, listed | (0xF << 7 & ~(1 << 9)), noTypes, {1, 2, 4}},
        {"no type right at all", 70, listed, noTypes, {}},
        {"one camera", 70, {}, [](Host& h) { h.camera(1)->setCheckState(0, Qt::Checked); }, {2, 4}},
        {"UTC recording by a local interval", 70, {}, [&](Host& h) { interval(h, 46002.54, 46002.56); }, {3}},
        {"interval before a running recording's start", 70, {},
         [&](Host& h) { interval(h, 46003.3, 46003.4); }, {}},
        {"running recording lasts until now", 70, {}, [&](Host& h) { interval(h, now - 1, now - 0.5); }, {4}},
        {"wildcard event text, every camera's event too", 70, {}, [&](Host& h) { events(h, "door*"); },
         {1, 1, 2, 3}},
        {"without a wildcard the whole text", 70, {}, [&](Host& h) { events(h, "door"); }, {1}},
        {"version 39 has no event search", 39, {}, [&](Host& h) { events(h, "nothing"); }, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserHome home(c.version);
        addRecordings(home);
        // "door" in recording 1 (camera 1), "door open" of every camera
        // within recording 2 and within 1, "doorbell" in UTC recording 3 as a
        // local date (13:00 UTC+1 is within 12:00..14:24 UTC), "gate" in 4.
        home.exec("insert into events (camid,eventdate,txt) values (1,46000.55,'door'),(-1,46001.55,'door open'),"
                  "(-1,46000.51,'door open'),(1,46002.55,'doorbell'),(2,46003.6,'gate'),(2,46000.55,'door')");
        // Has to precede the Host, whose type boxes depend on the user's rights.
        if (c.rights)
            home.asOperator(*c.rights);
        Host h;
        c.set(h);
        QList<std::int32_t> ids = h.find();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.expected);
    }
}

TEST(SearchPane, EventRowsOpenAtTheEventAndShowItsText)
{
    BrowserHome home;
    addRecordings(home);
    home.exec("insert into events (camid,eventdate,txt) values (1,46000.55,'door 1'),(-1,-46002.53,'door 2')");
    Host h;
    h.pane->chkByText->click();
    h.pane->txtSearch->setText(QStringLiteral("door*"));
    EXPECT_EQ(h.find(), (QList<std::int32_t>{1, 3}));
    EXPECT_TRUE(h.list->eventSearch());
    QTreeWidgetItem* first = h.list->lvw->topLevelItem(0);
    EXPECT_EQ(first->toolTip(frmrecording::ColCam), QStringLiteral("door 1"));
    // The row carries the event's moment, 13:12, and not the recording's start at 12:00.
    EXPECT_DOUBLE_EQ(first->data(0, frmrecording::kDateRole).toDouble(), 46000.55);
    QTreeWidgetItem* utc = h.list->lvw->topLevelItem(1);
    // The added 1/24 is one hour, so the test relies on a local zone of UTC+1 in December. The
    // tolerance of 1e-6 day is about a tenth of a second.
    EXPECT_NEAR(utc->data(0, frmrecording::kDateRole).toDouble(), 46002.53 + 1.0 / 24, 1e-6)
        << "a UTC event opens at its local time";
    // A plain search afterwards shows no tooltips.
    h.pane->chkByText->click();
    h.find();
    EXPECT_FALSE(h.list->eventSearch());
    EXPECT_TRUE(h.list->lvw->topLevelItem(0)->toolTip(frmrecording::ColCam).isEmpty());
}

TEST(SearchPane, IntervalBoxesAndTimeLaterToday)
{
    BrowserHome home;
    Host h;
    EXPECT_FALSE(h.pane->cboDate1->isEnabled());
    EXPECT_TRUE(h.pane->cboDate1->text().isEmpty());
    h.pane->chkInterval->click();
    EXPECT_TRUE(h.pane->cboDate1->isEnabled());
    EXPECT_EQ(h.pane->cboDate2->date(), QDate::currentDate());
    h.pane->chkInterval->click();
    EXPECT_FALSE(h.pane->tpEndTime->isEnabled());
    EXPECT_EQ(h.pane->cboDate2->date(), QDate::currentDate()) << "dates stay when the box is cleared";
    h.pane->chkInterval->click();

    // The first tick proposes the whole of today.
    EXPECT_EQ(h.pane->tpInitTime->Time(), QStringLiteral("00:00"));
    EXPECT_EQ(h.pane->tpEndTime->Time(), QStringLiteral("23:59"));

    // Today at 23:59 is brought back to now unless it is that late already;
    // tomorrow at 00:00 keeps its time.
    h.pane->tpInitTime->setTime(QStringLiteral("23:59"));
    h.pane->cboDate2->setDate(QDate::currentDate().addDays(1));
    h.pane->tpEndTime->setTime(QStringLiteral("00:00"));
    // Taken before BuildFilter, which rewrites the start box itself, so that the new value can be
    // bounded from both sides.
    const QTime before = QTime::currentTime();
    h.pane->BuildFilter();
    if (before < QTime(23, 58)) {
        const QTime start = QTime::fromString(h.pane->tpInitTime->Time(), QStringLiteral("HH:mm"));
        EXPECT_LE(start, QTime::currentTime());
        // The box drops the seconds, hence the minute's grace: at 14:20:35 it shows 14:20, and
        // 14:21:00 is not before 14:20:35.
        EXPECT_GE(start.addSecs(60), before);
    }
    EXPECT_EQ(h.pane->tpEndTime->Time(), QStringLiteral("00:00"));

    // The calendar: a drop-down opens it over its box, a date click fills
    // the box and closes it, a second drop-down closes it too.
    h.main.resize(600, 700);
    h.pane->resize(212, 596);
    // isVisible() is true only when the ancestors are shown as well, so the calendar checks need
    // the main window on screen.
    h.main.show();
    h.pane->cboDate1->showPopup();
    EXPECT_TRUE(h.pane->DatePicker->isVisible());
    emit h.pane->DatePicker->clicked(QDate(2025, 1, 2));
    EXPECT_FALSE(h.pane->DatePicker->isVisible());
    EXPECT_EQ(h.pane->cboDate1->date(), QDate(2025, 1, 2));
    EXPECT_EQ(h.pane->cboDate1->text(), frmSearch::dateText(QDate(2025, 1, 2)));
    h.pane->cboDate2->showPopup();
    h.pane->cboDate2->showPopup();
    EXPECT_FALSE(h.pane->DatePicker->isVisible());
}

// Ticking the interval and pressing Find lists what was recorded today, up
// to a recording that began this very minute (the end box, brought back to
// now, shows the minute only).
TEST(SearchPane, TheProposedIntervalFindsTodaysRecordings)
{
    // Read once, so that the guard, the rows and midnight belong to the same day.
    const QDateTime now = QDateTime::currentDateTime();
    if (now.time() < QTime(0, 2) || now.time() >= QTime(23, 59))
        GTEST_SKIP() << "nothing of today is over yet, or today is about to end";
    BrowserHome home;
    const double midnight = mrv::brennix::toDayNumber(QDateTime(now.date(), QTime(0, 0)));
    // Recording 1 lasts from 10 to 20 seconds past midnight, which is why the test skips the first
    // two minutes of a day. Recording 2 ends a day and a half before midnight. Recording 3 begins
    // and ends at now, say 14:20:35, and is found only if an end box showing 14:20 covers that
    // whole minute.
    const double minute = 1.0 / 1440;
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,frames,\"lock\",wm,whenexpired) "
                                "values (1,1,0,?,?,10,0,0,-1),(2,1,0,?,?,10,0,0,-1),(3,1,2,?,?,10,0,0,-1)")
              << midnight + minute / 6 << midnight + minute / 3 << midnight - 2 << midnight - 1.5
              << mrv::brennix::toDayNumber(now) << mrv::brennix::toDayNumber(now));
    Host h;
    h.pane->chkInterval->click();
    QList<std::int32_t> found = h.find();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<std::int32_t>{1, 3})) << "today's recordings, not yesterday's";
}

TEST(SearchPane, SearchIsLogged)
{
    struct Case {
        const char* name;
        std::function<void(Host&)> set;
        QString cameras;
    };
    // A ticked root is logged by its own caption instead of its cameras' names; single cameras are
    // listed with a comma after each, the last included.
    const Case cases[] = {
        {"root ticked", [](Host& h) { h.tick(h.root(), true); }, text(142)},
        {"cameras by name", [](Host& h) { h.tick(h.camera(1), true); }, QStringLiteral("Camera 2,")},
        {"none", [](Host&) {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserHome home;
        ASSERT_TRUE(home.openUserLog());
        Host h;
        // Leaves types 0 and 2 ticked, whose captions the expected entry joins with a comma.
        h.pane->chkRecType[1]->setChecked(false);
        h.pane->chkRecType[3]->setChecked(false);
        h.pane->chkByText->click();
        h.pane->txtSearch->setText(QStringLiteral("door*"));
        c.set(h);
        h.pane->FindRecs();
        mrv::userlog::gbl_funcs::CloseUserLog();
        const QString dump = home.tool({"userlog", "dump"}).out;
        // Five fields joined by tabs: types, cameras, two that are empty here, and the event text
        // with its wildcard. With no camera ticked, three empty fields stand in a row.
        const QString expected = QStringList{text(208).remove(text(110)).trimmed() + QStringLiteral(", ") +
                                                 text(210).remove(text(110)).trimmed(),
                                             c.cameras, QString(), QString(), QStringLiteral("door*")}
                                     .join(QLatin1Char('\t'));
        EXPECT_TRUE(dump.contains(QStringLiteral("\troot\t") + expected)) << dump.toStdString();
    }
}

TEST(SearchPane, LongCameraTextIsLoggedEmpty)
{
    BrowserHome home;
    for (int cam = 3; cam < 30; ++cam)
        home.exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                  << cam << QStringLiteral("A camera with a long name %1").arg(cam));
    Host h;
    // Stops short of the last camera: ticking that one too would tick the root, and its short
    // caption would be logged in place of the names. The 27 long names ticked here come to over
    // 700 characters.
    for (int i = 0; i + 1 < h.root()->childCount(); ++i)
        h.tick(h.camera(i), true);
    h.pane->BuildFilter();
    ASSERT_TRUE(home.openUserLog());
    h.pane->FindRecs();
    mrv::userlog::gbl_funcs::CloseUserLog();
    const QString dump = home.tool({"userlog", "dump"}).out;
    EXPECT_FALSE(dump.contains(QStringLiteral("long name"))) << dump.toStdString();
    // Shows that the search did leave an entry; without this, an empty dump would satisfy the
    // check above.
    EXPECT_TRUE(dump.contains(QStringLiteral("5037"))) << dump.toStdString();
}

} // namespace
} // namespace mrv::player::test
