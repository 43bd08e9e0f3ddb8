// The action editors' common protocol (through a small editor of the test's
// own), the time table of an action and the IP address box, offscreen.
#include "kestraniui/ActionEditor.h"
#include "kestraniui/FrmTT.h"
#include "kestraniui/IPTxt.h"
#include "kestraniui/TimeBox.h"

#include "kestrani/AlarmAppFiles.h"
#include "kestrani/DeviceTransfer.h"

#include "desktoptest/DesktopTest.h"
#include "mrvlang/mdl_ml.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace mrv::kestrani;
using namespace std::string_literals;

// Stores kind 5 with IP and SEN from two boxes; an empty IP stays open with
// a warning, IP "close" closes without storing; SEN "stop" stops the filling
// early.
// An installation whose device manager texts are the loaded language, as
// they are in the running program.
struct ManagerTexts {
    // Opens the database of the test home and loads the device manager catalogue from it; 0 means
    // the load succeeded. The connection is closed straight away, as the tests take their texts
    // from the loaded language afterwards.
    ManagerTexts()
    {
        mrv::brennix::C_DBConnection db;
        QString error;
        EXPECT_TRUE(home.openConnection(db));
        EXPECT_EQ(mrv::lang::LoadCatalogue(db, mrv::lang::Catalogue::DeviceManager, &error), 0)
            << error.toStdString();
        db.CloseDB();
    }
    // Runs before home is destroyed and leaves no language loaded for the next test.
    ~ManagerTexts() { mrv::lang::mdl_ml::FreeLanguage(); }
    // Also holds the scripted boxes, whose recorded messages the tests compare. As a member it is
    // ready before the constructor body uses it.
    mrv::desktoptest::TestHome home;
};

// A small editor that drives the steps of the base class. Form_Load sets the defaults,
// FillFromAction lays a stored action over them, and BuildAction checks the boxes and answers
// whether to store, stay open or close. It does not touch the model itself: the storing is done by
// the base class from what BuildAction hands out.
class TestEditor : public ActionEditor {
public:
    explicit TestEditor(AlarmAppModel& m) : ActionEditor(m)
    {
        ip = new QLineEdit(body());
        sen = new QLineEdit(body());
    }
    // Both boxes are children of body(), which deletes them.
    QLineEdit* ip;
    QLineEdit* sen;
    // Counts the runs of Form_Load, so a test can see that opening an editor loads it once.
    int loads = 0;

protected:
    void Form_Load() override
    {
        ++loads;
        TxtDesc()->setText(QStringLiteral("default"));
        sen->setText(QStringLiteral("1"));
    }
    // Fills only this editor's own boxes; the stored description is put in by the base class.
    // Answering false ends the filling early, and the time table button then stays disabled.
    bool FillFromAction(const ActionRecord& a) override
    {
        if (GetParamValue("SEN", a.Params) == "stop")
            return false;
        ip->setText(QString::fromStdString(GetParamValue("IP", a.Params)));
        // An action without SEN keeps the "1" from Form_Load instead of showing an empty box.
        if (const std::string s = GetParamValue("SEN", a.Params); !s.empty())
            sen->setText(QString::fromStdString(s));
        return true;
    }
    Check BuildAction(Built& out) override
    {
        if (ip->text().isEmpty()) {
            Warn(QStringLiteral("no address"));
            return Check::StayOpen;
        }
        if (ip->text() == QLatin1String("close"))
            return Check::Close;
        out.kind = 5;
        out.description = TxtDesc()->text().toStdString();
        out.params = Param("IP", ip->text().toStdString()) + Param("SEN", sen->text().toStdString());
        return Check::Store;
    }
};

