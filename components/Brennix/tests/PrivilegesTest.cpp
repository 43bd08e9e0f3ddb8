// Per-object user privileges loaded from and written to a real database.
#include "TestHome.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "records/UserPrivileges.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace mrv::brennix;
using mrv::brennix::test::TestHome;

namespace {

// Gives each test a new database in its own home and the version 70.63, at which object rows count
// and the granularity setting is asked for. Tests of older databases lower the version themselves.
class Privileges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedDatabase::create(home.path("vureda.ddd")));
        ASSERT_TRUE(conn.ADODBConnection()->open(home.path("vureda.ddd")));
        setVersion(70, 63);
    }
    // The version outlives the fixture, so it is set back for whichever test runs next in this
    // program.
    void TearDown() override { setVersion(0, 0); }
    static void setVersion(int version, int revision)
    {
        // The object is gone when this function returns, but the values stay, because CGlobal
        // objects share them.
        CGlobal g;
        g.setVersion(static_cast<std::int16_t>(version));
        g.setRevision(static_cast<std::int16_t>(revision));
    }
    void granularity(int value)
    {
        // Opening for writing empties the file, so the setting written here is the one entry in
        // the registry file.
        QFile f(home.path("registry/HKLM.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[SOFTWARE\\MORVANE\\CaldrixPro]\nUserGranularity=dword:%1\n").arg(value).toUtf8());
    }
    void user(const QString& name, std::int32_t rtm)
    {
        ASSERT_EQ(conn.Execute(Sql("insert into sc (cod, rtm) values (?, ?)") << name << rtm), 0);
    }
    // usr and priv are variants so that a test can store NULL in either.
    void objpriv(std::int32_t id, int type, const QVariant& usr, const QVariant& priv)
    {
        ASSERT_EQ(conn.Execute(Sql("insert into objpriv (idObj, ObjType, usr, priv) values (?, ?, ?, ?)")
                               << id << type << usr << priv),
                  0);
    }
    // The registry is read once; each load here stands for a program started
    // after the setting was made.
    std::map<QString, std::int32_t> load(std::int32_t id, std::uint8_t type, UserPrivCollection* keep = nullptr)
    {
        UserPrivCollection local;
        // With keep the items go into the caller's collection, which may already hold some.
        // Without it a local one is used and only the returned map survives.
        UserPrivCollection& c = keep ? *keep : local;
        // Must come before Load, or a value read by an earlier load would hide the setting just
        // written.
        modUserGranularity::ForgetUserGranularity();
        UserPrivileges::Load(c, conn, id, type);
        std::map<QString, std::int32_t> out;
        for (const auto& item : c)
            out[item->usr] = item->priv;
        return out;
    }

    // Declared before conn and so destroyed after it: the database is closed before its folder
    // goes.
    TestHome home;
    C_DBConnection conn;
};

TEST_F(Privileges, RoleMasksBecomeObjectMasks)
{
    // In the row with 0x00400040, bit 6 adds bit 29 (0x20000000) and bit 22 adds bit 28
    // (0x10000000), which gives 0x30400040.
    const struct {
        const char* what;
        std::uint8_t type;
        int granularity;
        std::int32_t rtm;
        std::int32_t expected; // 0: no item
    } cases[] = {
        {"coarse bit 11, fine privileges in force", 1, 1, 0x00000800, 0x00000800},
        {"coarse bit 11 implies bits 23-26", 1, 0, 0x00000800, 0x07800800},
        {"bit 11 with fine bit 23", 1, 0, 0x00800800, 0x07800800},
        {"bit 31 set: no fine bit copied", 1, 0, static_cast<std::int32_t>(0x81000001u), 0x00000001},
        {"fine bits copied while in force", 1, 1, 0x01000001, 0x01000001},
        {"bit 6 implies 29, bit 22 implies 28", 1, 0, 0x00400040, 0x30400040},
        {"bits outside the camera set are dropped", 1, 0, 0x0007E780, 0},
        {"camera bits give a device nothing", 2, 0, 0x0000007C, 0},
        {"device: bits 22 and 24", 2, 0, 0x01400000, 0x11400000},
        {"device: bits 0, 1 and 22 only", 2, 0, 0x00000FFF, 0x00000003},
        // A device load does not ask for the setting: until something has
        // read it, the program holds 0 and coarse bits imply fine ones.
        {"device load keeps the program's value", 2, 1, 0x00400000, 0x10400000},
    };
    int n = 0;
    for (const auto& c : cases) {
        granularity(c.granularity);
        const QString name = QStringLiteral("u%1").arg(n++);
        user(name, c.rtm);
        const auto privs = load(5, c.type);
        if (c.expected == 0) {
            EXPECT_EQ(privs.count(name), 0u) << c.what;
        } else {
            // -1 stands for a missing item, so that a user who was not loaded shows as a failed
            // comparison and not as an exception from at().
            EXPECT_EQ(privs.count(name) ? privs.at(name) : -1, c.expected) << c.what;
        }
        // root gets the full mask of the object type although it has no row in sc.
        EXPECT_EQ(privs.at("root"), c.type == 1 ? 0x37F8187F : 0x10400003) << c.what;
        // Removes the user of this row, so that the next load sees its own user and root alone.
        ASSERT_EQ(conn.Execute("delete from sc"), 0);
    }
}

