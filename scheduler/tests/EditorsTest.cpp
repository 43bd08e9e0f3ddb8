// The period editors and the watermark page through their widgets: which
// periods they take, what a refused change keeps, the calendar pop-up.
#include "SchedulerFixture.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/FrmAnual.h"
#include "mrvscheduler/frmCal.h"
#include "mrvscheduler/frmSem.h"
#include "mrvscheduler/frmWM.h"

#include "mrvplayer/TimePicker.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace mrv::scheduler::test {
namespace {

// The members are built in the order they are declared, and prog is initialised through
// home.openDb(), so home has to stay first. It is then also destroyed last, after the program that
// works on its database.
class Editors : public ::testing::Test {
protected:
    SchedulerHome home;
    C_Prog prog{home.openDb()};
};

// Both ends of a weekly period belong to it: with the morning at 08:00 to 12:00, a start at 12:00
// is refused and one at 12:01 is taken. A period of zero length is accepted as long as its minute
// is free, so 06:00 passes where 09:00 does not.
TEST_F(Editors, WeeklyPeriodsBesideMondayMorning)
{
    struct Case {
        const char* start;
        const char* end;
        bool taken;
    } cases[] = {
        {"12:00", "14:00", false}, // starts in the minute the morning ends
        {"12:01", "14:00", true},
        {"22:00", "06:00", false}, // ends before it starts: a night is two periods
        {"07:00", "13:00", false}, // covers the morning
        {"07:00", "08:00", false},
        {"09:00", "09:00", false}, // inside the morning
        {"06:00", "06:00", true},  // zero length
    };
    for (const Case& c : cases) {
        // A new program and page for each row keep a period taken in one case from blocking the
        // next.
        C_Prog p(main_mdl::Db());
        frmSem page;
        page.setDbProg(&p);
        page.tmps->setTime(QStringLiteral("08:00"));
        page.tmpe->setTime(QStringLiteral("12:00"));
        // No tab is chosen, so the morning goes to day 1, which the checks below read.
        ASSERT_TRUE(page.Add());
        page.tmps->setTime(QString::fromLatin1(c.start));
        page.tmpe->setTime(QString::fromLatin1(c.end));
        EXPECT_EQ(page.Add(), c.taken) << c.start << "-" << c.end;
        // The program and the list on the page have to agree: a refused period may appear in
        // neither of them.
        EXPECT_EQ(p.day(1).periods.size(), c.taken ? 2 : 1);
        EXPECT_EQ(page.Lvwperiods->topLevelItemCount(), c.taken ? 2 : 1);
    }
}

// The time fields of the period editors show their whole "00:00" beside the
// spinner, and the spinner is drawn, not a dark square.
TEST_F(Editors, TimeFieldsShowTheWholeTimeAndTheirSpinner)
{
    frmSem week;
    FrmAnual dated;
    // The casts give both pages one common type, which the braced list needs.
    for (QWidget* page : {static_cast<QWidget*>(&week), static_cast<QWidget*>(&dated)}) {
        page->show();
        // Sizes and pixels are measured only once the window is exposed, when the layout has been
        // applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        for (auto* picker : page->findChildren<mrv::player::TimePicker*>()) {
            SCOPED_TRACE(picker->objectName().toStdString());
            picker->setTime(QStringLiteral("00:00"));
            const QLineEdit* box = picker->txtTime;
            // The text margins take room away from the text, so they are subtracted from the width
            // of the field before it is compared with the width of the text.
            const int textRoom = box->width() - box->textMargins().left() - box->textMargins().right();
            EXPECT_GE(textRoom, box->fontMetrics().horizontalAdvance(QStringLiteral("00:00")));
            EXPECT_GE(picker->width(), picker->sizeHint().width());
            const QImage spinner = picker->grab(picker->updwnTime->geometry()).toImage();
            // Pixels with a grey value under 40 of 255 count as dark, and fewer than half may be.
            // A spinner of 16 by 20 pixels has 320, so 160 dark ones would already fail; the
            // arrows and lines of a normal spinner stay below that.
            int dark = 0;
            for (int y = 0; y < spinner.height(); ++y)
                for (int x = 0; x < spinner.width(); ++x)
                    dark += qGray(spinner.pixel(x, y)) < 40;
            EXPECT_LT(dark, spinner.width() * spinner.height() / 2) << "a dark square where the spinner is";
        }
    }
}

