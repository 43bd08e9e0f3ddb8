// The recording program model against the installation's database: the
// encodings the recording service reads, the levels' columns, privileges,
// and a save that fails writing nothing.
#include "SchedulerFixture.h"

#include "mrvscheduler/C_Prog.h"

#include <QTimeZone>

namespace mrv::scheduler::test {
namespace {

using mrv::brennix::Sql;

// home comes before db because members are built in declared order and db is a reference obtained
// from home.openDb().
class ProgModel : public ::testing::Test {
protected:
    SchedulerHome home;
    mrv::brennix::C_DBConnection& db = home.openDb();

    // The sample covers the cases the storage treats differently: a start of validity without an
    // end, weekly periods on the first and last day, one dated period, and two cameras, one with a
    // user for its folder and one whose user is blank.
    C_Prog sample()
    {
        C_Prog p(db);
        p.nm = QStringLiteral("Night's watch");
        p.Tpe = 3;
        p.Vtms = QDateTime(QDate(2019, 1, 1), QTime(12, 0));
        p.Vtm = true;
        p.rtm = 771;
        p.day(1).periods.append({timeCode(8, 30), timeCode(12, 0), {}, {}});
        p.day(7).periods.append({timeCode(0, 0), timeCode(6, 0), {}, {}});
        C_DayInterval d;
        d.Ds = QDateTime(QDate(2026, 5, 1), QTime(8, 0));
        d.De = QDateTime(QDate(2026, 5, 10), QTime(18, 0));
        p.Days.append(d);
        C_ProgCam withUser;
        withUser.Ccam = 1;
        withUser.pth = QStringLiteral("/srv/rec");
        withUser.pthUsr = QStringLiteral("store");
        withUser.ControlOpts = QStringLiteral("2#1#1#0#0#1");
        C_ProgCam blankUser;
        blankUser.Ccam = 2;
        blankUser.pth = QStringLiteral("/srv/rec2");
        blankUser.pthUsr = QStringLiteral("  ");
        // With a blank user the password is dropped too, so this text must not turn up in the
        // database.
        blankUser.pthPwd = QStringLiteral("ignored");
        p.Cams = {withUser, blankUser};
        return p;
    }
};

TEST_F(ProgModel, StoresTheEncodingsTheRecordingServiceReadsAndLoadsThemBack)
{
    C_Prog p = sample();
    ASSERT_TRUE(p.AddProg()) << p.lastError().toStdString();
    EXPECT_EQ(p.DbCod, 0); // the first program of an empty table
    // Dates are stored as day numbers with the time as a fraction: 1 January 2019 is 43466 and
    // noon adds .5. The missing end is stored as 0.
    EXPECT_EQ(home.rows("select cod,nm,tpe,tms,tme,actv,rtm,wm from prog"),
              QStringList{"0|Night's watch|3|43466.5|0|0|771|0"});
    // Times are hour*256+minute, so 08:30 is 2078, 12:00 is 3072 and 06:00 is 1536.
    EXPECT_EQ(home.rows("select d,tms,tme from progsem order by d"), (QStringList{"1|2078|3072", "7|0|1536"}));
    // The folder column also carries the login, as folder, tab, user, "@", password. Camera 1 has
    // no password and ends in "@"; camera 2 gets the bare folder. Empty options are stored as
    // NULL.
    EXPECT_EQ(home.rows("select cpr,ccam,pth,controlopts,actionopts from progcam order by ccam"),
              (QStringList{"0|1|/srv/rec\tstore@|2#1#1#0#0#1|NULL", "0|2|/srv/rec2|NULL|NULL"}));
    EXPECT_EQ(home.rows("select count(*) from progan where cpr=0"), QStringList{"1"});

    C_Prog second(db);
    ASSERT_TRUE(second.AddProg());
    EXPECT_EQ(second.DbCod, 1);
    // An empty name is written as NULL, not as an empty text.
    EXPECT_EQ(home.rows("select nm from prog where cod=1"), QStringList{"NULL"});

    C_Prog back(db);
    ASSERT_TRUE(back.LoaddataFromDb(0));
    ASSERT_TRUE(back.LoaddataFromDb(0)); // a second load does not double anything
    EXPECT_EQ(back.nm, p.nm);
    EXPECT_EQ(back.Tpe, 3);
    EXPECT_TRUE(back.Vtm);
    EXPECT_EQ(back.Vtms, p.Vtms);
    EXPECT_FALSE(back.Vtme.isValid());
    ASSERT_EQ(back.day(1).periods.size(), 1);
    EXPECT_EQ(back.day(1).periods[0].hs, 2078);
    ASSERT_EQ(back.day(7).periods.size(), 1);
    ASSERT_EQ(back.Days.size(), 1);
    EXPECT_EQ(back.Days[0].De, p.Days[0].De);
    ASSERT_EQ(back.Cams.size(), 2);
    EXPECT_EQ(back.Cams[0].pth, QStringLiteral("/srv/rec"));
    EXPECT_EQ(back.Cams[0].pthUsr, QStringLiteral("store"));
    EXPECT_EQ(back.Cams[0].pthPwd, QString());
    // The sample sets no camera name, so this one is read from the installation's own data on
    // loading.
    EXPECT_EQ(back.Cams[0].nm, QStringLiteral("Camera 1"));
    EXPECT_EQ(back.Cams[1].pthUsr, QString());
    EXPECT_EQ(back.UserPrivCll.Count(), 1); // root alone

    C_Prog none(db);
    // No program has the number 5: loading fails and DbCod stays at -1.
    EXPECT_FALSE(none.LoaddataFromDb(5));
    EXPECT_EQ(none.DbCod, -1);
}

TEST_F(ProgModel, AnUpdateRewritesTheChildRowsAndKeepsTheType)
{
    C_Prog p = sample();
    ASSERT_TRUE(p.AddProg());
    C_Prog e(db);
    ASSERT_TRUE(e.LoaddataFromDb(p.DbCod));
    // The type is fixed when a program is created. The update has to ignore this 1, and the row
    // still shows 3.
    e.Tpe = 1;
    e.nm = QStringLiteral("Day");
    e.day(1).ClearPeriods();
    // A period of zero length is stored like any other, with both times 9*256=2304.
    e.day(2).periods.append({timeCode(9, 0), timeCode(9, 0), {}, {}});
    e.Cams.removeLast();
    ASSERT_TRUE(e.UpdateProg());
    EXPECT_EQ(home.rows("select nm,tpe from prog"), QStringList{"Day|3"});
    // The update replaces the child rows as a whole: day 1 is gone, day 2 is new and day 7 is
    // there once, not doubled.
    EXPECT_EQ(home.rows("select d,tms,tme from progsem order by d"), (QStringList{"2|2304|2304", "7|0|1536"}));
    EXPECT_EQ(home.rows("select ccam from progcam"), QStringList{"1"});
}

TEST_F(ProgModel, AFailedSaveWritesNothingAndSaysSo)
{
    // A child table the save cannot write: the program row goes back too.
    home.exec(Sql("create trigger refuse before insert on progan begin select raise(abort, 'refused'); end"));
    // The sample has one dated period, so saving it is bound to hit the trigger on progan.
    C_Prog p = sample();
    EXPECT_FALSE(p.AddProg());
    EXPECT_FALSE(p.lastError().isEmpty());
    // The program must not keep a number for a row that was rolled back.
    EXPECT_EQ(p.DbCod, -1);
    for (const char* table : {"prog", "progsem", "progan", "progcam", "objpriv"})
        EXPECT_EQ(home.rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), QStringList{"0"})
            << table;
}

TEST_F(ProgModel, PrivilegesComeFromRolesAndTheProgramsRows)
{
    // 0x4000 is the bit that admits a user to programs; guest lacks it.
    home.addUser(QStringLiteral("anna"), QStringLiteral("Anna-Password-1"), 0x4000 | 0x40);
    home.addUser(QStringLiteral("o'brien"), QStringLiteral("Obrien-Password-1"), 0x4000 | 0x8000 | 0x10000);
    home.addUser(QStringLiteral("guest"), QStringLiteral("Guest-Password-1"), 0x1); // no program bit
    C_Prog p = sample();
    ASSERT_TRUE(p.AddProg());
    // The first number is the object and the second its type: 7 marks rows of programs, while
    // anna's row of type 1 belongs to a camera with the same number 0.
    home.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (0,7,'o''brien',16384),(0,7,'guest',16384),"
                  "(0,1,'anna',0)"));
    C_Prog back(db);
    ASSERT_TRUE(back.LoaddataFromDb(0));
    // Root, anna and o'brien. Guest is left out in spite of a row for this program, because the
    // role has no program bit.
    ASSERT_EQ(back.UserPrivCll.Count(), 3);
    EXPECT_EQ(back.UserPrivCll.Item(QStringLiteral("kroot"))->priv, ProgPrivs::kRoot);
    // Bit 0x40 brings 0x20000000 while fine privileges are implied.
    EXPECT_EQ(back.UserPrivCll.Item(QStringLiteral("kanna"))->priv, 0x4000 | 0x40 | 0x20000000);
    // A row for the program replaces what the role gives: o'brien's role has three bits, the row
    // just 0x4000, which is 16384.
    EXPECT_EQ(back.UserPrivCll.Item(QStringLiteral("ko'brien"))->priv, 16384);
    EXPECT_FALSE(back.UserPrivCll.contains(QStringLiteral("kguest")));

    // Unchanged privileges leave the rows alone; changed ones are rewritten.
    ASSERT_TRUE(back.UpdateProg());
    // Users who have their privileges from the role get no rows, and guest's row is still there.
    EXPECT_EQ(home.rows("select usr,priv from objpriv where ObjType=7 order by usr"),
              (QStringList{"guest|16384", "o'brien|16384"}));
    back.UserPrivCll.Item(QStringLiteral("ko'brien"))->priv = 0x4000 | 0x10000;
    // The update writes privileges only when this is set.
    back.PrivChanged = true;
    ASSERT_TRUE(back.UpdateProg());
    // The rows are now rewritten from the loaded collection, so anna and root gain one and guest's
    // disappears. Anna's is 0x20000000+0x4000+0x40=536887360, o'brien's 0x4000+0x10000=81920.
    EXPECT_EQ(home.rows("select usr,priv from objpriv where ObjType=7 order by usr"),
              (QStringList{"anna|536887360", "o'brien|81920", "root|645184"}));

    C_Prog gone(db);
    // Delete() needs just the number; the program does not have to be loaded first.
    gone.DbCod = 0;
    ASSERT_TRUE(gone.Delete());
    for (const char* table : {"prog", "progsem", "progan", "progcam"})
        EXPECT_EQ(home.rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), QStringList{"0"});
    // Both kinds of rows have object number 0, so the delete has to match the type as well or it
    // would take the camera's privileges along.
    EXPECT_EQ(home.rows("select usr from objpriv"), QStringList{"anna"}); // the camera's row stays
}