TEST_F(Privileges, ObjectRowsOverrideRolesForOneObject)
{
    granularity(0);
    user("alice", 0x1);
    user("bob", 0x2);
    user("carol", 0x4);
    objpriv(5, 1, "alice", 0x7);
    objpriv(5, 1, "ALICE", 0x9);           // the later row for the same user stands
    objpriv(5, 1, "root", 0x3);             // root too
    // Unlike a role mask that leaves no bits, which gives no item, a 0 in an object row is an
    // explicit setting and must stay visible.
    objpriv(5, 1, "bob", 0);                // a mask of 0 keeps the item
    objpriv(5, 1, "dave", 0xFF);            // no role, no item
    objpriv(5, 2, "carol", 0x1);            // another kind of object
    objpriv(6, 1, "carol", 0x1);            // another object
    objpriv(5, 1, "carol", QVariant());     // a NULL mask changes nothing
    const auto privs = load(5, modObjTypes::otCamera);
    // The maps are compared whole, so an item for dave would fail the test as well. The name keeps
    // the spelling of sc, "alice", although the later object row says "ALICE".
    EXPECT_EQ(privs, (std::map<QString, std::int32_t>{{"root", 0x3}, {"alice", 0x9}, {"bob", 0}, {"carol", 0x4}}));
}

TEST_F(Privileges, UsersNamedLikeRootOrAnotherUserAreSkipped)
{
    granularity(1);
    user("Ann", 0x1);
    // Differs from the built-in root by case alone. Were it loaded, its mask 0x1 could replace the
    // full one.
    user("ROOT", 0x1);
    user("zed", 0x2);
    // sc keeps user names unique without regard to case; a database filled
    // elsewhere may not, so the loader must cope with a duplicate too.
    ASSERT_EQ(conn.Execute("create table sc2 as select * from sc"), 0);
    // A table made from a select takes over the rows but not the unique rule, so the second
    // spelling of Ann can be inserted.
    ASSERT_EQ(conn.Execute("insert into sc2 values ('ann', NULL, 4)"), 0);
    ASSERT_EQ(conn.Execute("drop table sc"), 0);
    ASSERT_EQ(conn.Execute("alter table sc2 rename to sc"), 0);
    objpriv(5, 1, "zed", 0x10);

    UserPrivCollection c;
    const auto privs = load(5, 1, &c);
    EXPECT_EQ(privs.at("root"), 0x37F8187F);
    EXPECT_EQ(privs.at("zed"), 0x10) << "users after the skipped ones keep their privileges";
    // The three are root, Ann and zed.
    EXPECT_EQ(c.Count(), 3);
    // Keys are "k" and the user name, found without regard to case. The value 0x1 shows that the
    // first of the two Ann rows stands, not the later one with 4.
    EXPECT_EQ(c.Item("kANN")->priv, 0x1);

    // A second load without clearing leaves the collection as it was.
    c.Item("kzed")->priv = 0x20;
    load(5, 1, &c);
    EXPECT_EQ(c.Count(), 3);
    // The second load would have set 0x10 from the object row, so 0x20 proves that existing items
    // are not overwritten.
    EXPECT_EQ(c.Item("kzed")->priv, 0x20);
    UserPrivileges::Clear(c);
    EXPECT_EQ(c.Count(), 0);
}

TEST_F(Privileges, EmptyOrMissingUserTable)
{
    // With no users root is still there, here with the mask for a device.
    EXPECT_EQ(load(1, 2), (std::map<QString, std::int32_t>{{"root", 0x10400003}}));
    ASSERT_EQ(conn.Execute("drop table sc"), 0);
    EXPECT_TRUE(load(1, 2).empty()) << "a failed query adds nothing, not even root";
}

