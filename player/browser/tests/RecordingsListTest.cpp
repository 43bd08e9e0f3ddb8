// The recordings list on real database files: who sees which rows, what the
// columns show, the start-up condition, searches, and locking.
#include "BrowserFixture.h"

#include "browser/RecordingQuery.h"
#include "browser/frmChangeExpiration.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvplayer/TimePicker.h"
#include "browser/frmrecording.h"
#include "playback/frmPlayerWindow.h"
#include "playback/frmVideoPlayer.h"

#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrvlang/mdl_ml.h"

#include "database/DateValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QImage>
#include <QTreeWidget>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace mrv::player::test {
namespace {



// Finds a row by recording id, not by position, since the position changes with the sorting. It
// returns null for a recording that is not listed, and the callers use the result unchecked, so
// ask only for ids the list must show.
QTreeWidgetItem* row(frmrecording& list, std::int32_t id)
{
    for (int i = 0; i < list.lvw->topLevelItemCount(); ++i)
        if (frmrecording::itemId(list.lvw->topLevelItem(i)) == id)
            return list.lvw->topLevelItem(i);
    return nullptr;
}

// Recordings 1..4 of types 0..3 on camera 1 or 2, starting a day apart.
void addFour(BrowserHome& home)
{
    // Each recording runs from .5 to .6 of its day, which is 12:00 to 14:24. Odd ids are on camera
    // 1 and even ids on camera 2, and the type is the id less one. The expected lists of the
    // filter cases rest on this pattern.
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,frames,\"lock\",wm,whenexpired) values "
              "(1,1,0,46000.5,46000.6,10,0,0,-1),(2,2,1,46001.5,46001.6,20,0,0,-1),"
              "(3,1,2,46002.5,46002.6,30,0,0,-1),(4,2,3,46003.5,46003.6,40,0,0,-1)");
}