TEST_F(ProgModel, Level60WritesTheOldCameraColumnsAndNoPrivileges)
{
    // A database of level 60: progcam with its frame rate, resolution,
    // compression and stream, no profiles, and no objpriv at all.
    home.exec(Sql("drop table progcam"));
    home.exec(Sql("create table progcam (cpr smallint, ccam smallint, fs smallint, pth varchar(255), qu smallint, "
                  "comp smallint, stream smallint, audio smallint, controlopts varchar(255), actionopts varchar(255))"));
    home.exec(Sql("drop table objpriv"));
    // Saving, loading and deleting choose their columns by this level, so it has to match the
    // tables made above before the first of them runs.
    mrv::brennix::CGlobal::setGlobalVersion(60);
    C_Prog p = sample();
    p.Cams[0].fs = 25;
    p.Cams[0].Qu = 3;
    p.Cams[0].Comp = 50;
    p.Cams[0].Stream = 1;
    p.Cams[0].Audio = 1;
    // Even with changed privileges to write, the save must not touch objpriv, which no longer
    // exists; otherwise it would fail here.
    p.PrivChanged = true;
    ASSERT_TRUE(p.AddProg()) << p.lastError().toStdString();
    // The second camera sets none of the old values, and they are stored as 0, not as NULL.
    EXPECT_EQ(home.rows("select ccam,fs,qu,comp,stream,audio,controlopts from progcam order by ccam"),
              (QStringList{"1|25|3|50|1|1|2#1#1#0#0#1", "2|0|0|0|0|0|NULL"}));
    C_Prog back(db);
    ASSERT_TRUE(back.LoaddataFromDb(0));
    ASSERT_EQ(back.Cams.size(), 2);
    EXPECT_EQ(back.Cams[0].fs, 25);
    EXPECT_EQ(back.Cams[0].Stream, 1);
    EXPECT_EQ(back.Cams[0].Audio, 1);
    EXPECT_EQ(back.Cams[0].ControlOpts, QStringLiteral("2#1#1#0#0#1"));
    C_Prog gone(db);
    gone.DbCod = 0;
    // Deleting also has to do without the objpriv table at this level.
    EXPECT_TRUE(gone.Delete());
    EXPECT_EQ(home.rows("select count(*) from progcam"), QStringList{"0"});
}

