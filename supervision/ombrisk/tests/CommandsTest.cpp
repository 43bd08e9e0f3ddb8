// The call and SMS commands: what a command row stores, how new commands
// are numbered, what the boxes accept, and a save that fails.
#include "ConsoleFixture.h"

#include "ombrisk/Frmcall.h"

#include "mrv/platform/NamedEvent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace mrv::ombrisk;
using test::ConsoleHome;

namespace {

// The tests drive the real command window over a private database. SetUp stores two commands,
// starts the console and opens the window through its menu command, so the list is filled from
// rows that are already there. A test then fills the boxes, calls Add, Delete or Save, and
// compares the supsms table, the message boxes and the new-configuration event with what it
// expects. Edits stay in the window until Save.
class OmbriskCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<ConsoleHome>();
        // The ids leave a gap at 4. Once command 5 is deleted, this shows whether the next number
        // comes from the last remaining row.
        home->exec(mrv::brennix::Sql("insert into supsms (id,nm,cmd,tlfno,processid,mode,smsmsg) values "
                                     "(3,'first',1,'600100200',0,0,'disk'),(5,'second',2,'600100201',2,2,NULL)"));
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
        newConf = mrv::platform::NamedEvent::open(mdl_main::kNewConfEvent);
        ASSERT_TRUE(newConf);
        // Cleared after the start, so that a later isSet() speaks of the test's own Save and not
        // of the start.
        newConf->reset();
        mdl_main::MainWindow()->MenuCommand(QStringLiteral("ConfigSMS"));
        w = qobject_cast<Frmcall*>(mdl_main::MainWindow()->m_FrmCall.data());
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        // The event handle goes before its name is unlinked, and the name goes so that the next
        // test does not find this test's event. The window w is not deleted here, because
        // destroying the home deletes the top-level windows.
        newConf.reset();
        home.reset();
        mrv::platform::NamedEvent::unlink(mdl_main::kNewConfEvent);
    }
    void fill(const QString& name, bool sms, const char* phone, int monitor, bool onError, bool onRecovery)
    {
        w->TxtDesc->setText(name);
        (sms ? w->Option2 : w->Option1)->setChecked(true);
        w->TxtTlfno->setText(QString::fromLatin1(phone));
        // The two boxes are set before the monitor. Choosing monitor 5 clears and disables the
        // recovery box, and a later setChecked(true) would tick it again, as Qt lets code check a
        // disabled box.
        w->chkProcErr->setChecked(onError);
        w->chkProcRec->setChecked(onRecovery);
        // The combo has one entry ahead of the monitors: monitor 4 is index 5, and -1 gives index
        // 0, which stands for no monitor chosen.
        w->cmbproc->setCurrentIndex(monitor + 1);
        w->TxtMsg->setPlainText(QStringLiteral("text of %1").arg(name));
    }
    std::unique_ptr<ConsoleHome> home;
    std::unique_ptr<mrv::platform::NamedEvent> newConf;
    Frmcall* w = nullptr;
};