TEST(RecordingsList, RowsPerUser)
{
    // Bits 6 and 22 together are 64 + 4194304 = 4194368, the value the objpriv rows below store
    // for a recording that may be listed.
    const std::int32_t listed = (1 << 6) | (1 << 22);
    struct Case {
        const char* name;
        int version;
        bool root;
        std::int32_t rights;
        QList<std::int32_t> expected;
    };
    // Type n needs bit 7 + n in the user's own mask, and an objpriv row of the recording replaces
    // that mask for bits 6 and 22. In the second case recording 2 fails for want of bit 8, 3 is
    // hidden by its row of 128, and 1 has no row and falls back to the mask, which leaves 1 and 4.
    // The third case shows that a row which lists recording 4 does not make up for a missing type
    // bit.
    const Case cases[] = {
        {"root sees every row", 70, true, 0, {1, 2, 3, 4}},
        {"types 0, 2, 3; the row of 3 hides it", 70, false, listed | (1 << 7) | (1 << 9) | (1 << 10), {1, 4}},
        {"no type bit: nothing", 70, false, listed, {}},
        // Recording 3 has a row of her own without the listed bits, and
        // recording 4 one that lists it although her own mask does not.
        {"her objpriv rows decide", 70, false, (1 << 6) | (0xF << 7), {4}},
        // Below version 70 there are no rows: her mask with bit 22.
        {"version 60 ignores the rows", 60, false, (1 << 6) | (0xF << 7), {1, 2, 3, 4}},
        {"version 39 too", 39, false, (1 << 6) | (1 << 7), {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserHome home(c.version);
        addFour(home);
        // The last two rows are decoys: one belongs to another user, the other has ObjType 1
        // instead of 6. If either counted for eva, recording 1 or 2 would appear in the fourth
        // case, where her own mask lacks bit 22.
        home.exec("insert into objpriv (idObj,ObjType,usr,priv) values (3,6,'eva',128),(4,6,'eva',4194368),"
                  "(1,6,'adam',4194368),(2,1,'eva',4194368)");
        if (!c.root)
            home.asOperator(c.rights);
        frmrecording list;
        list.RefreshRecordings();
        EXPECT_EQ(list.ids(), c.expected);
    }
}

TEST(RecordingsList, ColumnsShowTheStoredValues)
{
    BrowserHome home;
    home.exec("insert into archlocations (id,nm,path) values (7,'Vault','/v')");
    // 46000.5 local is 2025-12-09 12:00; -46001.5 is 12:00 UTC, 13:00 in Madrid.
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,duration,frames,wm,cadtime,nmx,\"lock\","
              "whenexpired) values "
              "(1,1,1,46000.5,46000.75,658188,1500,1,46010,'Door',null,7),"
              "(2,2,3,-46001.5,-46001.625,null,null,null,-46011.5,'Yard',1,-1),"
              "(3,2,0,46002,null,null,5,0,0,'',0,-1)");
    frmrecording list;
    list.RefreshRecordings();
    ASSERT_EQ(list.ids(), (QList<std::int32_t>{1, 2, 3}));
    QTreeWidgetItem* a = row(list, 1);
    // Where the extra name goes depends on the type: on recording 1, of type 1, 'Door' follows the
    // type in brackets, while on recording 2, of type 3, 'Yard' takes the place of the camera's
    // name.
    EXPECT_EQ(a->text(frmrecording::ColType), session::RecTypeName(1) + QStringLiteral(" [Door]"));
    EXPECT_EQ(a->text(frmrecording::ColCam), QStringLiteral("Camera 1"));
    EXPECT_EQ(a->text(frmrecording::ColDuration), QStringLiteral("10:11:12"));
    EXPECT_EQ(a->text(frmrecording::ColFrames), QStringLiteral("1500"));
    EXPECT_EQ(a->text(frmrecording::ColWm), text(226));
    EXPECT_EQ(a->text(frmrecording::ColLock), text(227)) << "an empty lock is no lock, as in the information window";
    EXPECT_EQ(a->text(frmrecording::ColExpired), QStringLiteral("Vault"));
    EXPECT_TRUE(a->text(frmrecording::ColInit).endsWith(QStringLiteral("12:00:00")));
    QTreeWidgetItem* b = row(list, 2);
    EXPECT_EQ(b->text(frmrecording::ColType), session::RecTypeName(3));
    EXPECT_EQ(b->text(frmrecording::ColCam), QStringLiteral("Yard"));
    EXPECT_TRUE(b->text(frmrecording::ColInit).endsWith(QStringLiteral("13:00:00"))) << b->text(2).toStdString();
    // -46001.625 is 15:00 UTC, so the end moves by the same hour as the start.
    EXPECT_TRUE(b->text(frmrecording::ColEnd).endsWith(QStringLiteral("16:00:00"))) << b->text(3).toStdString();
    EXPECT_EQ(b->text(frmrecording::ColWm), text(227));
    EXPECT_EQ(b->text(frmrecording::ColExpired), text(28105)) << "the placeholder location deletes";
    QTreeWidgetItem* c = row(list, 3);
    EXPECT_EQ(c->text(frmrecording::ColLock), text(227));
    // A cadtime of 0 means no expiry date. The action column then stays empty too, although
    // whenexpired is -1 just as in recording 2, which has a date and does show an action.
    EXPECT_TRUE(c->text(frmrecording::ColCadDate).isEmpty());
    EXPECT_TRUE(c->text(frmrecording::ColExpired).isEmpty());
    EXPECT_TRUE(c->text(frmrecording::ColEnd).isEmpty());
    EXPECT_FALSE(c->text(frmrecording::ColInit).contains(QLatin1Char(':'))) << "midnight shows the date alone";
    // The type's picture beside its text: type 1 blue, 3 yellow, 0 green.
    const auto picture = [](const QTreeWidgetItem* item) {
        // One pixel near the middle of the 16 by 16 picture stands for its colour.
        return item->icon(frmrecording::ColType).pixmap(16, 16).toImage().pixelColor(7, 7);
    };
    EXPECT_EQ(picture(a), QColor(0, 0, 255));
    EXPECT_EQ(picture(b), QColor(255, 255, 0));
    EXPECT_EQ(picture(c), QColor(0, 255, 0));

    // Below version 40 there are no archive locations.
    mrv::brennix::CGlobal::setGlobalVersion(39);
    list.RefreshRecordings();
    EXPECT_EQ(row(list, 1)->text(frmrecording::ColExpired), text(28105));
}

TEST(RecordingsList, SortsByStartAndByClickedColumn)
{
    BrowserHome home;
    // Recording 3 starts at 46002 UTC, an hour later in local time, so it belongs between the
    // other two. Sorted by the raw numbers, its minus sign would put it first.
    home.exec("insert into recs (id,camid,rectype,inittime,frames,whenexpired) values "
              "(1,1,0,46003,5,-1),(2,1,0,46001,100,-1),(3,1,0,-46002,20,-1)");
    frmrecording list;
    list.RefreshRecordings();
    EXPECT_EQ(list.ids(), (QList<std::int32_t>{2, 3, 1})) << "by start, UTC rows at their local time";
    // The header's signal is emitted directly, so the sorting is tested without mouse positions or
    // a visible window.
    const auto click = [&](int column) { emit list.lvw->header()->sectionClicked(column); };
    click(frmrecording::ColFrames);
    // As texts the order would be 100, 20, 5, which gives 2, 3, 1. Only this first click tells the
    // two apart, because the descending order after the second click is that same list.
    EXPECT_EQ(list.ids(), (QList<std::int32_t>{1, 3, 2})) << "numbers, not texts";
    click(frmrecording::ColFrames);
    EXPECT_EQ(list.ids(), (QList<std::int32_t>{2, 3, 1}));
}

TEST(RecordingsList, ColumnsOpenWideEnoughForTheirTexts)
{
    BrowserHome home;
    // The camera column takes its text from this name, here made far longer than the header. The
    // large frame count below does the same for its column.
    home.exec("update ref set nm='The camera over the loading bay at the north gate' where cod=1");
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,duration,frames,whenexpired) values "
              "(1,1,1,46000.51,46000.75,658188,123456789,-1)");
    frmrecording list;
    // The window is much narrower than the columns together, so widths that were squeezed to fit
    // it would fail the checks.
    list.resize(300, 200);
    list.show();
    list.RefreshRecordings();
    ASSERT_EQ(list.ids(), QList<std::int32_t>{1});
    const QFontMetrics metrics(list.lvw->font());
    QTreeWidgetItem* item = list.lvw->topLevelItem(0);
    for (int c : {frmrecording::ColCam, frmrecording::ColInit, frmrecording::ColEnd, frmrecording::ColDuration,
                  frmrecording::ColFrames}) {
        SCOPED_TRACE(c);
        // The width must exceed the bare text, as a cell also needs its margins. Against the
        // header it only has to be no smaller.
        EXPECT_GT(list.lvw->columnWidth(c), metrics.horizontalAdvance(item->text(c)));
        EXPECT_GE(list.lvw->columnWidth(c), metrics.horizontalAdvance(list.lvw->headerItem()->text(c)));
    }
}