// Each row is joined and then split again. A blank user drops the password as well, so nothing of
// the login is stored. With a user the "@" is written even without a password, which is why "u"
// alone is stored as "u@".
TEST(ProgEncodings, FolderCredentials)
{
    struct Case {
        const char* folder;
        const char* user;
        const char* password;
        const char* stored;
        const char* userBack;
        const char* passwordBack;
    } cases[] = {
        {"/srv/rec", "", "x", "/srv/rec", "", ""},
        {"/srv/rec", "  ", "x", "/srv/rec", "", ""},
        {"/srv/rec", "u", "", "/srv/rec\tu@", "u", ""},
        {"/srv/rec", "u", "p", "/srv/rec\tu@p", "u", "p"},
        // The recording service reads the pair up to a second "@", so the
        // camera window refuses an "@" in either field: one stored anyway
        // reads back cut there.
        {"/srv/rec", "u", "p@q", "/srv/rec\tu@p@q", "u", "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString stored = JoinFolder(c.folder, c.user, c.password);
        EXPECT_EQ(stored, QString::fromLatin1(c.stored));
        // The split fills all three texts, so a row without a login has to come back with user and
        // password empty.
        QString f, u, p;
        SplitFolder(stored, &f, &u, &p);
        EXPECT_EQ(f, QString::fromLatin1(c.folder));
        EXPECT_EQ(u, QString::fromLatin1(c.userBack));
        EXPECT_EQ(p, QString::fromLatin1(c.passwordBack));
    }
    QString f, u, p;
    // Without any "@" the whole text after the tab is the user, and the password is empty.
    SplitFolder(QStringLiteral("/a\tuser"), &f, &u, &p);
    EXPECT_EQ(u, QStringLiteral("user"));
    EXPECT_EQ(p, QString());
}

} // namespace
} // namespace mrv::scheduler::test