// Starts each test with one stored action of kind 5 at position 0 of sensor 3, with an interval on
// day 2, in a model that counts as saved.
class Editors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows no widget before the application object exists.
        mrv::desktoptest::ensureApp();
        // Kinds 5 and 13 share one creator. It ignores the parent it is given, so the editor
        // belongs to the caller, and the tests keep it in a unique_ptr.
        EditorFactory::Register({5, 13}, [](AlarmAppModel& m, QWidget*) { return new TestEditor(m); });
        model.AddAction(3, 5, "stored", "IP=10.0.0.9\0SEN=4\0"s, {});
        model.AppendDayIntervals(3, 0, 2, {Interval{{8, 0, 0}, {9, 0, 0}}});
        model.setSaved();
    }
    // The runner is shared by the whole program and may hold references to the local variables of
    // a test, so it must be gone when that test ends.
    void TearDown() override { EditorFactory::setRunner({}); }

    // Position -1 asks for a new action, 0 and above for a stored one. The cast holds because kind
    // 5 is registered with TestEditor.
    TestEditor* open(int position, int sensor = 3)
    {
        return static_cast<TestEditor*>(EditorFactory::Prepare(5, model, sensor, position, nullptr));
    }

    // Has to stand before boxes, a reference into it: members are set up in the order of their
    // declaration.
    ManagerTexts texts;
    mrv::desktoptest::ScriptedBoxes& boxes = texts.home.boxes;
    AlarmAppModel model;
};