TEST(RecordingsList, ConditionsOnlyNarrowAndBindTheirValues)
{
    BrowserHome home;
    addFour(home);
    // The three names differ where the patterns do: 'Door 5x' would match 'Door 5%' if the percent
    // sign worked as an SQL wildcard. Recording 2 gets no name, so no text filter may list it.
    home.exec("update recs set nmx='Door 5%' where id=1");
    home.exec("update recs set nmx='Doorbell' where id=3");
    home.exec("update recs set nmx='Door 5x' where id=4");
    struct Case {
        const char* name;
        RecordingFilter filter;
        QList<std::int32_t> expected;
    };
    RecordingFilter camid, hostile, unknown, door, percent, cams, types, times;
    camid.select = QStringLiteral("camid=2");
    // Were this text pasted into the statement, its second half would be true for every row and
    // all four recordings would be listed. The expected list is empty, not just recording 1: a
    // condition that cannot be read as a whole lists nothing.
    hostile.select = QStringLiteral("id=1 or 1=1");
    unknown.select = QStringLiteral("file=x");
    door.text = QStringLiteral("door*");
    percent.text = QStringLiteral("Door 5%");
    cams.cams = {1};
    types.types = {1, 3};
    // 46001.55 .. 46002.55 overlaps recordings 2 and 3.
    times.from = 46001.55;
    times.to = 46002.55;
    const Case cases[] = {
        {"select narrows", camid, {2, 4}},
        {"select text is no SQL", hostile, {}},
        {"unknown field lists nothing", unknown, {}},
        {"wildcard", door, {1, 3, 4}},
        {"percent stands for itself", percent, {1}},
        {"cameras", cams, {1, 3}},
        {"types", types, {2, 4}},
        {"time range", times, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new list, so no condition is carried over from the one before.
        frmrecording list;
        // The overload for a select text receives only that text. A case that set both select and
        // another filter field would lose the other field here.
        if (c.filter.select.isEmpty())
            list.RefreshRecordings(c.filter);
        else
            list.RefreshRecordings(c.filter.select);
        EXPECT_EQ(list.ids(), c.expected);
    }
}

TEST(RecordingsList, UtcRowsMatchATimeRangeInTheirOwnBase)
{
    BrowserHome home;
    // 11:30 UTC is 12:30 in Madrid; the range is 12:00..13:00 local.
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,whenexpired) values "
              "(1,1,0,-46000.479166666664,-46000.48,-1),(2,1,0,46000.479166666664,46000.48,-1)");
    RecordingFilter f;
    f.from = 46000.5;
    f.to = 46000.541666666664;
    frmrecording list;
    list.RefreshRecordings(f);
    EXPECT_EQ(list.ids(), QList<std::int32_t>{1});
}

