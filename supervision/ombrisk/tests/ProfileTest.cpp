// The supervision profiles: which schedules are taken, how new profiles are
// numbered, and a save that fails leaves the table as it was.
#include "ConsoleFixture.h"

#include "ombrisk/frmProfile.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/NamedEvent.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <vector>

using namespace mrv::ombrisk;
using test::ConsoleHome;

namespace {

TEST(OmbriskProfile, Schedules)
{
    // Four fields divided by "#", neither more nor fewer. The cases allow 59 but not 60 for the
    // minute, 23 but not 24 for the hour, and no 0 in the last two. A range may start and end on
    // the same number, as in 3-3, but not run backwards. "*" may stand in a list but not as the
    // end of a range. Signs are refused even where the number itself, as in "+1", would fit.
    const std::pair<const char*, bool> cases[] = {
        {"*#*#*#*", true},
        {"0,30#8-18#2-6#*", true},
        {"3-3#*#*#*", true},
        {"5-3#*#*#*", false},
        {"1-2-3#*#*#*", false},
        {"*,5#*#*#*", true},
        {"*-5#*#*#*", false},
        {"60#*#*#*", false},
        {"59#23#7#31", true},
        {"*#*#0#*", false},
        {"*#*#*#0", false},
        {"*#24#*#*", false},
        {"1,,2#*#*#*", false},
        {"#*#*#*", false},
        {"*#*#*", false},
        {"*#*#*#*#*", false},
        {"-1#*#*#*", false},
        {"+1#*#*#*", false},
        {"a#*#*#*", false},
    };
    for (const auto& [schedule, ok] : cases)
        EXPECT_EQ(frmProfile::CheckSchedule(QString::fromLatin1(schedule)), ok) << schedule;
}

// Each test gets its own home, with the profiles of seeded() stored before the console starts, and
// opens the profile window itself. The new-configuration event is cleared last in SetUp, so it
// tells whether the test's Save announced a change. SetUp may call the virtual seeded() and reach
// a derived class's list, which a call from the base constructor would not.
class OmbriskProfiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<ConsoleHome>();
        // Profile 1 is stored as "#577", a reference to a language text, and the window must show
        // that text and not the stored name.
        for (int id : seeded())
            home->exec(mrv::brennix::Sql("insert into supprof (id,nm,prof) values (?,?,'*#*#*#*')")
                       << id << (id == 1 ? QStringLiteral("#577") : QStringLiteral("P%1").arg(id)));
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
        newConf = mrv::platform::NamedEvent::open(mdl_main::kNewConfEvent);
        ASSERT_TRUE(newConf);
        newConf->reset();
    }
    // The profiles in the table when the window opens.
    virtual std::vector<int> seeded() const { return {1, 2, 3, 4, 5, 6, 7, 12}; }
    void TearDown() override
    {
        // The handle is released before the name is unlinked, so the next test opens an event that
        // carries nothing over from this one.
        newConf.reset();
        home.reset();
        mrv::platform::NamedEvent::unlink(mdl_main::kNewConfEvent);
    }
    std::unique_ptr<ConsoleHome> home;
    std::unique_ptr<mrv::platform::NamedEvent> newConf;
};