TEST_F(Editors, NewActionIsAppendedWithAnEmptyTimeTable)
{
    std::unique_ptr<TestEditor> e(open(-1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->loads, 1);
    EXPECT_EQ(e->CmdAdd()->text(), Text(302));
    EXPECT_FALSE(e->BTL1()->isEnabled()) << "a new action has no time table yet";
    EXPECT_EQ(e->BTL1()->text(), Text(301)) << "captions translated at load";
    EXPECT_EQ(e->TxtDesc()->text(), "default");
    e->ip->setText(QStringLiteral("10.0.0.1"));
    e->CmdAdd_Click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    ASSERT_EQ(model.sensor(3).ActionCount, 2);
    const ActionRecord& r = model.sensor(3).Actions[1];
    // The address was typed; description and SEN are the defaults of Form_Load.
    EXPECT_EQ(r, (ActionRecord{5, "default", "IP=10.0.0.1\0SEN=1\0"s, {}, false}));
    EXPECT_FALSE(model.ConfigSaved());
}

TEST_F(Editors, ExistingActionIsFilledAndReplacedKeepingItsTimeTable)
{
    std::unique_ptr<TestEditor> e(open(0));
    EXPECT_EQ(e->CmdAdd()->text(), Text(304));
    EXPECT_TRUE(e->BTL1()->isEnabled());
    EXPECT_EQ(e->TxtDesc()->text(), "stored");
    EXPECT_EQ(e->ip->text(), "10.0.0.9");
    EXPECT_EQ(e->sen->text(), "4");

    // Storing it unchanged is no change to save.
    e->CmdAdd_Click();
    EXPECT_TRUE(model.ConfigSaved());

    // The time table opened from the editor adds an interval; storing keeps it.
    e.reset(open(0));
    int shown = 0;
    // The runner receives the dialog the editor wants to show and works it in place of the user.
    EditorFactory::setRunner([&](QDialog& d) {
        auto* tt = qobject_cast<FrmTT*>(&d);
        ASSERT_TRUE(tt);
        ++shown;
        // The table opens on day 1, so this interval comes beside the one stored for day 2.
        tt->Txth(0)->setText(QStringLiteral("10:00:00"));
        tt->Txth(1)->setText(QStringLiteral("11:30:00"));
        tt->cmdAdd_Click();
    });
    e->BTL1_Click();
    EXPECT_EQ(shown, 1);
    // The table window has changed the model while the editor was open. Storing must therefore
    // keep the time table the model has now; one remembered from the opening would lose the new
    // interval.
    e->sen->setText(QStringLiteral("6"));
    e->CmdAdd_Click();
    const ActionRecord& r = model.sensor(3).Actions[0];
    EXPECT_EQ(r.Params, "IP=10.0.0.9\0SEN=6\0"s);
    EXPECT_EQ(model.GetDayIntervals(3, 0, 2).size(), 1u);
    EXPECT_EQ(model.GetDayIntervals(3, 0, 1), (std::vector<Interval>{{{10, 0, 0}, {11, 30, 0}}}));
    EXPECT_EQ(model.sensor(3).ActionCount, 1);
}

TEST_F(Editors, ClosingOrAFailedCheckStoresNothing)
{
    // A copy, not a reference, so that the comparison at the end can show a change.
    const ActionRecord before = model.sensor(3).Actions[0];
    // A null warning means no message at all, and "905" means the catalogue text of that number;
    // other warnings are compared as written.
    struct Case {
        const char* ip;
        const char* desc;
        bool closes;
        const char* warning;
    } cases[] = {
        {"", "x", false, "no address"},         // the editor's check: stays open after its warning
        {"close", "x", true, nullptr},          // the editor's check that closes
        {"10.0.0.1", "a;b", false, "905"},      // a description the files cannot carry
        {"10.0.0.1$x", "x", false, "905"},      // nor a value
        {"10.0.0.1", "two\nlines", false, "905"},
    };
    for (const Case& c : cases) {
        boxes.messages.clear();
        std::unique_ptr<TestEditor> e(open(0));
        // Shown first, because visibility is what tells staying open from closing; a window not
        // yet shown would look closed in both cases.
        e->show();
        e->ip->setText(QLatin1String(c.ip));
        e->TxtDesc()->setText(QLatin1String(c.desc));
        e->CmdAdd_Click();
        EXPECT_EQ(e->isVisible(), !c.closes) << c.ip;
        const QStringList warnings = !c.warning ? QStringList{}
                                     : c.warning == std::string("905") ? QStringList{Text(905)}
                                                                       : QStringList{QLatin1String(c.warning)};
        EXPECT_EQ(boxes.messages, warnings) << c.ip;
    }
    // Where the store cannot go (a sensor outside the table, a full sensor,
    // an action no longer there) the window stays open and nothing changes.
    AlarmAppModel full;
    // Fills sensor 7 to its limit, so that one more action has no room.
    for (int i = 0; i < kMaxActions; ++i)
        full.AddAction(7, 5, "a", "IP=x\0SEN=1\0"s, {});
    struct Where {
        AlarmAppModel* m;
        int sensor, position;
    } nowhere[] = {{&model, 2000, -1}, {&full, 7, -1}, {&model, 3, 5}};
    for (const Where& w : nowhere) {
        std::unique_ptr<TestEditor> e(static_cast<TestEditor*>(EditorFactory::Prepare(5, *w.m, w.sensor, w.position, nullptr)));
        e->show();
        e->ip->setText(QStringLiteral("10.0.0.1"));
        e->CmdAdd_Click();
        EXPECT_TRUE(e->isVisible()) << w.sensor << " " << w.position;
    }
    EXPECT_EQ(full.sensor(7).ActionCount, kMaxActions);

    std::unique_ptr<TestEditor> e(open(0));
    e->ip->setText(QStringLiteral("changed"));
    e->CmdCancel_Click();
    EXPECT_EQ(e->result(), QDialog::Rejected);
    EXPECT_EQ(model.sensor(3).Actions[0], before);
    EXPECT_EQ(model.sensor(3).ActionCount, 1);
    // Still saved after every attempt on this model, the ones aimed at sensor 2000 and at position
    // 5 included.
    EXPECT_TRUE(model.ConfigSaved());
}

TEST_F(Editors, FactoryAnswersNoneForKindsWithoutEditorAndOneEditorForSeveralKinds)
{
    // Kind 8 was not registered, so there is no editor to make and the answer is null.
    EXPECT_EQ(EditorFactory::Create(8, model, nullptr), nullptr);
    EXPECT_FALSE(EditorFactory::HasEditor(8));
    std::unique_ptr<ActionEditor> e(EditorFactory::Create(13, model, nullptr));
    ASSERT_TRUE(dynamic_cast<TestEditor*>(e.get()));
    // A filling that stops early leaves the time table closed; a sensor
    // without that action fills nothing.
    model.AddAction(3, 5, "early", "SEN=stop\0"s, {});
    std::unique_ptr<TestEditor> early(open(1));
    // The button for storing already has its caption for an existing action (text 304), although
    // the filling stopped: that caption does not depend on the filling.
    EXPECT_FALSE(early->BTL1()->isEnabled());
    EXPECT_EQ(early->CmdAdd()->text(), Text(304));
    // Sensor 9 has no action at position 0, so the defaults of Form_Load stand.
    std::unique_ptr<TestEditor> missing(open(0, 9));
    EXPECT_FALSE(missing->BTL1()->isEnabled());
    EXPECT_EQ(missing->TxtDesc()->text(), "default");
}

// ---- Time table ----------------------------------------------------------

class TimeTableForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::desktoptest::ensureApp();
        model.AddAction(2, 0, "a", "DISP=1\0"s, {});
        tt = std::make_unique<FrmTT>(model);
        // Sensor and action are chosen before FillGrd, which shows the rows of the two.
        tt->setSen(2);
        tt->setActv(0);
        tt->FillGrd();
        tt->show();
        tt->activateWindow();
        // The typing tests depend on the focus, and that needs an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(tt.get()));
        model.setSaved();
    }
    // Goes through the boxes and the button as a user would, so the checks of the form apply. A
    // refused interval leaves its values in the boxes.
    void add(const char* from, const char* to)
    {
        tt->Txth(0)->setText(QLatin1String(from));
        tt->Txth(1)->setText(QLatin1String(to));
        tt->cmdAdd_Click();
    }
    // Gives the list from top to bottom as "from-to" texts. Rows stand in the order they were
    // added, not by time.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < tt->lst()->topLevelItemCount(); ++i)
            out << tt->lst()->topLevelItem(i)->text(0) + "-" + tt->lst()->topLevelItem(i)->text(1);
        return out;
    }
    ManagerTexts texts;
    AlarmAppModel model;
    // Declared last and so destroyed first, while the model it works on and the loaded texts still
    // exist.
    std::unique_ptr<FrmTT> tt;
};