TEST(RecordingsList, LockChecksEveryRowAndShowsAFailure)
{
    BrowserHome home;
    addFour(home);
    // Eva may lock recording 1 only; 3 has no row, so her own mask decides.
    const std::int32_t mayLock = kSeesAll | (1 << 12);
    // Bit 12 is the right to lock. Recording 2 has a row without it, and 3 falls back to a mask
    // without it, so the two refusals come by different ways.
    home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (1,6,'eva',?),(2,6,'eva',?)")
              << mayLock << kSeesAll);
    home.asOperator(kSeesAll);
    frmrecording list;
    list.RefreshRecordings();
    for (std::int32_t id : {1, 2, 3})
        row(list, id)->setSelected(true);
    // NoUpdate moves the current row without touching the selection. The default would reduce the
    // three selected rows to one.
    list.lvw->setCurrentItem(row(list, 1), 0, QItemSelectionModel::NoUpdate);
    // Cleared so that the count below covers the messages of the lock command alone.
    home.boxes.shown.clear();
    const auto result = list.SetRecordingsLock(true);
    EXPECT_EQ(result.done, QList<std::int32_t>{1});
    EXPECT_EQ(result.refused, (QList<std::int32_t>{2, 3}));
    // The refused rows and the unselected recording 4 keep their 0, so one permitted row does not
    // carry the others with it.
    EXPECT_EQ(home.rows("select id,\"lock\" from recs order by id"),
              (QStringList{"1|1", "2|0", "3|0", "4|0"}));
    // No refresh is called in between: the command itself brings the shown text up to date for the
    // rows it changed.
    EXPECT_EQ(row(list, 1)->text(frmrecording::ColLock), text(226));
    EXPECT_EQ(row(list, 2)->text(frmrecording::ColLock), text(227));
    // The refused ids share one message instead of raising a box each.
    ASSERT_EQ(home.boxes.shown.size(), 1);
    EXPECT_TRUE(home.boxes.shown[0].contains(QStringLiteral("2, 3")));

    // A statement that fails is shown and changes no row's text.
    home.exec("create trigger nolock before update on recs begin select raise(abort,'read only'); end");
    home.boxes.shown.clear();
    const auto failed = list.SetRecordingsLock(false);
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(failed.done.isEmpty());
    // The abort left the lock stored, so the row must go on showing it as locked.
    EXPECT_EQ(row(list, 1)->text(frmrecording::ColLock), text(226));
    EXPECT_FALSE(home.boxes.shown.isEmpty());
}

} // namespace
} // namespace mrv::player::test

