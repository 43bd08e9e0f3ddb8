// The sensor editor and the input event list page, offscreen, with action
// editors of the test's own behind the factory.
#include "kestraniui/ActionEditor.h"
#include "kestraniui/FrmSens.h"
#include "kestraniui/FrmEvents.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/DeviceNumbering.h"
#include "kestrani/DeviceTransfer.h"

#include "camera/C_DBIODevice.h"
#include "database/C_DBConnection.h"
#include "desktoptest/DesktopTest.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace mrv::kestrani;
using namespace std::string_literals;

// Records how it was opened; stores its kind again with "+" added to the
// description when told to.
class OpenedEditor : public ActionEditor {
public:
    OpenedEditor(AlarmAppModel& m, int kind) : ActionEditor(m), kind(kind) {}
    int kind;

protected:
    bool FillFromAction(const ActionRecord&) override { return true; }
    Check BuildAction(Built& out) override
    {
        out.kind = kind == 6 ? 10 : kind;
        out.description = TxtDesc()->text().toStdString() + "+";
        return Check::Store;
    }
};

// The installation the program runs on: its database open as the program's
// own and the device manager's texts loaded.
struct Program {
    Program()
    {
        QString error;
        EXPECT_TRUE(home.openConnection(mdl_main::Db()));
        EXPECT_EQ(mrv::lang::LoadCatalogue(mdl_main::Db(), mrv::lang::Catalogue::DeviceManager, &error), 0);
        mdl_main::Device().Brand = QStringLiteral("MOXA");
        mdl_main::Device().Model = QStringLiteral("Morvane Net-ZEMB 4730K");
    }
    ~Program()
    {
        EditorFactory::setRunner({});
        FrmSens::Clipboard().clear();
        mrv::lang::mdl_ml::FreeLanguage();
        mdl_main::ResetForTests();
    }
    mrv::desktoptest::TestHome home;
};

class SensorEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int kind : {0, 4, 5, 6, 7, 9, 10, 11, 12})
            EditorFactory::Register({kind}, [kind](AlarmAppModel& m, QWidget*) { return new OpenedEditor(m, kind); });
        EditorFactory::Register({1, 2}, {}); // kinds whose editor this test leaves out
        model.AddAction(5, 10, "lights", "SCRIPT=on\0"s, {});
        model.AddAction(5, 4, "tell", "CLNT=desk\0"s, {});
        model.AddAction(5, 11, "tell more", "CLNT=hall\0"s, {});
        model.AddAction(5, 12, "by address", "IP=10.0.0.4\0"s, {});
        model.AppendDayIntervals(5, 2, 3, {Interval{{8, 0, 0}, {9, 0, 0}}});
        model.RemoveAction(5, 1);
        model.setSaved();
        sens = std::make_unique<FrmSens>(model);
        sens->ClaveSens = 5;
        sens->Load();
        sens->show();
    }
    QList<int> tags() const
    {
        QList<int> out;
        for (int i = 0; i < sens->Lst()->topLevelItemCount(); ++i)
            out << sens->Lst()->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        return out;
    }
    void select(std::initializer_list<int> rows)
    {
        sens->Lst()->clearSelection();
        for (int r : rows)
            sens->Lst()->topLevelItem(r)->setSelected(true);
    }
    Program program;
    mrv::desktoptest::ScriptedBoxes& boxes = program.home.boxes;
    AlarmAppModel model;
    std::unique_ptr<FrmSens> sens;
};