TEST_F(TimeTableForm, AddsValidIntervalsToTheCurrentDayOnly)
{
    EXPECT_EQ(tt->windowTitle(), Text(256));
    EXPECT_EQ(tt->currentDay(), 1);
    EXPECT_TRUE(tt->DayButton(1)->isChecked());
    add("08:00:00", "12:00:00");
    EXPECT_FALSE(model.ConfigSaved());
    add("14:00:00", "18:00:00");
    add("10:35:00", "11:35:35");
    // Overlapping intervals are taken: this one and the one before it overlap each other, and both
    // meet the one from 08:00 to 12:00.
    add("10:00:30", "11:00:45");
    EXPECT_TRUE(texts.home.boxes.messages.isEmpty());
    // Each refusal says why.
    struct Refused {
        // Text 826 refuses what is no time of day, text 827 an end that is not later than the
        // start. The comparison goes by the minute: 10:00:10 to 10:00:50 is later in seconds and
        // still refused.
        const char *from, *to;
        int text;
    } refused[] = {
        {"10:00:00", "10:00:00", 827}, // not later
        {"12:00:00", "11:00:00", 827},
        {"25:00:00", "26:00:00", 826}, // not a time of day
        {"10:00:00", "10:60:00", 826},
        {"10:00:10", "10:00:50", 827}, // the same minute: nothing would be left in the file
        {"00:01:00", "00:01:05", 827},
    };
    for (const Refused& r : refused) {
        texts.home.boxes.messages.clear();
        add(r.from, r.to);
        EXPECT_EQ(texts.home.boxes.messages, QStringList{Text(r.text)}) << r.from << "-" << r.to;
    }
    EXPECT_EQ(rows(), (QStringList{"08:00:00-12:00:00", "14:00:00-18:00:00", "10:35:00-11:35:35",
                                   "10:00:30-11:00:45"}));
    EXPECT_EQ(tt->Txth(0)->text(), "00:01:00") << "the boxes keep their values";
    // The four rows belong to day 1, so day 2 has an empty list.
    tt->DayButton(2)->trigger();
    EXPECT_EQ(tt->currentDay(), 2);
    EXPECT_TRUE(rows().isEmpty());

    // The file keeps hours and minutes: read back, the seconds are gone.
    std::string body;
    ASSERT_TRUE(BuildAlarmCopy(model, body));
    AlarmAppModel back;
    ASSERT_EQ(ReadAlarmApp(back, body, true), 0);
    // The last interval added went in as 10:00:30 to 11:00:45; it comes back last as well.
    EXPECT_EQ(back.GetDayIntervals(2, 0, 1).back(), (Interval{{10, 0, 0}, {11, 0, 0}}));
}