namespace mrv::player::test {
namespace {

TEST(RecordingsList, ExpiryChangeNeedsTheLockRightPerRow)
{
    BrowserHome home;
    home.exec("insert into archlocations (id,nm,path) values (7,'Vault','/v'),(8,'Attic','/a')");
    home.exec("insert into recs (id,camid,rectype,inittime,cadtime,whenexpired) values "
              "(1,1,0,46000,0,-1),(2,1,0,-46001,0,-1),(3,1,0,46002,0,-1)");
    // Recordings 1 and 2 get rows with bit 12, one stored in local time and one in UTC. Recording
    // 3 has no row, so the operator's own mask without that bit refuses it.
    home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (1,6,'eva',?),(2,6,'eva',?)")
              << (kSeesAll | (1 << 12)) << (kSeesAll | (1 << 12)));
    home.asOperator(kSeesAll);
    frmrecording list;
    list.RefreshRecordings();
    for (int i = 0; i < list.lvw->topLevelItemCount(); ++i)
        list.lvw->topLevelItem(i)->setSelected(true);
    // As above, the current row is set without disturbing the selection of all three.
    list.lvw->setCurrentItem(list.lvw->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    // 46100.5 local (noon in Madrid, winter) is 11:00 UTC.
    const auto result = list.SetRecordingsExpiry(46100.5, 7);
    EXPECT_EQ(result.done, (QList<std::int32_t>{1, 2}));
    EXPECT_EQ(result.refused, QList<std::int32_t>{3});
    const QStringList rows = home.rows("select id,round(cadtime,6),whenexpired from recs order by id");
    // The new date is stored in each row's own base: recording 1 keeps 46100.5, while the UTC
    // recording 2 gets it an hour earlier and negative, 46100.5 - 1/24 = 46100.458333. The query
    // rounds to six places so that the texts compare exactly. Refused recording 3 keeps both its
    // old values.
    EXPECT_EQ(rows, (QStringList{"1|46100.5|7", "2|-46100.458333|7", "3|0|-1"}));

    // The dialog: nothing ticked is a cancel; archiving without a location
    // stores -1; the placeholder location is never offered.
    frmChangeExpiration dialog(&list);
    // The two locations come sorted by name, Attic before Vault, although Vault has the lower id.
    // Index 1 further down is therefore Vault, id 7.
    EXPECT_EQ(dialog.cboArchLocations->count(), 2);
    EXPECT_EQ(dialog.cboArchLocations->itemText(0), QStringLiteral("Attic"));
    dialog.cmdOK->click();
    EXPECT_TRUE(dialog.Cancelled);
    dialog.chkChangeAction->setChecked(true);
    // Option 1 is archiving, and choosing it is what enables the box of locations.
    dialog.optWhenExpired[1]->setChecked(true);
    EXPECT_TRUE(dialog.cboArchLocations->isEnabled());
    // The same dialog is confirmed a second time, so OK must also reset the Cancelled flag left by
    // the first attempt.
    dialog.cmdOK->click();
    EXPECT_FALSE(dialog.Cancelled);
    // The date box is not ticked, so the date stays unset, which is distinct from a date of zero.
    EXPECT_FALSE(dialog.ExpDate.has_value());
    EXPECT_EQ(dialog.WhenExpired(), std::optional<int>(-1));
    dialog.cboArchLocations->setCurrentIndex(1);
    dialog.chkChangeDate->setChecked(true);
    dialog.cboDate1->setDate(QDate(2026, 3, 5));
    dialog.tpCadTime->setTime(QStringLiteral("10:30"));
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.WhenExpired(), std::optional<int>(7));
    ASSERT_TRUE(dialog.ExpDate.has_value());
    // Date and time of day come from two separate controls and are joined into one day number;
    // 10:30 is the part after the point.
    EXPECT_EQ(mrv::brennix::fromDayNumber(*dialog.ExpDate), QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
    // Unticking the action must disable both the options and the box of locations, although option
    // 1 is still chosen.
    dialog.chkChangeAction->setChecked(false);
    EXPECT_FALSE(dialog.optWhenExpired[1]->isEnabled());
    EXPECT_FALSE(dialog.cboArchLocations->isEnabled());
    // Before archive locations there is no action to change.
    mrv::brennix::CGlobal::setGlobalVersion(39);
    // A second dialog is built because the first one was made under the newer version.
    frmChangeExpiration old(&list);
    EXPECT_FALSE(old.chkChangeAction->isEnabled());
}

} // namespace
} // namespace mrv::player::test