TEST_F(OmbriskCommands, SavedCommands)
{
    ASSERT_EQ(w->Lvw->topLevelItemCount(), 2);
    // The last saved command goes; a new one follows the remaining last.
    w->Lvw->setCurrentItem(w->Lvw->topLevelItem(1));
    // Deleting command 5 leaves 3 as the last id, so the three commands added below get 4, 5 and
    // 6.
    w->Delete();
    // The apostrophe would end a quoted SQL string early if the name were pasted into the
    // statement.
    fill(QStringLiteral("O'Brien"), false, "600100202", 4, true, true);
    w->Add();
    fill(QStringLiteral("sms"), true, "600100203", 1, false, true);
    w->Add();
    // The services monitor has no recovery to report.
    fill(QStringLiteral("svc"), true, "600100204", 5, true, true);
    EXPECT_FALSE(w->chkProcRec->isChecked());
    EXPECT_FALSE(w->chkProcRec->isEnabled());
    w->Add();
    // With both boxes empty the save still has to store an address: the row ends in "#558" and has
    // something in front of it.
    w->txtMelloryip->clear();
    w->txtMelloryport->clear();
    ASSERT_TRUE(w->Save());
    EXPECT_TRUE(newConf->isSet());
    // The sixth cell is the mode: 0 for errors alone, 1 for recoveries alone, 2 for both. "svc"
    // asked for both but gets 0, as monitor 5 drops recovery. The call, stored as cmd 2, has NULL
    // for its text although fill() wrote one.
    EXPECT_EQ(home->rows("select id,nm,cmd,tlfno,processid,mode,smsmsg from supsms order by id"),
              (QStringList{"3|first|1|600100200|0|0|disk", "4|O'Brien|2|600100202|4|2|NULL",
                           "5|sms|1|600100203|1|1|text of sms", "6|svc|1|600100204|5|0|text of svc"}));
    const QStringList address = home->rows("select val from prms where nm='supsms'");
    ASSERT_EQ(address.size(), 1);
    EXPECT_TRUE(address[0].endsWith("#558")) << address[0].toStdString();
    EXPECT_GT(address[0].size(), 4);
}

TEST_F(OmbriskCommands, MissingFieldsAndCancel)
{
    // Each row breaks one rule and keeps the others: blank name, blank phone, no monitor, neither
    // event ticked. Every refusal must show one message and add nothing to the list.
    const struct {
        const char* name;
        const char* phone;
        int monitor;
        bool onError, onRecovery;
    } refused[] = {
        {" ", "600", 0, true, false},
        {"a", " ", 0, true, false},
        {"a", "600", -1, true, false},
        {"a", "600", 0, false, false},
    };
    for (const auto& c : refused) {
        fill(QString::fromLatin1(c.name), true, c.phone, c.monitor, c.onError, c.onRecovery);
        w->Add();
    }
    EXPECT_EQ(w->Lvw->topLevelItemCount(), 2);
    EXPECT_EQ(home->boxes.messages.size(), 4);
    fill(QStringLiteral("later"), true, "600", 0, true, false);
    w->Add();
    // The command "later" was valid and listed, but closing without Save leaves the two stored
    // rows and does not set the event.
    w->close();
    EXPECT_EQ(home->rows("select count(*) from supsms"), QStringList{"2"});
    EXPECT_FALSE(newConf->isSet());
}

TEST_F(OmbriskCommands, WhatTheBoxesAccept)
{
    w->show();
    w->TxtTlfno->clear();
    // The keys are typed because setText would bypass a validator or key handler. The phone keeps
    // digits alone, while the port box below lets a blank through.
    QTest::keyClicks(w->TxtTlfno, QStringLiteral("6a0 1-2"));
    EXPECT_EQ(w->TxtTlfno->text(), QStringLiteral("6012"));
    w->txtMelloryport->clear();
    QTest::keyClicks(w->txtMelloryport, QStringLiteral("5x5 8"));
    EXPECT_EQ(w->txtMelloryport->text(), QStringLiteral("55 8"));
    // A call has no text.
    w->Option1->setChecked(true);
    EXPECT_FALSE(w->TxtMsg->isEnabled());
}

TEST_F(OmbriskCommands, AFailedSaveLeavesTheCommandsAsTheyWere)
{
    fill(QStringLiteral("refused"), true, "600", 0, true, false);
    w->Add();
    // The trigger aborts the insert of this one name, so the save fails inside the database and
    // not on a check in the window. It is created after Add, which has written nothing yet.
    home->exec(mrv::brennix::Sql("create trigger refuse before insert on supsms when new.nm='refused' "
                                 "begin select raise(abort,'refused'); end"));
    EXPECT_FALSE(w->Save());
    ASSERT_EQ(home->boxes.messages.size(), 1);
    EXPECT_TRUE(home->boxes.messages[0].contains("refused"));
    EXPECT_FALSE(newConf->isSet());
    EXPECT_EQ(home->rows("select id from supsms order by id"), (QStringList{"3", "5"}));
}

} // namespace
