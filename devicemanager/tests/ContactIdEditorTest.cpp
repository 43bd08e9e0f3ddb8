// The Contact-ID editor: its checks in their order, what it stores and how
// a stored action opens.
#include "EditorTestSupport.h"

#include "kestraniui/frmContactId.h"

#include "kestrani/DeviceTransfer.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;

using ContactIdEditor = EditorTest;

TEST_F(ContactIdEditor, StartingValuesStoreAnAlarm)
{
    // Nothing is typed before storing, so the text below is made of the values the editor starts
    // with.
    auto editor = openEditor<frmContactId>(model, 9, -1, 9);
    ASSERT_TRUE(store(*editor));
    const ActionRecord& r = action(9, 0);
    EXPECT_EQ(r.Kind, 9);
    EXPECT_EQ(r.Description, "Contact ID");
    EXPECT_EQ(shown(r.Params), "EVENTTYPE=1$CIDCODE=130$GID=G01$ZID=Z001$");
    EXPECT_TRUE(r.timeTable.empty());
    EXPECT_FALSE(model.ConfigSaved());
}

TEST_F(ContactIdEditor, ChecksInTheirOrder)
{
    const QString noCode = QStringLiteral("Choose the Contact ID code.");
    const QString zone = QStringLiteral("Wrong zone code: type \"Z\" and three digits.");
    const QString group = QStringLiteral("Wrong group code: type \"G\" and two digits.");
    // The first row is wrong in all three boxes and reports the code alone; the second and third
    // report the zone, the third although its group is wrong as well. So the order is code, zone,
    // group, and the first failure ends the checks. The leading letter may be small, and what
    // passes is stored as typed: z001 stays z001.
    struct Case {
        const char* code;
        const char* zone;
        const char* group;
        bool stored;
        QString message;
    } cases[] = {
        {"", "Z01", "X", false, noCode},     {"130", "Z01", "G01", false, zone}, {"130", "Z01", "Gxx", false, zone},
        {"130", "A001", "G01", false, zone}, {"130", "Zabc", "G01", false, zone},
        {"130", "Z001", "GAB", false, group}, {"130", "Z001", "G1", false, group},
        {"130", "Z001", "H01", false, group}, {"130", "z001", "g-1", true, QString()},
        // Words a number reader would take are not numbers of a code.
        {"130", "Zinf", "G01", false, zone}, {"130", "Znan", "G01", false, zone},
        {"130", "Z001", "Gnan", false, group}, {"130", "Z1e2", "G01", true, QString()},
        // What the device file cannot carry.
        {"1;2", "Z001", "G01", false, Text(905)},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        // Messages of the round before would otherwise be counted in this one, both where none is
        // expected and where one is.
        boxes.messages.clear();
        auto editor = openEditor<frmContactId>(m, 1, -1, 9);
        editor->txtCIDCode()->setText(c.code);
        editor->txtZoneCId()->setText(c.zone);
        editor->txtGrCId()->setText(c.group);
        const bool stored = store(*editor);
        if (c.stored) {
            EXPECT_TRUE(stored) << c.zone;
            EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join("|").toStdString();
            // The expected text is put together from the typed values, which shows that no case or
            // digit is altered on the way.
            EXPECT_EQ(shown(m.sensor(1).Actions.at(0).Params),
                      std::string("EVENTTYPE=1$CIDCODE=") + c.code + "$GID=" + c.group + "$ZID=" + c.zone + "$");
            continue;
        }
        EXPECT_FALSE(stored) << c.code << c.zone << c.group;
        EXPECT_EQ(m.sensor(1).ActionCount, 0);
        EXPECT_EQ(boxes.messages, QStringList{c.message});
        EXPECT_EQ(editor->txtZoneCId()->text(), c.zone) << "what was typed stays";
    }
}

