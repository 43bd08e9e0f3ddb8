// mrvtool prog over the program model: add with the demo's options, show
// and del, and bad input refused.
#include "SchedulerFixture.h"

namespace mrv::scheduler::test {
namespace {

// The steps share one database and build on each other: the first add becomes program 0, the
// second program 1, and the later show, del and refusal steps rely on those numbers.
TEST(ProgTool, AddShowAndDeleteAProgram)
{
    SchedulerHome home;
    // Camera 1 is the one camera given a profile row here; the last refused command names camera
    // 2, which has none.
    home.exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm) values (1,0,'default')"));
    const QString folder = home.path("rec");
    auto r = home.tool({"prog", "add", "--cam", "1", "--folder", folder, "--always", "--mode", "continuous"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("prog=0\nname=Program 0\nperiods=7\n")) << r.out.toStdString();
    // Times are stored as hour * 256 + minute, so 23:59 is 23 * 256 + 59 = 5947, and --always
    // becomes one row from 0 to 5947 for each of the seven days.
    EXPECT_EQ(home.rows("select count(*) from progsem where cpr=0 and tms=0 and tme=5947"), QStringList{"7"});
    // The apostrophe in the name must survive being stored and read back, which a name pasted
    // unquoted into SQL would not.
    r = home.tool({"prog", "add", "--cam", "1", "--folder", folder, "--weekly", "1:08:30-12:00", "--name", "O'Neil"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = home.tool({"prog", "show", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("name=O'Neil\ntype=0\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("weekly=1:08:30-12:00\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("cam=1 folder=" + folder + "\n")) << r.out.toStdString();
    // A folder's password is never printed.
    home.exec(mrv::brennix::Sql("update progcam set pth=? where cpr=1") << (folder + QStringLiteral("\tstore@S3cret-pw")));
    r = home.tool({"prog", "show", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The stored path holds the folder, a tab, then user@password; show splits it and prints the
    // folder and user alone.
    EXPECT_TRUE(r.out.contains("cam=1 folder=" + folder + " user=store\n")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("S3cret")) << r.out.toStdString();
    r = home.tool({"prog", "del", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Program 0 must outlive the deletion of its neighbour.
    EXPECT_EQ(home.rows("select cod from prog"), QStringList{"0"});
    // In turn: a program already deleted, a number that is not one, and a camera without a
    // profile.
    for (const QStringList& bad : {QStringList{"prog", "del", "1"}, QStringList{"prog", "show", "x"},
                                   QStringList{"prog", "add", "--cam", "2", "--folder", folder, "--always"}}) {
        r = home.tool(bad);
        EXPECT_NE(r.code, 0) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// The weekly page's rules hold for the tool: a period that ends before it
// starts, or touches or covers another one of its day, is refused with
// nothing stored; the same hours on another day are another period.
TEST(ProgTool, WeeklyPeriodsFollowTheWeeklyPagesRules)
{
    SchedulerHome home;
    home.exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm) values (1,0,'default')"));
    const QString folder = home.path("rec");
    const struct {
        QStringList weekly;
        // A piece of the expected error text, so rewording the tool's message means changing it
        // here too.
        const char* why;
    } refused[] = {
        {{"1:12:00-08:00"}, "ends before it starts"},
        {{"1:08:00-12:00", "1:11:00-13:00"}, "touches or covers"},
        {{"1:08:00-12:00", "1:07:00-13:00"}, "touches or covers"},
        {{"1:08:00-12:00", "1:09:00-10:00"}, "touches or covers"},
        {{"1:08:00-12:00", "1:12:00-13:00"}, "touches or covers"},
    };
    for (const auto& c : refused) {
        QStringList args{"prog", "add", "--cam", "1", "--folder", folder};
        for (const QString& w : c.weekly)
            args << "--weekly" << w;
        const auto r = home.tool(args);
        EXPECT_NE(r.code, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.why))) << r.err.toStdString();
    }
    // Counted once after all five refusals, so a valid first period stored before its bad second
    // one would show up here.
    EXPECT_EQ(home.rows("select count(*) from prog"), QStringList{"0"});
    EXPECT_EQ(home.rows("select count(*) from progsem"), QStringList{"0"});
    // Periods sharing the minute 12:00 touch and are refused above, while a start at 12:01 is
    // accepted.
    const auto r = home.tool({"prog", "add", "--cam", "1", "--folder", folder, "--weekly", "1:08:00-12:00",
                              "--weekly", "2:08:00-12:00", "--weekly", "1:12:01-13:00"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("periods=3\n")) << r.out.toStdString();
}

} // namespace
} // namespace mrv::scheduler::test