TEST_F(TimeTableForm, TimeBoxesTakeOnlyOverwriteTyping)
{
    TimeBox* box = tt->Txth(0);
    box->setFocus();
    box->setCursorPosition(0);
    // Digits overwrite and the caret steps over the colons, so six keys fill the box. An hour of
    // 25 is let through while typing and is dealt with when the focus leaves.
    QTest::keyClicks(box, "253000");
    EXPECT_EQ(box->text(), "25:30:00");
    // Backspace, a letter and a colon change nothing, which keeps the form of the text at
    // 00:00:00.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClicks(box, ":");
    EXPECT_EQ(box->text(), "25:30:00");
    QTest::keyClicks(box, "7");
    EXPECT_EQ(box->text(), "25:30:07") << "at the end the last digit is replaced";
    tt->Txth(1)->setFocus();
    EXPECT_EQ(box->text(), "00:00:00") << "an hour above 23 is reset when the box is left";
    EXPECT_EQ(tt->Txth(1)->cursorPosition(), 0);

    // Minutes are checked on leaving as well: 60 resets the whole box, not just that part.
    box->setText(QStringLiteral("12:60:00"));
    box->setFocus();
    tt->Txth(1)->setFocus();
    EXPECT_EQ(box->text(), "00:00:00");

    // Enter in a box adds the interval and gives the start box the focus.
    box->setFocus();
    // Four digits are enough: they overwrite hours and minutes from the front, and the seconds
    // remain 00.
    QTest::keyClicks(box, "0800");
    tt->Txth(1)->setFocus();
    QTest::keyClicks(tt->Txth(1), "0930");
    QTest::keyClick(tt->Txth(1), Qt::Key_Return);
    EXPECT_EQ(rows(), QStringList{"08:00:00-09:30:00"});
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(TimeTableForm, DeleteCopyAndPaste)
{
    tt->Toolbar1_DeleteClick(); // nothing on an empty list
    add("08:00:00", "12:00:00");
    add("14:00:00", "18:00:00");
    add("20:00:00", "21:00:00");
    tt->lst()->clearSelection();
    tt->Toolbar1_DeleteClick();
    EXPECT_EQ(rows(), (QStringList{"14:00:00-18:00:00", "20:00:00-21:00:00"})) << "no selection: the first row";
    // After the first deletion row 1 is the interval from 20:00, and making it current also
    // selects it for the Delete key.
    tt->lst()->setCurrentItem(tt->lst()->topLevelItem(1));
    QTest::keyClick(tt->lst(), Qt::Key_Delete);
    EXPECT_EQ(rows(), QStringList{"14:00:00-18:00:00"});
    // Added behind the interval from 14:00, so the list is out of time order; the copies below
    // must keep it that way.
    add("08:00:00", "12:00:00");

    tt->lst()->clearSelection();
    // The menu entries are enabled or disabled when the menu is shown, so it has to be opened
    // before they are looked at. Copy needs a selection, paste something copied.
    tt->ShowListMenu(QPoint(0, 0));
    EXPECT_FALSE(tt->mnu_copy()->isEnabled());
    EXPECT_FALSE(tt->mnu_paste()->isEnabled());
    tt->ListMenu()->hide();

    // Both Monday rows, then a Wednesday row: copies accumulate.
    tt->lst()->selectAll();
    tt->ShowListMenu(QPoint(0, 0));
    EXPECT_TRUE(tt->mnu_copy()->isEnabled());
    tt->mnu_copy()->trigger();
    tt->ListMenu()->hide();
    tt->Toolbar1_DayClick(3);
    add("06:00:00", "07:00:00");
    tt->lst()->selectAll();
    // The second copy adds its row to the two from day 1, which makes three, and leaves day 3 as
    // the day of the last copy.
    tt->mnu_copy_Click();
    tt->Toolbar1_DayClick(5);
    tt->ShowListMenu(QPoint(0, 0));
    EXPECT_TRUE(tt->mnu_paste()->isEnabled());
    EXPECT_TRUE(tt->mnu_pasteall()->isEnabled());
    tt->mnu_paste()->trigger();
    tt->ListMenu()->hide();
    const QStringList three{"14:00:00-18:00:00", "08:00:00-12:00:00", "06:00:00-07:00:00"};
    EXPECT_EQ(rows(), three);
    tt->mnu_pasteall_Click(); // every day but Wednesday, the day of the last copy
    // Day 5 already had the three pasted rows and gets them again. Day 1 goes from 2 to 5 and the
    // empty day 7 to 3, while day 3 stays at 1.
    EXPECT_EQ(rows(), three + three);
    EXPECT_EQ(model.GetDayIntervals(2, 0, 3).size(), 1u);
    EXPECT_EQ(model.GetDayIntervals(2, 0, 1).size(), 5u);
    EXPECT_EQ(model.GetDayIntervals(2, 0, 7).size(), 3u);
}

TEST_F(TimeTableForm, ActionBeyondTheSensorsActionsShowsNothingAndTakesNothing)
{
    model.AppendDayIntervals(2, 0, 1, {Interval{{8, 0, 0}, {9, 0, 0}}});
    tt->FillGrd();
    EXPECT_EQ(rows().size(), 1);
    // The only action is at position 0, so position 1 is just past the end. setActv renews the
    // list by itself; no FillGrd is needed.
    tt->setActv(1);
    EXPECT_TRUE(rows().isEmpty());
    add("08:00:00", "12:00:00");
    EXPECT_EQ(model.sensor(2).ActionCount, 1);
}

TEST_F(TimeTableForm, GrabShowsTheIntervals)
{
    add("08:00:00", "12:00:00");
    add("14:00:00", "18:30:00");
    const QImage image = tt->grab().toImage();
    // The picture is written only when this variable names a folder, for looking at it by eye; the
    // checks below work on the image in memory.
    if (qEnvironmentVariableIsSet("KESTRANI_GRABS"))
        image.save(qEnvironmentVariable("KESTRANI_GRABS") + "/FrmTT.png");
    const QRect list = tt->lst()->geometry();
    const auto content = mrv::desktoptest::grabContent(image, list);
    EXPECT_TRUE(content.drawn);
    EXPECT_GT(content.colours, 2);
    EXPECT_TRUE(mrv::desktoptest::grabContent(image, tt->Toolbar1()->geometry()).drawn);
}

// ---- IP address box ------------------------------------------------------

TEST(IPTxtBox, TypingMovesAlongAndKeepsEachBoxBelow256)
{
    mrv::desktoptest::ensureApp();
    // A digit typed at the end of a full box is carried behind what the next box holds: 3 after
    // "2" gives 23, but after "99" it would give 993 and is refused, though the focus still moves.
    // Digits at the front obey the same limit: 3 before "12" would be 312, 1 gives 112.
    struct Case {
        const char* name;
        QStringList before; // the four boxes
        int box, caret;
        const char* keys;
        QStringList after;
        int focus; // the box with the focus afterwards
    } cases[] = {
        {"digits run on", {"", "", "", ""}, 0, 0, "192168", {"192", "168", "", ""}, 1},
        {"256 refused", {"25", "", "", ""}, 0, 2, "6", {"25", "", "", ""}, 0},
        {"255 taken", {"25", "", "", ""}, 0, 2, "5", {"255", "", "", ""}, 0},
        {"dot moves on", {"1", "", "", ""}, 0, 1, ".2", {"1", "2", "", ""}, 1},
        {"space moves on", {"1", "", "", ""}, 0, 1, " 2", {"1", "2", "", ""}, 1},
        {"dot in the last box", {"1", "2", "3", "4"}, 3, 1, ". ", {"1", "2", "3", "4"}, 3},
        {"letters dropped", {"1", "", "", ""}, 0, 1, "a-x", {"1", "", "", ""}, 0},
        {"carried digit too big", {"192", "99", "", ""}, 0, 3, "3", {"192", "99", "", ""}, 1},
        {"carried digit", {"192", "2", "", ""}, 0, 3, "3", {"192", "23", "", ""}, 1},
        {"inserted at the front", {"12", "", "", ""}, 0, 0, "3", {"12", "", "", ""}, 0},
        {"inserted at the front, fits", {"12", "", "", ""}, 0, 0, "1", {"112", "", "", ""}, 0},
    };
    for (const Case& c : cases) {
        IPTxt ip;
        ip.show();
        ip.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ip));
        for (int i = 0; i < 4; ++i)
            ip.TxtIp(i)->setText(c.before[i]);
        ip.TxtIp(c.box)->setFocus();
        ip.TxtIp(c.box)->setCursorPosition(c.caret);
        // Keys go one at a time to the box that has the focus at that moment, since it can move
        // within the word: of 192168 the first three digits land in box 0, the rest in box 1.
        for (const char* k = c.keys; *k; ++k)
            QTest::keyClicks(QApplication::focusWidget(), QString(QLatin1Char(*k)));
        QStringList after;
        for (int i = 0; i < 4; ++i)
            after << ip.TxtIp(i)->text();
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_TRUE(ip.TxtIp(c.focus)->hasFocus()) << c.name;
    }
}