TEST_F(Editors, WeeklyPeriodsGoToTheSelectedDayAndARefusedChangeKeepsThePeriod)
{
    frmSem page;
    page.setDbProg(&prog);
    // Tabs count from 0 and days from 1, so tab 6 is day 7.
    page.TabS->setCurrentIndex(6); // Sunday
    page.tmps->setTime(QStringLiteral("08:30"));
    page.tmpe->setTime(QStringLiteral("12:00"));
    ASSERT_TRUE(page.Add());
    page.tmps->setTime(QStringLiteral("13:00"));
    page.tmpe->setTime(QStringLiteral("14:00"));
    ASSERT_TRUE(page.Add());
    ASSERT_EQ(prog.day(7).periods.size(), 2);
    // A time is stored as hour*256+minute: 08:30 gives 8*256+30=2078.
    EXPECT_EQ(prog.day(7).periods[0].hs, 2078);
    EXPECT_TRUE(prog.day(1).periods.isEmpty());

    // Change the afternoon into one that runs over the morning: refused,
    // and the afternoon stays.
    QTreeWidgetItem* afternoon = page.Lvwperiods->topLevelItem(1);
    // Save() takes no argument: the current row of the list says which period is to be replaced.
    page.Lvwperiods->setCurrentItem(afternoon);
    page.tmps->setTime(QStringLiteral("11:00"));
    page.tmpe->setTime(QStringLiteral("15:00"));
    // 11:00 to 15:00 runs into the other period, which ends at 12:00. The old period may be given
    // up only after the new times have passed the check, otherwise the refusal would lose it.
    EXPECT_FALSE(page.Save());
    ASSERT_EQ(prog.day(7).periods.size(), 2);
    EXPECT_EQ(prog.day(7).periods[1].hs, timeCode(13, 0));
    EXPECT_EQ(page.Lvwperiods->topLevelItemCount(), 2);

    // A change that fits replaces it; its own old times do not stand in
    // the way.
    page.Lvwperiods->setCurrentItem(page.Lvwperiods->topLevelItem(1));
    // 13:30 lies inside the selected period's old 13:00 to 14:00, so the check has to leave out
    // the period that is being changed.
    page.tmps->setTime(QStringLiteral("13:30"));
    page.tmpe->setTime(QStringLiteral("14:30"));
    EXPECT_TRUE(page.Save());
    ASSERT_EQ(prog.day(7).periods.size(), 2);
    EXPECT_EQ(prog.day(7).periods[1].hs, timeCode(13, 30));

    // Row 0 is the morning. After Del() the changed afternoon moves up to index 0, which shows
    // that the right one was removed.
    page.Lvwperiods->setCurrentItem(page.Lvwperiods->topLevelItem(0));
    EXPECT_TRUE(page.Del());
    ASSERT_EQ(prog.day(7).periods.size(), 1);
    EXPECT_EQ(prog.day(7).periods[0].hs, timeCode(13, 30));
}

// Dated periods treat their edges differently from weekly ones: the end is free and the start is
// taken. A new period may begin on 10 May at 18:00, when the other ends, but may not end on 1 May
// at 08:00, when the other begins. Zero length is refused here, while the weekly page accepts it.
TEST_F(Editors, DatedPeriodsBesideTheFirstTenDaysOfMay)
{
    const auto at = [](int month, int day, int hour) { return QDateTime(QDate(2026, month, day), QTime(hour, 0)); };
    struct Case {
        QDateTime start, end;
        bool taken;
        const char* what;
    } cases[] = {
        {at(5, 10, 18), at(5, 12, 8), true, "starts when the other ends"},
        {at(4, 28, 8), at(5, 1, 8), false, "ends when the other starts"},
        {at(5, 5, 8), at(5, 20, 8), false, "starts inside"},
        {at(4, 28, 8), at(5, 20, 8), true, "encloses it"},
        {at(6, 1, 8), at(6, 1, 8), false, "no length"},
        {at(6, 2, 8), at(6, 1, 8), false, "ends before it starts"},
    };
    for (const Case& c : cases) {
        C_Prog p(main_mdl::Db());
        C_DayInterval may;
        may.Ds = at(5, 1, 8);
        may.De = at(5, 10, 18);
        // The stored period is put straight into the program, and before setDbProg(), so that the
        // page lists it on loading. That is why the list holds one row even when Add() refuses.
        p.Days.append(may);
        FrmAnual page;
        page.setDbProg(&p);
        page.cboDate1->setDate(c.start.date());
        // Date and time sit in separate widgets, so each end of the period is entered in two
        // parts.
        page.tmps->setTime(c.start.time().toString(QStringLiteral("hh:mm")));
        page.cboDate2->setDate(c.end.date());
        page.tmpe->setTime(c.end.time().toString(QStringLiteral("hh:mm")));
        EXPECT_EQ(page.Add(), c.taken) << c.what;
        EXPECT_EQ(p.Days.size(), c.taken ? 2 : 1) << c.what;
        EXPECT_EQ(page.Lvwperiods->topLevelItemCount(), c.taken ? 2 : 1) << c.what;
    }
}

