// The view and salvo dialog and the layout editor on a real installation:
// what a save stores (and keeps), what is refused and shown, and the cells a
// merged layout is saved with.
#include "ViewsHome.h"

#include "views/frmEditGeom.h"
#include "views/frmNewGrp.h"

#include "mrvlang/mdl_ml.h"
#include "mrvprivs/frmprivs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>

using mrv::brennix::Sql;
using mrv::client::frmEditGeom;
using mrv::client::frmNewGrp;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

// Fixture for the dialog tests: it collects what a dialog writes to the user log, so that a test
// can compare the events with their order. GoogleTest builds a new fixture for each test, but
// rounds of a loop inside one test share the lists and the database.
class ViewDialogs : public mrv::viewstest::ViewsHome {
protected:
    // The hook keeps a pointer to the fixture, so the dialog must not outlive it; the tests keep
    // their dialogs as locals. Hook it up before the calls whose events are to be counted.
    void logTo(frmNewGrp& dialog)
    {
        dialog.writeUserLog = [this](std::int32_t event, const QString& text) {
            events << event;
            texts << text;
        };
    }

    // Filled in pairs: the text at an index belongs to the event at the same index.
    QList<int> events;
    QStringList texts;
};

TEST_F(ViewDialogs, SavingStoresTheNameIntervalAndLayoutAndKeepsThePassword)
{
    // The stored ids fix those of the new rows: after view 7 comes 8, after salvo 3 comes 4. The
    // unit "q" is unknown and the salvo's interval is NULL, so both edits start from texts the
    // dialog cannot take over as they are.
    home.exec("insert into vr (cod,nm,rgn,tm,rs) values (7,'Hall',1,'5q','secret')");
    home.exec("insert into grpvr (cod,nm,tm,rs) values (3,'Night',NULL,'pw')");
    struct Case {
        const char* what;
        bool salvo;
        int edit; // -1: a new item
        const char* name;
        int number;
        // Index in CmbTpe: 0 is stored as S, 1 as M and 2 as H, so number 2 with unit 1 becomes
        // "2M".
        int unit;
        // -1 where no layout is picked: the salvo rows are stored without one.
        int layout;
        // What LoadData showed before the change: unit, number.
        int shownUnit;
        int shownNumber;
        // Reads only the row the round writes; the new-item queries leave out the row inserted
        // above.
        const char* query;
        QStringList stored;
        QList<int> events; // the save's and the close's
    };
    // For the edited view "5q" is shown as 5 with unit 0 and comes back as "5S", while the
    // password column stays as it was. The salvo with the NULL interval shows the same 0 and 5 as
    // a new item.
    const Case cases[] = {
        {"a new view, its name stored as typed", false, -1, "O'Brien; --", 2, 1, 3, 0, 5,
         "select cod,nm,rgn,tm,rs from vr where cod<>7", {"8|O'Brien; --|3|2M|NULL"}, {5108, 5069}},
        {"an edited view with an unknown unit keeps its password", false, 7, "Lobby", 5, 0, 1, 0, 5,
         "select cod,nm,rgn,tm,rs from vr where cod=7", {"7|Lobby|1|5S|secret"}, {5092, 5109, 5081}},
        {"a new salvo in minutes", true, -1, "Dawn", 2, 1, -1, 0, 5, "select cod,nm,tm,rs from grpvr where cod<>3",
         {"4|Dawn|2M|NULL"}, {5108, 5069}},
        {"an edited salvo without interval shows the starting one", true, 3, "Night", 1, 2, -1, 0, 5,
         "select cod,nm,tm,rs from grpvr where cod=3", {"3|Night|1H|pw"}, {5092, 5109, 5081}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all rounds, so events of the round before would otherwise
        // count here.
        events.clear();
        frmNewGrp dialog(db);
        logTo(dialog);
        // Set before LoadData, because views and salvos are numbered in separate tables and the id
        // alone does not say which is meant.
        dialog.setSalvo(c.salvo);
        if (c.edit >= 0) {
            ASSERT_EQ(dialog.LoadData(static_cast<std::int16_t>(c.edit)), 0);
        }
        // Compared before the inputs are changed below, so this is what the constructor or
        // LoadData put there.
        EXPECT_EQ(dialog.CmbTpe->currentIndex(), c.shownUnit);
        EXPECT_EQ(dialog.udInt->value(), c.shownNumber);
        // Without this the check for a closed dialog below would hold even if the button did
        // nothing.
        dialog.show();
        dialog.txt_nm->setText(QString::fromUtf8(c.name));
        dialog.udInt->setValue(c.number);
        dialog.CmbTpe->setCurrentIndex(c.unit);
        if (c.layout >= 0) {
            ASSERT_TRUE(dialog.selectLayout(c.layout));
        }
        dialog.Cmd_end->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(home.rows(c.query), c.stored);
        // Compares the whole list, so an extra, absent or reordered event fails too.
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(ViewDialogs, AFailedSaveIsShownAndTheDialogStaysOpen)
{
    frmNewGrp dialog(db);
    logTo(dialog);
    bool refreshed = false;
    // Tells a real save from a mere close: it must stay unset through the refusal and be set by
    // the save that follows.
    dialog.saved = [&] { refreshed = true; };
    dialog.show();
    dialog.resize(520, 420);
    // The layouts are listed with their pictures.
    ASSERT_EQ(dialog.LvwMdl->count(), 7);
    const QImage picture = dialog.grab().toImage();
    const QString out = QString(mrv::test::built("views-grabs"));
    QDir().mkpath(out);
    picture.save(out + "/view-dialog.png");
    // The picture uses the dialog's coordinates, so the list's corner is mapped to them before
    // that part is examined.
    const QRect list(dialog.LvwMdl->mapTo(&dialog, QPoint(0, 0)), dialog.LvwMdl->size());
    const auto content = mrv::desktoptest::grabContent(picture, list);
    EXPECT_TRUE(content.drawn);
    EXPECT_GE(content.colours, 4);
    dialog.txt_nm->setText("No layout");
    // Qt keeps the selection and the current item apart; both are cleared so that neither can pass
    // for a choice.
    dialog.LvwMdl->clearSelection();
    dialog.LvwMdl->setCurrentItem(nullptr);
    dialog.Cmd_end->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(home.boxes.messages.size(), 1);
    EXPECT_TRUE(home.boxes.messages[0].contains("Choose a layout")) << home.boxes.messages[0].toStdString();
    EXPECT_TRUE(home.rows("select cod from vr").isEmpty());
    EXPECT_FALSE(refreshed);
    // Chosen now, the same dialog saves.
    ASSERT_TRUE(dialog.selectLayout(0));
    dialog.Cmd_end->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(refreshed);
    // The first id in an empty table is 0. The second 0 is the chosen layout, and "5S" is the
    // untouched starting interval.
    EXPECT_EQ(home.rows("select cod,nm,rgn,tm from vr"), QStringList{"0|No layout|0|5S"});
}

// A salvo is known by its name alone: one without a name is refused, and
// its user-log line names the kind in the operator's language.
TEST_F(ViewDialogs, ASalvoWithoutANameIsRefusedAndItsLogLineSaysSalvo)
{
    frmNewGrp dialog(db);
    QStringList lines;
    // Joins id and text in one line, as the last check needs both from the same event.
    dialog.writeUserLog = [&](std::int32_t id, const QString& text) { lines << QString::number(id) + " " + text; };
    dialog.setSalvo(true);
    dialog.show();
    // Spaces alone count as no name. The dialog stays open after each refusal, so the same one
    // takes the next text and at last the valid name.
    for (const char* blank : {"", "   "}) {
        dialog.txt_nm->setText(blank);
        dialog.Cmd_end->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(home.rows("select cod from grpvr").isEmpty());
    }
    ASSERT_EQ(home.boxes.messages.size(), 2);
    EXPECT_TRUE(home.boxes.messages[0].contains(GetTextOrEnglish(20474))) << home.boxes.messages[0].toStdString();
    dialog.txt_nm->setText("Dawn");
    dialog.Cmd_end->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(home.rows("select nm from grpvr"), QStringList{"Dawn"});
    // On a string list, contains looks for an equal entry, so the line must be exactly the id, a
    // space, the kind, a tab and the name.
    EXPECT_TRUE(lines.contains("5108 " + GetTextOrEnglish(20004) + "\tDawn")) << lines.join('|').toStdString();
}

TEST_F(ViewDialogs, RootSetsWhoSeesANewView)
{
    // The three roles differ in the bits tested below: ann has 0x400000, bob only 0x1, cid none,
    // which keeps cid off the list.
    home.addUser("ann", "Secret#1", 0x400000);
    home.addUser("bob", "Secret#2", 0x1);
    home.addUser("cid", "Secret#3", 0);
    struct Case {
        bool usersOn;
        const char* user;
        bool tab; // the rights' tab is offered
    };
    // The tab needs both conditions, logins on and root as the user; each of the other two cases
    // breaks one of them.
    const Case cases[] = {{true, "root", true}, {false, "root", false}, {true, "ann", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.usersOn ? " logins on" : " logins off"));
        // Globals, set before the dialog is built because the tabs are counted right after its
        // construction.
        mrv::login::g_UsersOn = c.usersOn;
        mrv::login::g_UserName = QString::fromLatin1(c.user);
        frmNewGrp dialog(db);
        EXPECT_EQ(dialog.Tab_props->count(), c.tab ? 2 : 1);
    }
    // The last round left ann logged in, and she is not offered the tab.
    mrv::login::g_UsersOn = true;
    mrv::login::g_UserName = QStringLiteral("root");
    frmNewGrp dialog(db);
    dialog.show();
    dialog.txt_nm->setText("Vault");
    ASSERT_TRUE(dialog.selectLayout(1));
    dialog.ShowTab("privileges");
    // The one privileges page of the suite, for a view.
    ASSERT_NE(dialog.m_Privs, nullptr);
    EXPECT_EQ(dialog.m_Privs->Mode(), 2);
    auto* users = dialog.m_Privs->lvwUsers;
    // Each user starts as the role has it; a user whose role gives no right
    // on views is not listed.
    QStringList listed;
    for (int i = 0; i < users->topLevelItemCount(); ++i)
        listed << users->topLevelItem(i)->text(0);
    EXPECT_EQ(listed, (QStringList{"ann", "bob"}));
    dialog.m_Privs->selectUser("ann");
    ASSERT_NE(dialog.m_Privs->node(0x400000), nullptr);
    EXPECT_EQ(dialog.m_Privs->node(0x400000)->checkState(0), Qt::Checked);
    // Must survive the switch to bob: ann's change is stored only with the view, as 0.
    dialog.m_Privs->setNode(0x400000, false);
    dialog.m_Privs->selectUser("bob");
    EXPECT_EQ(dialog.m_Privs->node(0x400000)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialog.m_Privs->node(0x1)->checkState(0), Qt::Checked);
    // Added to the bit bob already has: 0x1 + 0x400000 is 1 + 4194304 = 4194305, the value stored
    // below.
    dialog.m_Privs->setNode(0x400000, true);
    // Stored under the view's new id once the view is stored.
    dialog.Cmd_end->click();
    // The view gets id 0 in the empty table. Its rights are stored under object type 3, a
    // different number from the page's mode 2.
    EXPECT_EQ(home.rows("select idObj,ObjType,usr,priv from objpriv order by usr"),
              (QStringList{"0|3|ann|0", "0|3|bob|4194305"}));
}

TEST_F(ViewDialogs, OnlyUnusedLayoutsOfYourOwnCanBeDeleted)
{
    home.exec("insert into rgnm (cod,nm) values (9,'Mine'),(10,'Spare')");
    home.exec("insert into rgns (cod,idx,l,t,r,b) values (9,0,0,0,1,1),(10,0,0,0,1,1)");
    home.exec("insert into vr (cod,nm,rgn,tm) values (1,'Hall',9,'5S')");
    struct Case {
        int layout;
        const char* shown; // the start of the box shown
        bool asked;
        // Each entry is a layout's id and its number of cells, so "3|16" is the built-in 4x4 still
        // whole.
        QStringList left; // layouts 3, 9 and 10 afterwards
    };
    // The rounds share one database, so the order matters: layout 10 goes last, as the earlier
    // rounds expect it to be there.
    const Case cases[] = {
        {3, "A built-in layout", false, {"3|16", "9|1", "10|1"}},
        {9, "The layout Mine is used by the views Hall", false, {"3|16", "9|1", "10|1"}},
        {10, "Delete Spare?", true, {"3|16", "9|1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        home.boxes.shown.clear();
        home.boxes.questions.clear();
        frmNewGrp dialog(db);
        ASSERT_TRUE(dialog.selectLayout(c.layout));
        dialog.DeleteLayout();
        // A question is recorded among the shown boxes as well, so the count is one for refusals
        // and for the deletion alike.
        ASSERT_EQ(home.boxes.shown.size(), 1);
        EXPECT_TRUE(home.boxes.shown[0].startsWith(QString::fromLatin1(c.shown))) << home.boxes.shown[0].toStdString();
        EXPECT_EQ(home.boxes.questions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(home.rows("select rgnm.cod,count(*) from rgnm,rgns where rgns.cod=rgnm.cod and rgnm.cod in "
                            "(3,9,10) group by rgnm.cod order by rgnm.cod"),
                  c.left);
    }
}

// ---------------------------------------------------------------------------
// Layout editor

class LayoutEditor : public ViewDialogs {
protected:
    // Cells are numbered row by row from the top left: in a grid of 4 columns, cell 5 is the
    // second of the second row. A failed ASSERT here leaves only this helper, not the test.
    void grid(frmEditGeom& editor, int cols, int rows)
    {
        editor.udMedidas[0]->setValue(cols);
        editor.udMedidas[1]->setValue(rows);
        ASSERT_EQ(editor.cellCount(), cols * rows);
    }
    // The first click starts a new selection, the later ones add to it.
    void select(frmEditGeom& editor, const QList<int>& cells)
    {
        for (int i = 0; i < cells.size(); ++i)
            editor.clickCell(cells[i], i > 0);
    }
    QStringList saved(std::int32_t id) const
    {
        return home.rows(QStringLiteral("select idx,l,t,r,b from rgns where cod=%1 order by idx").arg(id));
    }
};

TEST_F(LayoutEditor, AMergedSquareIsSavedAsOneCell)
{
    frmEditGeom editor(db);
    editor.show();
    grid(editor, 4, 4);
    select(editor, {0, 1, 4, 5});
    ASSERT_TRUE(editor.MergeSelection());
    // The block's first cell carries its edges as left#top#right#bottom in fractions of the grid:
    // two of four columns make 0.5. The cells it covers are marked "R".
    EXPECT_EQ(editor.tag(0), "0#0#0.5#0.5");
    EXPECT_EQ(editor.tag(5), "R");
    EXPECT_FALSE(editor.isSelected(0));

    // What the operator sees: the grid with its merged block drawn.
    const QImage picture = editor.grab().toImage();
    const QString out = QString(mrv::test::built("views-grabs"));
    QDir().mkpath(out);
    picture.save(out + "/layout-editor.png");
    const auto content = mrv::desktoptest::grabContent(picture, editor.picLayout->geometry());
    EXPECT_TRUE(content.drawn);
    EXPECT_GE(content.colours, 3); // white cells, the grey block, their borders

    editor.txtName->setText("  Two by two  ");
    ASSERT_TRUE(editor.Accept());
    EXPECT_TRUE(editor.SaveGeom());
    EXPECT_EQ(editor.savedId(), 7); // after the built-in layouts
    EXPECT_EQ(home.rows("select nm from rgnm where cod=7"), QStringList{"Two by two"});
    // The block takes four cells and is stored as one, so 16 - 4 + 1 = 13 rows, numbered without
    // gaps. Row 1 is therefore grid cell 2, from 2/4 to 3/4 across and 0 to 1/4 down, and row 12
    // is grid cell 15.
    const QStringList cells = saved(7);
    ASSERT_EQ(cells.size(), 13);
    EXPECT_EQ(cells[0], "0|0|0|0.5|0.5");
    EXPECT_EQ(cells[1], "1|0.5|0|0.75|0.25");
    EXPECT_EQ(cells[12], "12|0.75|0.75|1|1");
}

TEST_F(LayoutEditor, ClicksSelectCellsAndTheMergedBlockTakesNone)
{
    frmEditGeom editor(db);
    editor.show();
    grid(editor, 4, 4);
    const auto box = [&](int cell) { return editor.picLayout->findChild<QWidget*>(QStringLiteral("picVr%1").arg(cell)); };
    const auto selected = [&] {
        QList<int> cells;
        for (int i = 0; i < editor.cellCount(); ++i)
            if (editor.isSelected(i))
                cells << i;
        return cells;
    };
    struct Step {
        int cell;
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        QList<int> after;
    };
    // Each step starts from the selection the one before left. A plain click replaces the
    // selection, or clears it when that cell was the only one; Shift adds or removes a cell; a
    // click with Control or the right button changes nothing.
    const Step steps[] = {
        {5, Qt::LeftButton, Qt::NoModifier, {5}},         {6, Qt::LeftButton, Qt::ShiftModifier, {5, 6}},
        {9, Qt::LeftButton, Qt::NoModifier, {9}},         {9, Qt::LeftButton, Qt::NoModifier, {}},
        {0, Qt::LeftButton, Qt::ShiftModifier, {0}},      {1, Qt::LeftButton, Qt::ControlModifier, {0}},
        {1, Qt::RightButton, Qt::NoModifier, {0}},        {0, Qt::LeftButton, Qt::ShiftModifier, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.cell);
        QTest::mouseClick(box(s.cell), s.button, s.keys);
        EXPECT_EQ(selected(), s.after);
    }
    // Over a merged block the click reaches its overlay, not the cells.
    for (int cell : {10, 11, 14, 15})
        editor.clickCell(cell, true);
    // The steps above end with nothing selected, so the selection is exactly the bottom right 2 ×
    // 2 square.
    ASSERT_TRUE(editor.MergeSelection());
    const QPoint inside = box(15)->geometry().center();
    // QTest sends the click straight to the widget it is given, so the topmost child at that point
    // is looked up; a click sent to the cell's box would bypass the overlay.
    QTest::mouseClick(editor.picLayout->childAt(inside), Qt::LeftButton);
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(LayoutEditor, OnlyAnExactSquareOfFreeCellsMerges)
{
    struct Case {
        const char* what;
        QList<int> cells; // in a 4 × 4 grid, after the top left 2 × 2 block was merged
    };
    // The corners show that a count is not enough: four cells could fill a 2 × 2 square, but 2, 7,
    // 10 and 15 are spread over four rows. For 3 and 7, in the last column, a square would need a
    // fifth column.
    const Case cases[] = {
        {"two rows of three", {2, 3, 6, 7, 10, 11}},
        {"three cells in an L", {10, 11, 14}},
        {"four corners of a square", {10, 15, 2, 7}},
        {"a square over the block", {5, 6, 9, 10}},
        {"a square cut by the grid's edge", {3, 7}},
    };
    frmEditGeom editor(db);
    editor.show();
    grid(editor, 4, 4);
    select(editor, {0, 1, 4, 5});
    ASSERT_TRUE(editor.MergeSelection());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.boxes.messages.clear();
        select(editor, c.cells);
        EXPECT_FALSE(editor.MergeSelection());
        EXPECT_EQ(home.boxes.messages.size(), 1);
        // A refusal leaves the earlier block alone and drops the selection, so the next case
        // starts clean on the same editor.
        EXPECT_EQ(editor.blockCount(), 1);
        for (int cell : c.cells)
            EXPECT_FALSE(editor.isSelected(cell));
    }
    EXPECT_EQ(editor.tag(10), QString());

    // Undone, the block's cells are cells of their own again.
    editor.UndoBlock();
    EXPECT_EQ(editor.blockCount(), 0);
    EXPECT_EQ(editor.tag(0), QString());
    editor.txtName->setText("Plain");
    ASSERT_TRUE(editor.Accept());
    // All 4 × 4 cells are stored singly again, where the merged grid would give 13.
    EXPECT_EQ(saved(editor.savedId()).size(), 16);
}

TEST_F(LayoutEditor, RefusedSavesAreShownAndLeaveNothing)
{
    frmEditGeom editor(db);
    editor.show();
    grid(editor, 3, 3);
    // No name.
    editor.txtName->setText("   ");
    EXPECT_FALSE(editor.Accept());
    // Stays false after a refused Accept and shows no box of its own, as the count of one below
    // covers both calls.
    EXPECT_FALSE(editor.SaveGeom());
    ASSERT_EQ(home.boxes.messages.size(), 1);
    // A database that cannot take the cells: the layout's row goes too.
    home.exec("create trigger nocells before insert on rgns when new.idx = 4 begin select raise(abort, 'full'); end");
    editor.txtName->setText("Thirds");
    // The trigger refuses the cell with index 4 of the nine, so the save fails partway and must be
    // undone as a whole to leave no id above 6 in either table.
    EXPECT_FALSE(editor.Accept());
    EXPECT_FALSE(editor.SaveGeom());
    ASSERT_EQ(home.boxes.messages.size(), 2);
    EXPECT_TRUE(home.boxes.messages[1].startsWith("The layout could not be saved")) << home.boxes.messages[1].toStdString();
    EXPECT_TRUE(home.rows("select cod from rgnm where cod>6").isEmpty());
    EXPECT_TRUE(home.rows("select cod from rgns where cod>6").isEmpty());
    // Once the database takes them, thirds are stored to two decimals.
    home.exec("drop trigger nocells");
    ASSERT_TRUE(editor.Accept());
    // The middle row's first two cells: 1/3 is stored as 0.33 and 2/3 as 0.67. Neighbours share
    // the rounded edge, so no gap opens between them.
    EXPECT_EQ(saved(editor.savedId()).mid(3, 2), (QStringList{"3|0|0.33|0.33|0.67", "4|0.33|0.33|0.67|0.67"}));
}

} // namespace
