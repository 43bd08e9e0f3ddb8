// The call and SMS editor: direct or relayed through a PC, its key rules,
// the virtual module that always relays, and how a stored action opens.
#include "EditorTestSupport.h"

#include "kestraniui/Frmcall.h"

#include "kestrani/DeviceTransfer.h"

#include "camera/C_DBIODevice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;

using CallEditor = EditorTest;

// Takes each row through a full round: fill a new action, store it, open it again and store it
// once more. The second storing would reveal a field that is read back differently from how it was
// written.
TEST_F(CallEditor, BoxesGiveTheParameterTextAndShowAgain)
{
    // In the expected texts $ marks the end of a field. Blanks are taken out of the number and the
    // port when storing ("5 58" becomes 558) and trimmed from the address. An empty number or
    // relay address does not stop the storing.
    struct Case {
        bool call;
        const char* number;
        const char* sms;
        bool relay;
        const char* ip;
        const char* port;
        std::string params;
        bool smsShown; // the SMS option when opened again
    } cases[] = {
        {false, "600 123 456", "Door open", false, "", "558", "TLFNO=600123456$SMS=Door open$", true},
        // A call empties the text typed before.
        {true, "600123456", "typed before", false, "", "558", "TLFNO=600123456$SMS=$", true},
        {false, "112", "Fire", true, " 10.0.0.5 ", "558", "TLFNO=112$SMS=Fire$REMOTE=1$REMOTEIP=10.0.0.5$REMOTEPORT=558$",
         true},
        {true, "", "", true, "", "5 58", "TLFNO=$SMS=$REMOTE=1$REMOTEIP=$REMOTEPORT=558$", true},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        // Position -1 opens the editor for a new action; the last argument is the kind, stored as
        // 2.
        auto editor = openEditor<Frmcall>(m, 4, -1, 2);
        editor->setPC(false);
        EXPECT_EQ(editor->TxtDesc()->text(), Text(225));
        EXPECT_TRUE(editor->Option2()->isChecked());
        EXPECT_FALSE(editor->txt_ip()->isEnabled());
        editor->TxtTlfno()->setText(c.number);
        // The text goes in before the call option is clicked, so that the option has something to
        // empty.
        editor->TxtMsg()->setPlainText(c.sms);
        if (c.call)
            editor->Option1()->click();
        EXPECT_EQ(editor->TxtMsg()->isEnabled(), !c.call);
        if (c.relay)
            editor->chkpc()->click();
        EXPECT_EQ(editor->txt_ip()->isEnabled(), c.relay);
        // Address and port are filled in without the relay too; the first two rows show that they
        // then stay out of the stored text.
        editor->txt_ip()->setText(c.ip);
        editor->txt_port()->setText(c.port);
        ASSERT_TRUE(store(*editor));
        const ActionRecord& r = m.sensor(4).Actions.at(0);
        EXPECT_EQ(r.Kind, 2);
        EXPECT_EQ(shown(r.Params), c.params);

        // The parameter text has no field for the choice between call and SMS: a call is stored as
        // an empty SMS. That is why a stored call also opens with the SMS option, and still stores
        // the same text.
        auto again = openEditor<Frmcall>(m, 4, 0, 2);
        EXPECT_EQ(again->Option2()->isChecked(), c.smsShown);
        EXPECT_EQ(again->TxtMsg()->toPlainText(), c.call ? "" : c.sms) << "a stored call opens with no text";
        EXPECT_EQ(again->chkpc()->isChecked(), c.relay);
        ASSERT_TRUE(store(*again));
        EXPECT_EQ(shown(m.sensor(4).Actions.at(0).Params), c.params) << "stored again unchanged";
    }
}

TEST_F(CallEditor, StoredPortThatIsNoNumberShowsAndStoresTheDefault)
{
    // "inf" and "nan" read as numbers to a number reader, but are no port.
    for (const char* port : {"abc", "inf", "nan"}) {
        SCOPED_TRACE(port);
        // Emptying the sensors makes the action added next the one at position 0, which the lines
        // below open and read.
        model.ClearSensors();
        model.AddAction(1, 2, "Call", nuls(std::string("TLFNO=5$SMS=$REMOTE=1$REMOTEIP=pc1$REMOTEPORT=") + port + "$"), {});
        auto editor = openEditor<Frmcall>(model, 1, 0, 2);
        EXPECT_EQ(editor->txt_port()->text(), "558");
        EXPECT_EQ(editor->txt_ip()->text(), "pc1");
        ASSERT_TRUE(store(*editor));
        EXPECT_EQ(shown(action(1, 0).Params), "TLFNO=5$SMS=$REMOTE=1$REMOTEIP=pc1$REMOTEPORT=558$");
    }
}