namespace mrv::player::test {
namespace {

TEST(RecordingsList, PopupMenuLocksAndUnlocksTheSelection)
{
    BrowserHome home;
    home.exec("insert into recs (id,camid,rectype,inittime,\"lock\",whenexpired) values "
              "(1,1,0,46000,0,-1),(2,1,0,46001,0,-1),(3,1,0,46002,0,-1)");
    frmrecording list;
    list.RefreshRecordings();
    ASSERT_TRUE(list.m_PUM->LoadMenu(QStringLiteral("RECORDING")));
    EXPECT_EQ(list.m_PUM->ItemCount(), 4) << "root with logins on: the properties too";
    // Only the first two rows are selected, so recording 3 shows that the menu commands leave
    // other rows alone.
    for (int i = 0; i < 2; ++i)
        list.lvw->topLevelItem(i)->setSelected(true);
    // Commands are looked up by key, so the test does not depend on the order of the menu.
    list.RunMenuCommand(list.m_PUM->FindItem(QStringLiteral("RecLock")));
    EXPECT_EQ(home.rows("select \"lock\" from recs order by id"), (QStringList{"1", "1", "0"}));
    // The selection is not made again, so it must have survived the first command for both rows to
    // be unlocked.
    list.RunMenuCommand(list.m_PUM->FindItem(QStringLiteral("RecUnlock")));
    EXPECT_EQ(home.rows("select \"lock\" from recs order by id"), (QStringList{"0", "0", "0"}));
    // Items count from 1, so 0 is no item. It must simply return, and nothing is checked
    // afterwards.
    list.RunMenuCommand(0);
}

} // namespace
} // namespace mrv::player::test

namespace mrv::player::test {
namespace {

// A double click on a recording with an access password asks for it; wrong
// answers open nothing, and from the second one each goes to the user log.
TEST(RecordingsList, AccessPasswordIsAskedAndRepeatedFailuresLogged)
{
    BrowserHome home;
    // The rs column holds the access password, and the answers below are compared with it exactly,
    // including case.
    home.exec("insert into recs (id,camid,rectype,inittime,rs,whenexpired) values (1,1,0,46000,'Pw-1',-1)");
    // No playback window opens with recopenmode 3, so a right password shows
    // itself by the absence of a new log entry only.
    home.exec("insert into prms (nm,val) values ('recopenmode','3')");
    home.asOperator(kSeesAll);
    ASSERT_TRUE(home.openUserLog());
    frmrecording list;
    list.RefreshRecordings();
    ASSERT_EQ(list.ids(), QList<std::int32_t>{1});
    // The prompt is modal and blocks OpenCurrent until it is answered. The answer is therefore
    // queued first and runs inside the prompt's own event loop, so this must be called before each
    // opening. Called afterwards, it would come too late and the test would hang.
    const auto answer = [](const QString& password) {
        QTimer::singleShot(0, [password] {
            auto* prompt = qobject_cast<mrv::login::frmPassword*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->TxtPwd->setText(password);
            QTest::keyClick(prompt, Qt::Key_Return);
        });
    };
    // The first answer differs only in case and is wrong but not yet logged. The second is wrong
    // again and makes the one entry. The third is right; had it been taken as wrong, the count
    // would be 2.
    for (const char* typed : {"pw-1", "Pw-1x", "Pw-1"}) {
        answer(QString::fromLatin1(typed));
        list.OpenCurrent();
    }
    // The log is closed before its entries are read back.
    mrv::userlog::gbl_funcs::CloseUserLog();
    EXPECT_EQ(home.userLogIds().count(5033), 1);
}

// A double click opens the focused row in the window the open mode names,
// at the date the time line left pending; without the open right, or in a
// mode no window has, nothing opens.
TEST(RecordingsList, DoubleClickOpensInTheWindowOfTheOpenMode)
{
    BrowserHome home;
    // Ten frames, one second apart, as file times count units of 100 ns.
    const QString base = writeRecording(home.path(QStringLiteral("rec")), 0, 10, 10000000);
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,frames,\"file\",\"lock\",whenexpired) "
                                "values (1,1,0,46000,10,?,0,-1)")
              << base + ".dsc");
    // Halfway between the sixth and the seventh frame.
    const std::int64_t firstFrame = 133500000000000000LL;
    const double goTo = mrv::brennix::modTimeFuncs::FileTimeToDate(firstFrame + 55000000).date;
    // A date held as a double near 46000 is only exact to some six units of 100 ns, so the way
    // there and back may shift the time slightly. The windows are compared with this converted
    // value, not with the original sum.
    const std::int64_t goToTime = mrv::brennix::modTimeFuncs::DateToFileTime(goTo, 0);
    std::int32_t expectedFrame = 0;
    {
        mrv::brennix::CRecording rec;
        ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
        std::int64_t t = goToTime;
        expectedFrame = rec.GetFrameIndexByDate(t, false);
    }
    // Index 5 is the frame before the date, so the search has to give a later one. It also keeps
    // the frame check below from passing on a player that stayed at frame 0.
    ASSERT_GT(expectedFrame, 5);