TEST_F(OmbriskProfiles, NewProfilesFollowTheLastAndReservedOnesStay)
{
    frmProfile w;
    ASSERT_EQ(w.lvwProfiles->topLevelItemCount(), 8);
    EXPECT_EQ(w.lvwProfiles->topLevelItem(0)->text(0), mrv::lang::mdl_ml::GetText(577));
    // An empty box is "*"; blanks only make an empty field.
    w.txtProfnm->setText(QStringLiteral(" nights "));
    w.txtProfMin->setText(QStringLiteral("0"));
    w.txtProfHour->setText(QStringLiteral(" 22-23 "));
    w.txtProfds->clear();
    w.txtProfdm->setText(QStringLiteral("*"));
    // The blanks around " 22-23 " are dropped and the cleared third box becomes "*".
    EXPECT_EQ(w.Schedule(), QStringLiteral("0#22-23#*#*"));
    w.Add();
    w.txtProfMin->setText(QStringLiteral("  "));
    // The minute box holds blanks alone, so the schedule begins with an empty field and Add
    // refuses it with the one message counted below.
    w.Add();
    EXPECT_EQ(home->boxes.messages.size(), 1);
    w.txtProfnm->clear();
    w.txtProfMin->setText(QStringLiteral("*"));
    // An empty name is accepted and stored as NULL. Only the minute was set again, yet row 14 is
    // saved with "*" for the hour, so the 22-23 of the first profile does not carry over.
    w.Add();
    // A reserved profile neither changes nor goes.
    w.lvwProfiles->setCurrentItem(w.lvwProfiles->topLevelItem(1));
    w.txtProfnm->setText(QStringLiteral("renamed"));
    w.Change();
    w.Delete();
    EXPECT_EQ(w.lvwProfiles->topLevelItem(1)->text(0), QStringLiteral("P2"));
    // Index 9 is the last row: eight seeded profiles and the two that Add accepted. Save must
    // leave the same row selected.
    w.lvwProfiles->setCurrentItem(w.lvwProfiles->topLevelItem(9));
    ASSERT_TRUE(w.Save());
    EXPECT_EQ(w.SelIndex(), 9);
    EXPECT_TRUE(newConf->isSet());
    // Numbering goes on from the last id, 12, so the new profiles get 13 and 14 and the free ids 8
    // to 11 stay unused.
    EXPECT_EQ(home->rows("select id,nm,prof from supprof where id>7 order by id"),
              (QStringList{"12|P12|*#*#*#*", "13|nights|0#22-23#*#*", "14|NULL|*#*#*#*"}));
    EXPECT_EQ(home->rows("select count(*) from supprof where id<=7"), QStringList{"7"});
}

// The table a new site's database starts with holds no profile at all, not
// even the reserved ones: the first user profile still gets an id above them.
class OmbriskProfilesOnANewSite : public OmbriskProfiles {
protected:
    std::vector<int> seeded() const override { return {}; }
};

TEST_F(OmbriskProfilesOnANewSite, TheFirstProfilesAreNumberedAfterTheReservedOnes)
{
    // A new window is opened for each name, so the second number comes from the saved table: 8 is
    // the first id above the reserved 1 to 7, and 9 follows the stored 8.
    for (const char* name : {"days", "nights"}) {
        frmProfile w;
        w.txtProfnm->setText(QString::fromLatin1(name));
        w.Add();
        ASSERT_TRUE(w.Save());
    }
    EXPECT_EQ(home->rows("select id,nm from supprof order by id"), (QStringList{"8|days", "9|nights"}));
    EXPECT_TRUE(newConf->isSet());
}

TEST_F(OmbriskProfiles, AFailedSaveRollsBackAndSaysSo)
{
    frmProfile w;
    w.txtProfnm->setText(QStringLiteral("refused"));
    w.Add();
    // Index 7 is the eighth seeded profile, id 12, the one seeded profile that is not reserved and
    // can be deleted.
    w.lvwProfiles->setCurrentItem(w.lvwProfiles->topLevelItem(7));
    w.Delete(); // P12 goes, so the save deletes it before the refused insert
    home->exec(mrv::brennix::Sql("create trigger refuse before insert on supprof when new.nm='refused' "
                                 "begin select raise(abort,'refused'); end"));
    EXPECT_FALSE(w.Save());
    ASSERT_EQ(home->boxes.messages.size(), 1);
    EXPECT_TRUE(home->boxes.messages[0].contains("refused"));
    EXPECT_FALSE(newConf->isSet());
    // Profile 12 is still there, so the deletion was undone together with the failed insert. Had
    // each statement been committed on its own, the result would be empty.
    EXPECT_EQ(home->rows("select id from supprof where id>7"), QStringList{"12"});
}

} // namespace