TEST_F(SensorEditor, ListsLiveActionsWithTheirPositionsAndPictures)
{
    EXPECT_EQ(tags(), (QList<int>{0, 2, 3}));
    const QTreeWidget* lst = sens->Lst();
    EXPECT_EQ(lst->topLevelItem(0)->text(0), "lights");
    EXPECT_EQ(lst->topLevelItem(0)->text(1).toStdString(), model.ActionDisplayText(5, 0, [](int n) {
        return Text(n).toStdString();
    }, 8));
    // Kinds 11 and 12 show the pop-up picture.
    const QString popup = mrv::windows::IconTable::icon(QStringLiteral("act4"), QStringLiteral("kestrani")).name();
    EXPECT_FALSE(popup.isEmpty());
    EXPECT_EQ(lst->topLevelItem(1)->icon(0).name(), popup);
    EXPECT_EQ(lst->topLevelItem(2)->icon(0).name(), popup);
    EXPECT_EQ(sens->Heading()->text(), Text(255));
    EXPECT_EQ(sens->Toolbar2(1)->text(), Text(123));
    EXPECT_EQ((QStringList{sens->Toolbar2(5)->text(), sens->Toolbar2(7)->text(), sens->Toolbar2(8)->text(),
                           sens->Toolbar2(10)->text()}),
              (QStringList{"Pop-up", "Script", "E-mail", "Contact ID"}));
    EXPECT_FALSE(sens->Toolbar2(8)->isEnabled()) << "e-mail is not offered on the toolbar";
    EXPECT_FALSE(sens->Toolbar2(9)->isEnabled()) << "FTP has no editor";
    EXPECT_FALSE(sens->Toolbar2(2)->isEnabled()) << "a kind without an editor offers no button";
    EXPECT_TRUE(sens->Toolbar2(6)->isEnabled());
    // Every caption shows whole ("Simulate sensor" was cut in the middle).
    for (int b = 1; b <= 10; ++b)
        EXPECT_LE(sens->Toolbar2(b)->sizeHint().width(), sens->Toolbar2(b)->width())
            << sens->Toolbar2(b)->text().toStdString();

    const QImage image = sens->grab().toImage();
    if (qEnvironmentVariableIsSet("KESTRANI_GRABS"))
        image.save(qEnvironmentVariable("KESTRANI_GRABS") + "/FrmSens.png");
    EXPECT_TRUE(mrv::desktoptest::grabContent(image, lst->geometry()).drawn);
    EXPECT_GT(mrv::desktoptest::grabContent(image, sens->Toolbar2(1)->geometry()).colours, 2);
}

TEST_F(SensorEditor, OpensTheEditorOfEachKindAndRefillsTheListAfterwards)
{
    struct Opened {
        int kind, position;
        bool modify;
    };
    QList<Opened> opened;
    bool store = false;
    EditorFactory::setRunner([&](QDialog& d) {
        auto* editor = dynamic_cast<OpenedEditor*>(&d);
        ASSERT_TRUE(editor);
        auto& e = *editor;
        opened.append(Opened{e.kind, e.actionIndex(), e.CmdAdd()->text() == Text(304)});
        if (store)
            e.CmdAdd_Click();
    });
    // Row 0 holds kind 10 (the script editor), rows 1 and 2 kinds 11 and 12
    // (the pop-up editor, here registered apart to tell them).
    for (int row : {0, 1, 2}) {
        select({row});
        sens->Lst()->setCurrentItem(sens->Lst()->topLevelItem(row));
        sens->Lst_DblClick();
    }
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].kind, 10);
    EXPECT_EQ(opened[0].position, 0);
    EXPECT_TRUE(opened[0].modify);
    EXPECT_EQ(opened[1].kind, 11);
    EXPECT_EQ(opened[1].position, 2);
    EXPECT_EQ(opened[2].kind, 12);
    EXPECT_TRUE(model.ConfigSaved()) << "an editor closed without storing changes nothing";

    store = true;
    sens->Toolbar2_ButtonClick(7); // script: a new action of kind 10 at the end
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[3].kind, 6);
    EXPECT_EQ(opened[3].position, -1);
    EXPECT_EQ(tags(), (QList<int>{0, 2, 3, 4})) << "refilled after the editor";
    EXPECT_EQ(model.sensor(5).Actions[4].Kind, 10);

    sens->Toolbar2_ButtonClick(3); // call/SMS: left without an editor here
    sens->Toolbar2_ButtonClick(9); // FTP: none at all
    EXPECT_EQ(opened.size(), 4);
    model.AddAction(5, 8, "ftp", "HOST=x\0"s, {});
    sens->FillGrd();
    select({4});
    sens->Lst()->setCurrentItem(sens->Lst()->topLevelItem(4));
    sens->Lst_DblClick();
    EXPECT_EQ(opened.size(), 4) << "an FTP action opens nothing";
    sens->Lst()->clearSelection();
    sens->Lst()->setCurrentItem(nullptr);
    sens->Lst_DblClick();
    EXPECT_EQ(opened.size(), 4);
}