TEST_F(Privileges, OlderDatabasesGrantBit22AndIgnoreObjectRows)
{
    granularity(1);
    setVersion(60, 0);
    user("alice", 0x1);
    objpriv(5, 1, "alice", 0x7);
    // The role mask 0x1 gains bit 22 (0x00400000), which in turn implies bit 28 (0x10000000),
    // giving 0x10400001. The 0x7 of the object row plays no part.
    EXPECT_EQ(load(5, 1).at("alice"), 0x10400001) << "the camera load turned granularity off";

    UserPrivCollection c;
    c.Add(std::make_shared<c_UserPriv>(c_UserPriv{"alice", 0x7}), "kalice");
    EXPECT_EQ(UserPrivileges::Write(conn, 5, 1, c, true), 0);
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd("select count(*) from objpriv", conn), 0);
    EXPECT_EQ(r[0].toInt(), 1) << "objpriv is not written below version 70";
}

TEST_F(Privileges, GranularityComesFromTheDatabaseMachineFromRevision63)
{
    granularity(1);
    user("alice", 0x800);
    setVersion(70, 62);
    EXPECT_EQ(load(5, 1).at("alice"), 0x07800800) << "revision 62: not asked, granularity off";
    setVersion(70, 63);
    // The role mask is the same as before, but now the setting is asked for and in force, so bit
    // 11 no longer brings bits 23-26 with it.
    EXPECT_EQ(load(5, 1).at("alice"), 0x00000800);
}

TEST_F(Privileges, WriteReplacesTheObjectRows)
{
    objpriv(5, 1, "old", 1);
    objpriv(5, 2, "device", 2);
    UserPrivCollection c;
    c.Add(std::make_shared<c_UserPriv>(c_UserPriv{"root", 0x37F8187F}), "kroot");
    // The apostrophe checks that a user name reaches the database as data and cannot break the
    // statement.
    c.Add(std::make_shared<c_UserPriv>(c_UserPriv{"O'Neil", 0x5}), "kO'Neil");
    c.Add(std::make_shared<c_UserPriv>(c_UserPriv{"", 0x1}), "k");
    EXPECT_EQ(UserPrivileges::Write(conn, 5, 1, c, false), 0);
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd("select usr from objpriv where idObj=5 and ObjType=1", conn), 0);
    EXPECT_EQ(r["usr"].toString(), "old") << "nothing changes unless marked";

    EXPECT_EQ(UserPrivileges::Write(conn, 5, 1, c, true), 0);
    // Ordering by rowid shows the rows as they were inserted, which is the order of the
    // collection.
    ASSERT_EQ(r.OpenRcd("select usr, priv from objpriv where idObj=5 and ObjType=1 order by rowid", conn), 0);
    EXPECT_EQ(r.RecordCount(), 3);
    EXPECT_EQ(r["usr"].toString(), "root");
    r.MoveNext();
    EXPECT_EQ(r["usr"].toString(), "O'Neil");
    EXPECT_EQ(r["priv"].toInt(), 5);
    r.MoveNext();
    EXPECT_TRUE(r["usr"].isNull()) << "an empty user name is stored as NULL";
    ASSERT_EQ(r.OpenRcd("select count(*) from objpriv where ObjType=2", conn), 0);
    EXPECT_EQ(r[0].toInt(), 1) << "rows of other objects stay";

    UserPrivileges::Clear(c);
    // An empty collection that is marked as changed still deletes: the object is left with no rows
    // of its own.
    EXPECT_EQ(UserPrivileges::Write(conn, 5, 1, c, true), 0);
    ASSERT_EQ(r.OpenRcd("select count(*) from objpriv where idObj=5 and ObjType=1", conn), 0);
    EXPECT_EQ(r[0].toInt(), 0);
}

TEST(ExpandPrivileges, SetsOnlyImpliedBits)
{
    std::thread([] {
        using modUserGranularity::ExpandPrivileges;
        // Sets the value directly, without the registry. Any result for the unforced call below
        // rests on it being nonzero.
        modUserGranularity::setGranularityValue(3);
        std::int32_t m = 0x00400840;
        ExpandPrivileges(m, false, 0, 1);
        EXPECT_EQ(m, 0x00400840) << "in force: nothing implied";
        ExpandPrivileges(m, true, 0, 1);
        // Bit 11 adds 0x07800000, bit 22 adds 0x10000000 and bit 6 adds 0x20000000 to the
        // 0x00400840 that was there.
        EXPECT_EQ(m, 0x37C00840) << "forced: bits 23-26, 28, 29";
        m = 0;
        // The third argument offers all the fine bits for copying, but the last one is 0, so the
        // mask stays empty.
        ExpandPrivileges(m, true, 0x37800000, 0);
        EXPECT_EQ(m, 0) << "no copy without the copy flag";
    }).join();
}

} // namespace
