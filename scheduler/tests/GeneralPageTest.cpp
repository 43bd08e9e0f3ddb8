// The program's general page on a small installation: retention split and
// merged, the expiry action (a listed location, a stored one no longer
// listed, archiving without a location refused), the validity period (an
// end before the start refused) and the level below archive locations.
#include "SchedulerFixture.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/DateField.h"
#include "mrvscheduler/frmCal.h"
#include "mrvscheduler/frmgen.h"

#include "mrvlang/mdl_ml.h"
#include "mrvplayer/TimePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace mrv::scheduler::test {
namespace {

using mrv::lang::mdl_ml::GetText;

// Retention is stored in hours, with a month counted as 30 days or 720 hours: 771 is 1*720+2*24+3.
// Loading splits off months first, then days, and the rest is hours, so 6000 becomes 8 months
// (5760) and 10 days (240).
TEST(GeneralPage, RetentionSplitAndMerged)
{
    SchedulerHome home;
    auto& db = home.openDb();
    struct Case {
        std::int32_t stored;
        int months, days, hours;
        std::int32_t saved;
    };
    for (const Case& c : {Case{771, 1, 2, 3, 771}, Case{6000, 8, 10, 0, 6000}, Case{24, 0, 1, 0, 24},
                          Case{186024, 258, 11, 0, 186024}, Case{200000, 277, 23, 8, 200000}}) {
        C_Prog prog(db);
        prog.rtm = c.stored;
        frmgen page;
        page.setDbProg(&prog);
        EXPECT_TRUE(page.Chk_prdo->isChecked());
        EXPECT_EQ(page.udMonths->value(), c.months) << c.stored;
        EXPECT_EQ(page.udDays->value(), c.days) << c.stored;
        EXPECT_EQ(page.udHours->value(), c.hours) << c.stored;
        // Nothing was changed on the page, so saving has to give back the stored number of hours.
        // 200000 needs 277 months, more than the 250 typed further down, and must not be cut on
        // the way.
        ASSERT_EQ(page.SaveData(), 0);
        EXPECT_EQ(prog.rtm, c.saved);
    }
    // Typed on the arrows: 1 month, 2 days, 3 hours; the largest values.
    struct Typed {
        int months, days, hours;
        std::int32_t saved;
    };
    // The parts are added up without carrying: 250*720+250*24+24=186024. Loaded again, the same
    // value shows as 258 months and 11 days, as in the table above; likewise 24 hours come back as
    // 1 day.
    for (const Typed& t : {Typed{1, 2, 3, 771}, Typed{0, 0, 24, 24}, Typed{250, 250, 24, 186024}}) {
        C_Prog prog(db);
        frmgen page;
        page.setDbProg(&prog);
        // The box has to be ticked for the typed values to count; without it the save stores 0, as
        // the end of this test shows.
        page.Chk_prdo->setChecked(true);
        page.udMonths->setValue(t.months);
        page.udDays->setValue(t.days);
        page.udHours->setValue(t.hours);
        ASSERT_EQ(page.SaveData(), 0);
        EXPECT_EQ(prog.rtm, t.saved);
    }
    // No retention: 0, and the expiry action stays as it was.
    C_Prog prog(db);
    // The page shows the delete option for this program, yet the save may not write that over the
    // stored 3 while retention is off.
    prog.WhenExpired = 3;
    frmgen page;
    page.setDbProg(&prog);
    EXPECT_FALSE(page.Chk_prdo->isChecked());
    EXPECT_TRUE(page.optWhenExpired0->isChecked());
    ASSERT_EQ(page.SaveData(), 0);
    EXPECT_EQ(prog.rtm, 0);
    EXPECT_EQ(prog.WhenExpired, 3);
}

TEST(GeneralPage, ArchivingNeedsALocationAndKeepsAnUnlistedStoredOne)
{
    SchedulerHome home;
    auto& db = home.openDb();
    // The database's placeholder row -1 is not listed.
    EXPECT_EQ(home.rows("select count(*) from archlocations where id=-1"), QStringList{"1"});
    // Vault B goes in first, so the expected order A, B cannot come from the order of insertion.
    home.exec("insert into archlocations (id,nm,path) values (2,'Vault B','/b')");
    home.exec("insert into archlocations (id,nm,path) values (1,'Vault A','/a')");
    struct Case {
        // -1 stands for deleting; other values are the id of an archive location.
        std::int32_t stored;   // WhenExpired of the program
        QString choose;        // location chosen on the page; "delete": option 0
        std::int16_t result;
        std::int32_t saved;
    };
    // An empty choice leaves the page as loaded, so the unlisted location 9 is saved as 9 again.
    // Picking Vault A replaces it with 1, and the delete option turns 2 into -1. In the last row
    // archiving is chosen with no location selected, and the save is refused.
    for (const Case& c : {Case{-1, "Vault B", 0, 2}, Case{1, "", 0, 1}, Case{9, "", 0, 9}, Case{9, "Vault A", 0, 1},
                          Case{2, "delete", 0, -1}, Case{-1, "none", -1, -1}}) {
        C_Prog prog(db);
        // The expiry action is saved only with retention switched on, so each case needs some
        // hours here.
        prog.rtm = 48;
        prog.WhenExpired = c.stored;
        frmgen page;
        page.setDbProg(&prog);
        QStringList listed;
        for (int i = 0; i < page.cboArchLocations->count(); ++i)
            listed << page.cboArchLocations->itemText(i);
        EXPECT_EQ(listed, (QStringList{"Vault A", "Vault B"}));
        if (c.choose == QLatin1String("delete")) {
            page.optWhenExpired0->setChecked(true);
        } else if (!c.choose.isEmpty()) {
            page.optWhenExpired1->setChecked(true);
            // Index -1 clears the selection of the box, which is the "none" case.
            page.cboArchLocations->setCurrentIndex(c.choose == QLatin1String("none") ? -1 : page.cboArchLocations->findText(c.choose));
        }
        EXPECT_EQ(page.cboArchLocations->isEnabled(), page.optWhenExpired1->isChecked());
        // Clearing first means that the comparison below sees the messages of this save alone.
        home.boxes.messages.clear();
        EXPECT_EQ(page.SaveData(), c.result) << c.stored << " " << c.choose.toStdString();
        // A refused save leaves the program with the action it had.
        EXPECT_EQ(prog.WhenExpired, c.result == 0 ? c.saved : c.stored) << c.stored << " " << c.choose.toStdString();
        EXPECT_EQ(home.boxes.messages, c.result == 0 ? QStringList{} : QStringList{GetText(24071)});
    }
}

TEST(GeneralPage, ValidityPeriodAndItsEndBeforeTheStart)
{
    SchedulerHome home;
    auto& db = home.openDb();
    C_Prog prog(db);
    prog.Vtms = QDateTime(QDate(2026, 3, 1), QTime(8, 30));
    prog.Vtme = QDateTime(QDate(2026, 4, 1), QTime(18, 0));
    frmgen page;
    page.setDbProg(&prog);
    EXPECT_TRUE(page.Chk_val->isChecked());
    EXPECT_EQ(page.cboDate1->date(), QDate(2026, 3, 1));
    EXPECT_EQ(page.tmps->Time(), QStringLiteral("08:30"));
    EXPECT_EQ(page.Tmpe->Time(), QStringLiteral("18:00"));
    // A start day picked on the calendar; the second drop-down closes it.
    page.DropDown(1);
    ASSERT_NE(page.calendar(), nullptr);
    // The signal is emitted directly in place of a click. 2 April 08:30 lies after the stored end,
    // 1 April 18:00, so the next save has something to refuse.
    emit page.calendar()->DateClick(QDate(2026, 4, 2));
    EXPECT_EQ(page.cboDate1->date(), QDate(2026, 4, 2));
    page.DropDown(2);
    page.DropDown(2);
    EXPECT_EQ(page.calendar(), nullptr);
    EXPECT_EQ(page.SaveData(), -1);
    EXPECT_EQ(home.boxes.messages, QStringList{GetText(24070)});
    // The refused start may not reach the program, which keeps 1 March.
    EXPECT_EQ(prog.Vtms, QDateTime(QDate(2026, 3, 1), QTime(8, 30)));
    page.cboDate1->setDate(QDate(2026, 4, 1));
    // The start now equals the end to the minute, and that is accepted: the save refuses a start
    // only when it is later than the end.
    page.tmps->setTime("18:00");
    EXPECT_EQ(page.SaveData(), 0);
    EXPECT_EQ(prog.Vtms, QDateTime(QDate(2026, 4, 1), QTime(18, 0)));
    // Switched off: no period, and today's date shows when opened again.
    page.Chk_val->setChecked(false);
    ASSERT_EQ(page.SaveData(), 0);
    // An invalid date and time in the program means that it has no validity period.
    EXPECT_FALSE(prog.Vtms.isValid());
    frmgen again;
    again.setDbProg(&prog);
    EXPECT_FALSE(again.Chk_val->isChecked());
    EXPECT_EQ(again.cboDate1->date(), QDate::currentDate());
    EXPECT_FALSE(again.cboDate1->isEnabled());
}

TEST(GeneralPage, BelowLevelFortyTheExpiryActionStaysDelete)
{
    SchedulerHome home;
    auto& db = home.openDb();
    // The level is set before the page is made and loaded, so the page already sees 39 when it
    // decides about archiving.
    mrv::brennix::CGlobal::setGlobalVersion(39);
    home.exec("insert into archlocations (id,nm,path) values (1,'Vault A','/a')");
    C_Prog prog(db);
    prog.rtm = 100;
    prog.WhenExpired = 1;
    frmgen page;
    page.setDbProg(&prog);
    EXPECT_FALSE(page.optWhenExpired1->isEnabled());
    EXPECT_TRUE(page.optWhenExpired0->isChecked());
    // The table does hold a location, but below level 40 the page does not list it.
    EXPECT_EQ(page.cboArchLocations->count(), 0);
    ASSERT_EQ(page.SaveData(), 0);
    EXPECT_EQ(prog.rtm, 100);
    // Retention is on and the page shows delete, yet the stored 1 has to survive: at this level
    // the save leaves the expiry action alone.
    EXPECT_EQ(prog.WhenExpired, 1);
    mrv::brennix::CGlobal::setGlobalVersion(70);
}

} // namespace
} // namespace mrv::scheduler::test