    // Looks through every visible top-level window of the program, not just those of the current
    // case. A window left open by an earlier case would be counted too, which is why each case
    // deletes its own.
    const auto openedWindows = [] {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<frmVideoPlayer*>(w) || qobject_cast<frmPlayerWindow*>(w)))
                out << w;
        return out;
    };
    using Kind = frmPlayerWindow::Kind;
    const struct {
        const char* mode;
        bool root;
        std::optional<Kind> opens;
        int message; // 0: none
    } cases[] = {
        {"0", true, Kind::Single, 0},      {"1", true, Kind::Mosaic, 0}, {"2", true, Kind::SmartSearch, 0},
        {"3", true, std::nullopt, 0},      {"x", true, std::nullopt, 0},
        {"0", false, std::nullopt, 28107}, // no open right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.root ? " root" : " operator"));
        // The old row is removed first, so that only one open mode is stored at a time.
        home.exec("delete from prms where nm='recopenmode'");
        home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('recopenmode',?)") << QString(c.mode));
        // Per-user rights as granted: the list right does not bring the
        // open right with it.
        mrv::brennix::modUserGranularity::setGranularityValue(c.root ? 0 : 1);
        if (c.root)
            home.asRoot();
        else
            home.asOperator(kSeesAll & ~(1 << 29));
        home.boxes.messages.clear();
        frmrecording list;
        list.RefreshRecordings();
        ASSERT_EQ(list.ids(), QList<std::int32_t>{1});
        // Set on each new list, since a successful opening resets it to 0.
        list.PendingOpenDate = goTo;
        // The signal is emitted with the current row, which the refresh has already set, so no
        // selection is needed first.
        emit list.lvw->itemDoubleClicked(list.lvw->currentItem(), 0);
        EXPECT_EQ(home.boxes.messages, c.message ? QStringList{text(c.message)} : QStringList{});
        const QList<QWidget*> opened = openedWindows();
        // This must stop the test when it fails, because opened[0] is read below.
        ASSERT_EQ(opened.size(), c.opens ? 1 : 0);
        if (!c.opens)
            continue;
        EXPECT_EQ(list.PendingOpenDate, 0) << "the opening used the date up";
        // Single mode opens a frmVideoPlayer, the other two a frmPlayerWindow that reports its
        // kind. The player is checked by frame index and the other window by file time, both
        // derived from the same pending date.
        if (auto* player = qobject_cast<frmVideoPlayer*>(opened[0])) {
            EXPECT_EQ(*c.opens, Kind::Single);
            EXPECT_EQ(player->RecID(), 1);
            EXPECT_EQ(player->CurrentFrame(), expectedFrame);
        } else {
            auto* window = qobject_cast<frmPlayerWindow*>(opened[0]);
            EXPECT_EQ(*c.opens, window->kind());
            EXPECT_EQ(window->RecID(), 1);
            EXPECT_EQ(window->position(), goToTime);
        }
        // Deleted at once, not by a deferred deletion, so the window is gone before the next case
        // counts. Cases that open nothing have already left the loop body above.
        delete opened[0];
    }
}

} // namespace
} // namespace mrv::player::test