TEST_F(CallEditor, VirtualModuleAndPCAlwaysRelay)
{
    for (bool virtualModule : {true, false}) {
        // The model name sits in shared device data, so each round sets its own before opening the
        // editor. One round relays because of the virtual module with PC off, the other because of
        // PC with an ordinary module.
        mdl_main::Device().Model = virtualModule ? QStringLiteral("Morvane Virtual ZEMB") : QStringLiteral("Net-ZEMB");
        AlarmAppModel m;
        auto editor = openEditor<Frmcall>(m, 0, -1, 2);
        editor->setPC(!virtualModule);
        EXPECT_TRUE(editor->chkpc()->isChecked());
        EXPECT_FALSE(editor->chkpc()->isEnabled()) << "locked";
        EXPECT_TRUE(editor->txt_ip()->isEnabled());
        editor->show();
        if (!virtualModule) {
            // A box can hold the focus only in the active window, and the focus may arrive through
            // the event loop, hence the wait.
            QApplication::setActiveWindow(editor.get());
            EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return editor->txt_ip()->hasFocus(); }))
                << "PC puts the focus in the relay address";
        }
        editor->TxtTlfno()->setText("9");
        editor->txt_ip()->setText("10.1.1.1");
        ASSERT_TRUE(store(*editor));
        EXPECT_EQ(shown(m.sensor(0).Actions.at(0).Params), "TLFNO=9$SMS=$REMOTE=1$REMOTEIP=10.1.1.1$REMOTEPORT=558$");
        if (virtualModule) {
            // setPC is not called here, so the lock comes from the model name alone.
            auto again = openEditor<Frmcall>(m, 0, 0, 2);
            EXPECT_FALSE(again->chkpc()->isEnabled()) << "a stored action of the virtual module stays relayed";
        }
    }
}

TEST_F(CallEditor, KeysTheBoxesTake)
{
    auto editor = openEditor<Frmcall>(model, 0, -1, 2);
    editor->chkpc()->click();
    // Plus sign, blank, letter and hyphen are dropped while typing, which leaves 34600.
    QTest::keyClicks(editor->TxtTlfno(), "+34 6a0-0");
    EXPECT_EQ(editor->TxtTlfno()->text(), "34600");
    QTest::keyClick(editor->TxtTlfno(), Qt::Key_Backspace);
    EXPECT_EQ(editor->TxtTlfno()->text(), "3460");
    editor->txt_port()->clear();
    // Unlike the number box, the port box takes a blank; it goes when the action is stored.
    QTest::keyClicks(editor->txt_port(), "5 x5;8");
    EXPECT_EQ(editor->txt_port()->text(), "5 58");
    // Tab is no typed character: it moves on.
    editor->show();
    QApplication::setActiveWindow(editor.get());
    editor->TxtTlfno()->setFocus();
    QTest::keyClick(editor->TxtTlfno(), Qt::Key_Tab);
    EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return editor->TxtMsg()->hasFocus(); }));
    EXPECT_EQ(editor->TxtTlfno()->text(), "3460");
    // A plain text box has no maximum length of its own, so the editor has to cut the text; the
    // line boxes below use maxLength.
    editor->TxtMsg()->setPlainText(QString(Frmcall::kSmsLimit + 1, 'x'));
    EXPECT_EQ(editor->TxtMsg()->toPlainText().size(), Frmcall::kSmsLimit);
    EXPECT_EQ(editor->TxtTlfno()->maxLength(), Frmcall::kNumberLimit);
    EXPECT_EQ(editor->txt_port()->maxLength(), Frmcall::kPortLimit);
}

TEST_F(CallEditor, TextTheDeviceFileCannotCarryIsRefused)
{
    for (const char* sms : {"line 1\nline 2", "50% off; now", "pay $5"}) {
        AlarmAppModel m;
        // Emptied per round, so that the comparison below also proves there was exactly one
        // message.
        boxes.messages.clear();
        auto editor = openEditor<Frmcall>(m, 3, -1, 2);
        editor->TxtTlfno()->setText("600");
        editor->TxtMsg()->setPlainText(sms);
        EXPECT_FALSE(store(*editor)) << sms;
        EXPECT_EQ(m.sensor(3).ActionCount, 0);
        EXPECT_EQ(boxes.messages, QStringList{Text(905)});
        EXPECT_EQ(editor->TxtMsg()->toPlainText(), sms) << "the text stays to be mended";
    }
    AlarmAppModel m;
    auto editor = openEditor<Frmcall>(m, 3, -1, 2);
    // A description of nothing but blanks is stored as empty.
    editor->TxtDesc()->setText("  ");
    ASSERT_TRUE(store(*editor));
    EXPECT_EQ(m.sensor(3).Actions.at(0).Description, "");
}

} // namespace