TEST(IPTxtBox, ArrowsBackspaceTextAndEnabled)
{
    mrv::desktoptest::ensureApp();
    IPTxt ip;
    ip.show();
    ip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ip));
    ip.setIPtext(QStringLiteral("192.168.1.20"));
    EXPECT_EQ(ip.TxtIp(1)->text(), "168");
    EXPECT_EQ(ip.IPtext(), "192.168.1.20");
    ip.TxtIp(1)->setFocus();
    // With the caret at the front, Left has nowhere to go in this box and moves to the one before.
    ip.TxtIp(1)->setCursorPosition(0);
    QTest::keyClick(ip.TxtIp(1), Qt::Key_Left);
    EXPECT_TRUE(ip.TxtIp(0)->hasFocus());
    // The caret stands before the last digit of 192; from there Right already moves on to the next
    // box.
    ip.TxtIp(0)->setCursorPosition(2);
    QTest::keyClick(ip.TxtIp(0), Qt::Key_Right);
    EXPECT_TRUE(ip.TxtIp(1)->hasFocus());
    ip.TxtIp(1)->setCursorPosition(3);
    QTest::keyClick(ip.TxtIp(1), Qt::Key_Backspace);
    EXPECT_EQ(ip.TxtIp(1)->text(), "16");
    EXPECT_EQ(ip.IPtext(), "192.16.1.20");

    // The boxes are read as numbers: 010 counts as 10 and an empty box as 0.
    for (int i = 0; i < 4; ++i)
        ip.TxtIp(i)->setText(QStringList{"010", "0", "", "7"}[i]);
    EXPECT_EQ(ip.IPtext(), "10.0.0.7");
    ip.setIPtext(QStringLiteral("1.2"));
    EXPECT_EQ(ip.IPtext(), "0.0.0.0") << "a text without three dots empties the boxes";

    ip.setEnabledBoxes(false);
    EXPECT_FALSE(ip.Enabled());
    EXPECT_FALSE(ip.TxtIp(2)->isEnabled());
    EXPECT_NE(ip.TxtIp(2)->palette().color(QPalette::Base), QColor(Qt::white));
    // The same state must also be readable by name as the Qt property "Enabled", spelled with a
    // capital and so apart from the "enabled" of every widget.
    EXPECT_FALSE(ip.property("Enabled").toBool());
    ip.setEnabledBoxes(true);
    EXPECT_EQ(ip.TxtIp(2)->palette().color(QPalette::Base), QColor(Qt::white));
    // The control has a fixed size, so asking for another one has no effect.
    ip.resize(300, 100);
    EXPECT_EQ(ip.size(), QSize(IPTxt::kWidth, IPTxt::kHeight));
}

} // namespace