TEST_F(SensorEditor, DeletingAsksOnceAndKeepsPositions)
{
    sens->Lst()->clearSelection();
    sens->DeleteSelectedActions();
    EXPECT_TRUE(boxes.questions.isEmpty()) << "nothing selected asks nothing";

    select({0, 2});
    boxes.answer = QMessageBox::No;
    sens->DeleteSelectedActions();
    EXPECT_EQ(boxes.questions, QStringList{Text(822)});
    EXPECT_EQ(tags(), (QList<int>{0, 2, 3}));
    EXPECT_TRUE(model.ConfigSaved());

    select({0, 2});
    boxes.answer = QMessageBox::Yes;
    QTest::keyClick(sens->Lst(), Qt::Key_Delete);
    EXPECT_EQ(boxes.questions.size(), 2);
    EXPECT_EQ(tags(), QList<int>{2});
    EXPECT_EQ(model.sensor(5).ActionCount, 4) << "positions stay";
    EXPECT_TRUE(model.sensor(5).Actions[3].Removed);
    EXPECT_FALSE(model.ConfigSaved()) << "a deletion is a change to save";
}

TEST_F(SensorEditor, CopyTakesValuesAndPasteAppendsThemAnywhere)
{
    sens->Lst()->clearSelection();
    sens->PrepareActionsMenu();
    EXPECT_FALSE(sens->Menu()->item(QStringLiteral("Copy"))->enabled);
    EXPECT_FALSE(sens->Menu()->item(QStringLiteral("Paste"))->enabled);
    EXPECT_TRUE(sens->Menu()->item(QStringLiteral("Delete"))->enabled);
    EXPECT_EQ(sens->Menu()->item(QStringLiteral("Copy"))->caption, Text(259));

    select({0, 1});
    sens->PrepareActionsMenu();
    EXPECT_TRUE(sens->Menu()->item(QStringLiteral("Copy"))->enabled);
    sens->RunMenuCommand(sens->Menu()->FindItem(QStringLiteral("Copy")));
    const ActionRecord first = model.sensor(5).Actions[0];
    const ActionRecord second = model.sensor(5).Actions[2];
    // The source changes after the copy: removed, replaced.
    model.RemoveAction(5, 2);
    model.ReplaceAction(5, 0, ActionRecord{10, "changed", "SCRIPT=off\0"s, {}, false});

    sens.reset();
    FrmSens other(model);
    other.ClaveSens = 7;
    other.Load();
    other.PrepareActionsMenu();
    EXPECT_TRUE(other.Menu()->item(QStringLiteral("Paste"))->enabled) << "the clipboard outlives the window";
    other.RunMenuCommand(other.Menu()->FindItem(QStringLiteral("Paste")));
    ASSERT_EQ(model.sensor(7).ActionCount, 2);
    EXPECT_EQ(model.sensor(7).Actions[0], first);
    EXPECT_EQ(model.sensor(7).Actions[1], second);
    EXPECT_EQ(model.GetDayIntervals(7, 1, 3).size(), 1u) << "with the time table";
    EXPECT_EQ(other.Lst()->topLevelItemCount(), 2);
    other.RunMenuCommand(0);
    other.PasteActions();
    EXPECT_EQ(model.sensor(7).ActionCount, 4) << "pasted again";

    for (int i = 0; i < kMaxActions; ++i)
        model.AddAction(9, 5, "x", "", {});
    FrmSens full(model);
    full.ClaveSens = 9;
    full.Load();
    full.PasteActions();
    EXPECT_EQ(model.sensor(9).ActionCount, kMaxActions);
}