TEST_F(ContactIdEditor, StoredActionOpensAndIsKeptAsItWas)
{
    // EVENTTYPE 1 opens as an alarm; 3, an unknown 7 and a missing field open as a restore.
    // Storing writes the option back as 1 or 3, so a 7 turns into 3 while the codes stay as they
    // were.
    struct Case {
        const char* params;
        bool alarm;
    } cases[] = {
        {"EVENTTYPE=1$CIDCODE=401$GID=G02$ZID=Z010$", true},
        {"EVENTTYPE=3$CIDCODE=401$GID=G02$ZID=Z010$", false},
        {"EVENTTYPE=7$CIDCODE=401$GID=G02$ZID=Z010$", false},
        {"CIDCODE=401$GID=G02$ZID=Z010$", false},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        // The editor shows no intervals of its own, so the table has to be carried over from the
        // stored action when that is replaced.
        const TimeTable table{{3, {{{9, 0, 0}, {10, 0, 0}}}}};
        // Blanks around a description are kept; only one made wholly of blanks becomes empty, as
        // the next test shows.
        m.AddAction(6, 9, " Gate ", nuls(c.params), table);
        m.setSaved();
        auto editor = openEditor<frmContactId>(m, 6, 0, 9);
        EXPECT_EQ(editor->optAlarm()->isChecked(), c.alarm) << c.params;
        EXPECT_EQ(editor->optRestore()->isChecked(), !c.alarm);
        EXPECT_EQ(editor->txtCIDCode()->text(), "401");
        EXPECT_EQ(editor->txtGrCId()->text(), "G02");
        EXPECT_EQ(editor->txtZoneCId()->text(), "Z010");
        EXPECT_EQ(editor->TxtDesc()->text(), " Gate ");
        ASSERT_TRUE(store(*editor));
        const ActionRecord& r = m.sensor(6).Actions.at(0);
        EXPECT_EQ(shown(r.Params), std::string("EVENTTYPE=") + (c.alarm ? "1" : "3") + "$CIDCODE=401$GID=G02$ZID=Z010$");
        EXPECT_EQ(r.Description, " Gate ");
        EXPECT_EQ(r.timeTable, table);
    }
}

TEST_F(ContactIdEditor, BlankDescriptionIsEmptyAndBoxesHaveTheirLimits)
{
    auto editor = openEditor<frmContactId>(model, 0, -1, 9);
    editor->TxtDesc()->setText("   ");
    editor->optRestore()->setChecked(true);
    // The group and zone limits fit their codes exactly: G with two digits is 3 characters, Z with
    // three digits is 4.
    EXPECT_EQ(editor->txtCIDCode()->maxLength(), 4);
    EXPECT_EQ(editor->txtGrCId()->maxLength(), 3);
    EXPECT_EQ(editor->txtZoneCId()->maxLength(), 4);
    ASSERT_TRUE(store(*editor));
    EXPECT_EQ(action(0, 0).Description, "");
    EXPECT_EQ(shown(action(0, 0).Params), "EVENTTYPE=3$CIDCODE=130$GID=G01$ZID=Z001$");
}

TEST_F(ContactIdEditor, AWrongZoneIsOfferedToBeTypedOver)
{
    auto editor = openEditor<frmContactId>(model, 0, -1, 9);
    // Without a shown and active window no box would get the focus the test waits for.
    editor->show();
    QApplication::setActiveWindow(editor.get());
    // One digit short, so the zone check refuses it. The box must then have its whole text
    // selected: with a limit of 4 characters and "Z01" left in place, just one more key would fit
    // and Z002 could not be typed.
    editor->txtZoneCId()->setText("Z01");
    EXPECT_FALSE(store(*editor));
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return editor->txtZoneCId()->hasFocus(); }));
    EXPECT_EQ(editor->txtZoneCId()->selectedText(), "Z01");
    QTest::keyClicks(editor->txtZoneCId(), "Z002");
    EXPECT_EQ(editor->txtZoneCId()->text(), "Z002");
}

} // namespace