TEST_F(Editors, ARefusedDatedChangeKeepsThePeriod)
{
    C_DayInterval a, b;
    a.Ds = QDateTime(QDate(2026, 5, 1), QTime(8, 0));
    a.De = QDateTime(QDate(2026, 5, 2), QTime(8, 0));
    b.Ds = QDateTime(QDate(2026, 6, 1), QTime(8, 0));
    b.De = QDateTime(QDate(2026, 6, 2), QTime(8, 0));
    prog.Days = {a, b};
    FrmAnual page;
    page.setDbProg(&prog);
    // Row 1 is b, the period the two saves below try to change.
    page.Lvwperiods->setCurrentItem(page.Lvwperiods->topLevelItem(1));
    // 1 May 12:00 falls inside a, which lasts until 2 May 08:00, so the change has to be refused.
    page.cboDate1->setDate(QDate(2026, 5, 1));
    page.tmps->setTime(QStringLiteral("12:00"));
    page.cboDate2->setDate(QDate(2026, 5, 3));
    page.tmpe->setTime(QStringLiteral("12:00"));
    EXPECT_FALSE(page.Save());
    ASSERT_EQ(prog.Days.size(), 2);
    EXPECT_EQ(prog.Days[1].Ds, b.Ds);
    // Only the dates are entered again. The times typed before the refusal are still in the
    // fields, and row 1 is still selected, which is why the saved start is 1 July at 12:00.
    page.cboDate1->setDate(QDate(2026, 7, 1));
    page.cboDate2->setDate(QDate(2026, 7, 3));
    EXPECT_TRUE(page.Save());
    ASSERT_EQ(prog.Days.size(), 2);
    EXPECT_EQ(prog.Days[1].Ds, QDateTime(QDate(2026, 7, 1), QTime(12, 0)));
}

TEST_F(Editors, TheCalendarOpensClosesAndFillsTheFieldThatOpenedIt)
{
    // The page takes its date while it is constructed, so the fixed day is needed just for that
    // line. The real clock is put back before the first check, and a check that ends the test
    // early cannot leave the fixed day to later tests.
    FrmAnual::today() = [] { return QDate(2026, 12, 19); };
    FrmAnual page;
    FrmAnual::today() = [] { return QDate::currentDate(); };
    page.setDbProg(&prog);
    page.show();
    EXPECT_EQ(page.cboDate1->date(), QDate(2026, 12, 19));
    page.DropDown(1);
    // The checks that follow go through this pointer, so the test has to stop here if no calendar
    // opened.
    ASSERT_NE(page.calendar(), nullptr);
    EXPECT_EQ(page.calendar()->tag, QStringLiteral("1"));
    page.DropDown(1); // the same field again closes it
    EXPECT_EQ(page.calendar(), nullptr);
    page.DropDown(1);
    page.DropDown(2); // the other field: closed and opened for that one
    ASSERT_NE(page.calendar(), nullptr);
    EXPECT_EQ(page.calendar()->tag, QStringLiteral("2"));
    // The calendar opens on the date of its field, here still the fixed day.
    EXPECT_EQ(page.calendar()->value(), QDate(2026, 12, 19));
    // Emitting the signal stands in for a mouse click on the day. The calendar has to close and
    // write to the second field, leaving the first alone.
    emit page.calendar()->DatePicker->clicked(QDate(2026, 12, 24));
    EXPECT_EQ(page.calendar(), nullptr);
    EXPECT_EQ(page.cboDate2->date(), QDate(2026, 12, 24));
    EXPECT_EQ(page.cboDate1->date(), QDate(2026, 12, 19));
}

TEST_F(Editors, TheWatermarkKeyIsMadeOnlyFromTwoEqualPasswords)
{
    // Boxes recorded earlier are dropped, so the list compared below holds what this page showed.
    // It expects a single text, which also proves that the save with two empty fields showed none.
    home.boxes.shown.clear();
    frmWM page;
    page.setDbProg(&prog);
    EXPECT_FALSE(page.txtWM->isEnabled());
    // Ticked with both fields empty: saving switches the mark off again.
    page.chkWM->setChecked(true);
    EXPECT_EQ(page.SaveData(), 0);
    EXPECT_FALSE(prog.Wm);
    EXPECT_FALSE(page.chkWM->isChecked());

    page.chkWM->setChecked(true);
    page.txtWM->setText(QStringLiteral("secret12"));
    page.txtWM2->setText(QStringLiteral("secret13"));
    // The passwords differ in their last character, so the save is refused with -1 and a message.
    EXPECT_EQ(page.SaveData(), -1);
    EXPECT_EQ(home.boxes.shown, QStringList{mrv::lang::mdl_ml::GetText(1039)});
    page.txtWM2->setText(QStringLiteral("secret12"));
    EXPECT_EQ(page.SaveData(), 0);
    EXPECT_TRUE(prog.Wm);
    // The value of the key is not checked, just that it is not zero; it is kept to compare with
    // later saves.
    const std::int32_t key = prog.WMSC();
    EXPECT_NE(key, 0);

    // A stored key shows as question marks and stays when nothing is typed;
    // a new password in one field only is refused.
    frmWM again;
    again.setDbProg(&prog);
    EXPECT_EQ(again.txtWM->text(), frmWM::kPlaceholder);
    EXPECT_EQ(again.txtWM2->text(), frmWM::kPlaceholder);
    // Saving with the question marks untouched must not make a key out of them.
    EXPECT_EQ(again.SaveData(), 0);
    EXPECT_EQ(prog.WMSC(), key);
    // The second field still holds the question marks, so the two differ and the stored key has to
    // survive the refusal.
    again.txtWM->setText(QStringLiteral("other"));
    EXPECT_EQ(again.SaveData(), -1);
    EXPECT_EQ(prog.WMSC(), key);
}

} // namespace
} // namespace mrv::scheduler::test