// ---- Input event list page ---------------------------------------------------

TEST(EventNumbering, DecodesTheOfferedEventAndRefusesSharedNumbers)
{
    const EventGeometry two{2, 1, 8, true, true, {0, 1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(EncodeInputEvent(two, {1, 2, 5}), 53);
    EXPECT_EQ(EncodeInputEvent(two, {0, 1, 0}), 8);
    InputEvent e;
    ASSERT_TRUE(DecodeInputEvent(two, 53, e));
    EXPECT_EQ(e, (InputEvent{1, 2, 5}));
    EXPECT_FALSE(DecodeInputEvent(two, 3, e)) << "device 0 is not offered";
    EXPECT_EQ(CheckEventGeometry(two), "");

    // Inputs numbered from 1: input 8 of device 1 is sensor 16, which a split
    // by division would show as input 0 of device 2.
    const EventGeometry fromOne{4, 1, 8, true, true, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_TRUE(DecodeInputEvent(fromOne, 16, e));
    EXPECT_EQ(e, (InputEvent{0, 1, 8}));
    EXPECT_EQ(CheckEventGeometry(fromOne), "");

    struct Refused {
        const char* name;
        EventGeometry g;
    } refused[] = {
        {"shared", {2, 0, 8, true, false, {0, 1, 2, 3, 4, 5, 6, 7, 8}}}, // input 8 of device 0 is input 0 of device 1
        {"beyond 1023", {4, 0, 256, true, true, {}}},
        {"no inputs", {1, 0, 0, true, true, {}}},
        {"negative input", {1, 0, 8, true, false, {-1, 0}}},
    };
    for (int p = 0; p < 256; ++p)
        refused[1].g.inputNumbers.push_back(p);
    for (const Refused& r : refused)
        EXPECT_NE(CheckEventGeometry(r.g), "") << r.name;
}

class EventPage : public ::testing::Test {
protected:
    QStringList row(int i) const
    {
        const QTreeWidgetItem* it = page->lvwCargaEventos()->topLevelItem(i);
        return {it->text(0), it->text(1), it->text(2), it->data(0, Qt::UserRole).toString()};
    }
    int rows() const { return page->lvwCargaEventos()->topLevelItemCount(); }
    void choose(const QString& edge, const QString& device, const QString& input)
    {
        page->cmbEdge()->setCurrentIndex(page->cmbEdge()->findData(edge));
        page->cmbDevice()->setCurrentIndex(page->cmbDevice()->findData(device));
        page->cmbPort()->setCurrentIndex(page->cmbPort()->findData(input));
    }
    Program program;
    mrv::desktoptest::ScriptedBoxes& boxes = program.home.boxes;
    std::unique_ptr<FrmEvents> page;
};

TEST_F(EventPage, ListsSensorsWithActionsAndAddsChosenEvents)
{
    AlarmAppModel& model = mdl_main::Model();
    // Net-ZEMB 4730K: devices 1 to 4, inputs 1 to 8, W = 64.
    model.AddAction(16, 10, "a", "SCRIPT=x\0"s, {});
    model.AddAction(64 + 33, 10, "b", "SCRIPT=x\0"s, {});
    model.AddAction(1000, 10, "c", "SCRIPT=x\0"s, {});
    model.AddAction(20, 10, "d", "SCRIPT=x\0"s, {});
    model.RemoveAction(20, 0); // all removed: still listed by its count
    model.setSaved();
    page = std::make_unique<FrmEvents>(model);
    page->resize(500, 300);
    page->show();
    EXPECT_EQ(page->cmbEdge()->count(), 2);
    const QTreeWidgetItem* heading = page->lvwCargaEventos()->headerItem();
    EXPECT_EQ((QStringList{heading->text(0), heading->text(1), heading->text(2)}),
              (QStringList{"Event", "Device", "Port"}));
    EXPECT_EQ(page->cmbDevice()->itemText(0), "Device 1");
    EXPECT_EQ(page->cmbPort()->itemText(0), "Port 1");
    EXPECT_EQ(page->cmbPort()->count(), 8);
    EXPECT_EQ(page->cmbEdge()->currentIndex(), -1) << "nothing chosen at first";
    EXPECT_TRUE(page->GeometryError().isEmpty());

    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(row(0), (QStringList{"1 -> 0", Text(100) + " 1", Text(106) + " 8", "S16"}));
    EXPECT_EQ(row(1), (QStringList{"1 -> 0", Text(100) + " 2", Text(106) + " 4", "S20"}));
    EXPECT_EQ(row(2), (QStringList{"0 -> 1", Text(100) + " 4", Text(106) + " 1", "S97"}));
    EXPECT_EQ(row(3), (QStringList{Text(119) + " 1000", "", "", "S1000"})) << "a number this unit does not make";

    page->imgBajar_Click(); // nothing chosen
    EXPECT_EQ(rows(), 4);
    choose("E1", "D2", "P5");
    page->imgBajar_Click();
    page->imgBajar_Click();
    ASSERT_EQ(rows(), 5) << "the same event once";
    EXPECT_EQ(row(4), (QStringList{"0 -> 1", "Device 2", "Port 5", "S85"}));
    choose("E0", "D1", "P8");
    page->imgBajar_Click();
    EXPECT_EQ(rows(), 5) << "sensor 16 is listed";
    EXPECT_EQ(model.sensor(85).ActionCount, 0) << "adding an event stores nothing";
    EXPECT_TRUE(model.ConfigSaved());

    // Keys do not change the device and input choices.
    page->cmbDevice()->setFocus();
    QTest::keyClick(page->cmbDevice(), Qt::Key_Down);
    EXPECT_EQ(page->cmbDevice()->currentData(), "D1");

    const QImage image = page->grab().toImage();
    EXPECT_TRUE(mrv::desktoptest::grabContent(image, page->lvwCargaEventos()->geometry()).drawn);
}

TEST_F(EventPage, DeletingAnEventWithActionsAsksAndOpensTheSensorEditor)
{
    AlarmAppModel& model = mdl_main::Model();
    model.AddAction(16, 10, "a", "SCRIPT=x\0"s, {});
    model.AddAction(17, 10, "b", "SCRIPT=x\0"s, {});
    model.setSaved();
    page = std::make_unique<FrmEvents>(model);
    page->lvwCargaEventos_DblClick(); // nothing selected
    page->imgDel_Click();
    EXPECT_TRUE(boxes.questions.isEmpty());

    int opened = -1;
    EditorFactory::setRunner([&](QDialog& d) {
        if (auto* s = qobject_cast<FrmSens*>(&d))
            opened = s->ClaveSens;
    });
    page->lvwCargaEventos()->setCurrentItem(page->lvwCargaEventos()->topLevelItem(1));
    page->lvwCargaEventos_DblClick();
    EXPECT_EQ(opened, 17);

    page->lvwCargaEventos()->topLevelItem(0)->setSelected(true);
    boxes.answer = QMessageBox::No;
    page->imgDel_Click();
    EXPECT_EQ(boxes.questions.size(), 1);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(model.sensor(16).ActionCount, 1);
    boxes.answer = QMessageBox::Yes;
    page->imgDel_Click();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(model.sensor(16).ActionCount, 0);
    EXPECT_EQ(model.sensor(17).ActionCount, 1);
    EXPECT_FALSE(model.ConfigSaved());

    // An added event without actions goes without a question.
    choose("E0", "D3", "P1");
    page->imgBajar_Click();
    ASSERT_EQ(rows(), 2);
    page->lvwCargaEventos()->clearSelection();
    page->lvwCargaEventos()->topLevelItem(1)->setSelected(true);
    page->imgDel_Click();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(boxes.questions.size(), 2);
}

TEST_F(EventPage, VirtualModuleOffersItsInputRows)
{
    QSqlQuery q(mdl_main::Db().ADODBConnection()->database());
    for (const char* sql : {"insert into vzembin (id,name,camid,devid,intype,innum) values (3,'Door',-1,-1,1,0)",
                            "insert into vzembin (id,name,camid,devid,intype,innum) values (7,NULL,-1,-1,1,0)",
                            "insert into vzembin (id,name,camid,devid,intype,innum) values (-2,'Other',-1,4,0,1)"})
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
    mdl_main::Device().Brand = QStringLiteral("MORVANE");
    mdl_main::Device().Model = QStringLiteral("Morvane Virtual ZEMB");
    AlarmAppModel& model = mdl_main::Model();
    model.AddAction(256 + 3, 10, "a", "SCRIPT=x\0"s, {});
    model.AddAction(256 + 5, 10, "b", "SCRIPT=x\0"s, {}); // input 5 is no row any more
    model.AddAction(768 + 7, 10, "c", "SCRIPT=x\0"s, {});
    page = std::make_unique<FrmEvents>(model);
    ASSERT_EQ(page->cmbPort()->count(), 2) << "rows the module numbers";
    EXPECT_EQ(page->cmbPort()->itemText(0), "Door");
    EXPECT_EQ(page->cmbPort()->itemText(1), "");
    EXPECT_EQ(page->cmbDevice()->itemText(0), "Device 1");
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(row(0), (QStringList{"1 -> 0", Text(100) + " 1", "Door", "S259"}));
    EXPECT_EQ(row(1), (QStringList{Text(119) + " 261", "", "", "S261"})) << "still reachable";
    EXPECT_EQ(row(2), (QStringList{"0 -> 1", Text(100) + " 1", "", "S775"}));
    choose("E1", "D1", "P3");
    page->imgBajar_Click();
    EXPECT_EQ(row(3).last(), "S771");
}

// Each selector shows its choices whole: in its list, whose rows are drawn
// wider than the selector measures its texts, and once chosen.
TEST_F(EventPage, TheSelectorsShowTheirChoicesWhole)
{
    QSqlQuery q(mdl_main::Db().ADODBConnection()->database());
    for (const char* sql : {"insert into vzembin (id,name,camid,devid,intype,innum) values (0,'Door contact',-1,-1,1,0)",
                            "insert into vzembin (id,name,camid,devid,intype,innum) values (1,'Gate button',-1,-1,1,0)"})
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
    mdl_main::Device().Brand = QStringLiteral("MORVANE");
    mdl_main::Device().Model = QStringLiteral("Morvane Virtual ZEMB");
    page = std::make_unique<FrmEvents>(mdl_main::Model());
    page->resize(578, 300);
    page->show();
    for (QComboBox* c : {page->cmbEdge(), page->cmbDevice(), page->cmbPort()}) {
        SCOPED_TRACE(c->objectName().toStdString());
        ASSERT_GT(c->count(), 0);
        c->showPopup();
        QAbstractItemView* list = c->view();
        ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return list->isVisible(); }));
        for (int i = 0; i < c->count(); ++i) {
            const QModelIndex item = list->model()->index(i, 0);
            EXPECT_GE(list->visualRect(item).width(), list->sizeHintForIndex(item).width())
                << c->itemText(i).toStdString() << " is cut in the list";
        }
        c->hidePopup();
        for (int i = 0; i < c->count(); ++i) {
            c->setCurrentIndex(i);
            QStyleOptionComboBox option;
            option.initFrom(c);
            option.currentText = c->currentText();
            option.currentIcon = c->itemIcon(i);
            option.iconSize = c->iconSize();
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
            EXPECT_GE(field.width(), c->fontMetrics().horizontalAdvance(c->currentText()) + c->iconSize().width())
                << c->currentText().toStdString() << " is cut once chosen";
        }
    }
}

} // namespace
