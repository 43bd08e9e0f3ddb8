// The e-mail editor: what its boxes store, how a stored action shows again,
// and the values the device file could not carry.
#include "EditorTestSupport.h"

#include "kestraniui/frmMail.h"

#include "kestrani/DeviceTransfer.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;

using MailEditor = EditorTest;

TEST_F(MailEditor, BoxesGiveTheParameterTextAndShowAgain)
{
    struct Case {
        const char* to;
        const char* cc;
        const char* subject;
        const char* msg;
        const char* desc;
        std::string params;
        std::string description;
        const char* toShown; // the recipients when opened again
    } cases[] = {
        {"a@x.org;b@y.org", "c@z.org", "Door open", "line 1\nline 2\nline 3", "E-mail",
         "TO=a@x.org b@y.org$CC=c@z.org$SUBJECT=Door open$MSG=line 1<mrvcr>line 2<mrvcr>line 3$", "E-mail",
         "a@x.org;b@y.org"},
        // A blank after the ";" is a second blank, shown as ";;".
        {"a@x.org; b@y.org", "", "", "", "Mail", "TO=a@x.org  b@y.org$CC=$SUBJECT=$MSG=$", "Mail", "a@x.org;;b@y.org"},
        {"", "", "", "", "   ", "TO=$CC=$SUBJECT=$MSG=$", "", ""},
        {"", "", "", "", " keep ", "TO=$CC=$SUBJECT=$MSG=$", " keep ", ""},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        auto editor = openEditor<frmMail>(m, 5, -1, 7);
        EXPECT_EQ(editor->TxtDesc()->text(), "E-mail") << "the default description";
        editor->txtTo()->setText(c.to);
        editor->txtCC()->setText(c.cc);
        editor->txtSubject()->setText(c.subject);
        editor->txtMsg()->setPlainText(c.msg);
        editor->TxtDesc()->setText(c.desc);
        ASSERT_TRUE(store(*editor)) << c.to;
        ASSERT_EQ(m.sensor(5).ActionCount, 1);
        const ActionRecord& r = m.sensor(5).Actions[0];
        EXPECT_EQ(r.Kind, 7);
        EXPECT_EQ(shown(r.Params), c.params);
        EXPECT_EQ(r.Description, c.description);

        auto again = openEditor<frmMail>(m, 5, 0, 7);
        EXPECT_EQ(again->txtTo()->text(), c.toShown);
        EXPECT_EQ(again->txtCC()->text(), c.cc);
        EXPECT_EQ(again->txtSubject()->text(), c.subject);
        EXPECT_EQ(again->txtMsg()->toPlainText(), c.msg);
        EXPECT_EQ(again->TxtDesc()->text().toStdString(), c.description);
        ASSERT_TRUE(store(*again));
        EXPECT_EQ(shown(m.sensor(5).Actions[0].Params), c.params) << "stored again unchanged";
        EXPECT_EQ(m.sensor(5).ActionCount, 1);
    }
}

TEST_F(MailEditor, StoredMarkerInCapitalsAndMissingKeysOpen)
{
    model.AddAction(2, 7, "Old", nuls("TO=ops@x.org$MSG=Fire<MRVCR>at gate$"), {});
    auto editor = openEditor<frmMail>(model, 2, 0, 7);
    EXPECT_EQ(editor->txtMsg()->toPlainText(), "Fire\nat gate");
    EXPECT_EQ(editor->txtCC()->text(), "");
    EXPECT_EQ(editor->txtSubject()->text(), "");
}

TEST_F(MailEditor, ValuesTheDeviceFileCannotCarryAreRefused)
{
    struct Case {
        const char* box;
        const char* value;
    } cases[] = {
        {"txtSubject", "Fire; north"}, {"txtTo", "ops$@x.org"}, {"txtCC", "a$b"},
        {"txtMsg", "costs $5"},       {"txtMsg", "a;b"},         {"TxtDesc", "Mail;x"},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        boxes.messages.clear();
        auto editor = openEditor<frmMail>(m, 1, -1, 7);
        if (auto* line = editor->findChild<QLineEdit*>(c.box))
            line->setText(c.value);
        else
            editor->txtMsg()->setPlainText(c.value);
        EXPECT_FALSE(store(*editor)) << c.box;
        EXPECT_EQ(m.sensor(1).ActionCount, 0) << "nothing stored";
        EXPECT_TRUE(m.ConfigSaved());
        EXPECT_EQ(boxes.messages, QStringList{Text(905)}) << c.box;
    }
}

TEST_F(MailEditor, EditingAStoredActionKeepsItsTimeTable)
{
    const TimeTable table{{1, {{{8, 0, 0}, {12, 0, 0}}}}};
    model.AddAction(4, 7, "E-mail", nuls("TO=a$CC=$SUBJECT=$MSG=$"), table);
    model.setSaved();
    auto editor = openEditor<frmMail>(model, 4, 0, 7);
    editor->txtSubject()->setText("Alarm");
    ASSERT_TRUE(store(*editor));
    EXPECT_EQ(action(4, 0).timeTable, table);
    EXPECT_EQ(shown(action(4, 0).Params), "TO=a$CC=$SUBJECT=Alarm$MSG=$");
}

TEST_F(MailEditor, MessageIsCutAtItsLimit)
{
    auto editor = openEditor<frmMail>(model, 0, -1, 7);
    editor->txtMsg()->setPlainText(QString(frmMail::kMessageLimit + 10, 'x'));
    EXPECT_EQ(editor->txtMsg()->toPlainText().size(), frmMail::kMessageLimit);
}

TEST_F(MailEditor, TabGoesThroughTheBoxesBeforeTheButtons)
{
    model.AddAction(0, 7, "E-mail", nuls("TO=a$CC=$SUBJECT=$MSG=$"), {});
    auto editor = openEditor<frmMail>(model, 0, 0, 7);
    QStringList chain;
    QWidget* w = editor->TxtDesc();
    do {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != editor->TxtDesc());
    EXPECT_EQ(chain, (QStringList{"TxtDesc", "txtTo", "txtCC", "txtSubject", "txtMsg", "BTL1", "CmdAdd", "CmdCancel"}));
}

} // namespace
