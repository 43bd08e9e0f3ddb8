// The per-object privileges page on the installation's database: who is
// listed for each kind, what ticking changes, and what is written back.
#include "desktoptest/DesktopTest.h"

#include "mrvprivs/frmprivs.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "mrvlang/mdl_ml.h"

#include <QTreeWidget>

namespace mrv::privs {
namespace {

using mrv::brennix::Sql;

// Three users cover the cases: anna's role has 0x400000, o'brien's lacks it and his name puts a
// quote into the SQL, and guest's role has no bits at all.
class Privs : public ::testing::Test {
protected:
    Privs()
    {
        // Version and granularity are global and outlive a test, so both are set before each one.
        mrv::brennix::CGlobal::setGlobalVersion(70);
        mrv::brennix::modUserGranularity::setGranularityValue(0);
        home.addUser(QStringLiteral("anna"), QStringLiteral("Anna-Password-1"), 0x400000 | 0x1 | 0x40);
        home.addUser(QStringLiteral("o'brien"), QStringLiteral("Obrien-Password-1"), 0x2 | 0x40 | 0x1000);
        home.addUser(QStringLiteral("guest"), QStringLiteral("Guest-Password-1"), 0);
        EXPECT_TRUE(home.openConnection(db));
    }
    // One test lowers the version to 60; this puts it back even when that test stops early.
    ~Privs() override { mrv::brennix::CGlobal::setGlobalVersion(70); }
    QStringList listed(const frmprivs& page) const
    {
        QStringList out;
        for (int i = 0; i < page.lvwUsers->topLevelItemCount(); ++i)
            out << page.lvwUsers->topLevelItem(i)->text(0);
        return out;
    }
    mrv::desktoptest::TestHome home;
    mrv::brennix::C_DBConnection db;
};

TEST_F(Privs, ViewsListUsersWithAMaskAndWriteOnlyAChange)
{
    // Stored before setMode, which reads the rows at once. The doubled quote is SQL's way to write
    // one inside a string.
    home.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (5,3,'o''brien',1)"));
    frmprivs page(db);
    page.setCod(5);
    page.setMode(2);
    EXPECT_EQ(listed(page), (QStringList{"anna", "o'brien"})); // guest has no bit
    // Her role is 0x400041; a view keeps 0x400000 and the two lowest bits, so 0x40 drops out.
    EXPECT_EQ(page.userMask("anna"), 0x400001);
    EXPECT_EQ(page.userMask("o'brien"), 1); // the stored row wins
    EXPECT_EQ(page.tvwpriv->topLevelItemCount(), 3);
    EXPECT_EQ(page.RefreshData(), 0);
    // No box was changed, so the single row stays and anna gets none.
    EXPECT_EQ(home.rows("select usr,priv from objpriv where ObjType=3"), QStringList{"o'brien|1"});

    page.selectUser("o'brien");
    EXPECT_EQ(page.node(0x1)->checkState(0), Qt::Checked);
    page.setNode(0x400000, true);
    page.setNode(0x2, false); // not held: unchanged
    EXPECT_EQ(page.userMask("o'brien"), 0x400001);
    EXPECT_EQ(page.RefreshData(), 0);
    // One changed user rewrites the rows of all listed users: anna was not touched, yet now has
    // her row. 4194305 is 0x400001.
    EXPECT_EQ(home.rows("select usr,priv from objpriv where ObjType=3 order by usr"),
              (QStringList{"anna|4194305", "o'brien|4194305"}));
}

TEST_F(Privs, BelowLevel70EveryUserSeesAndNothingIsWritten)
{
    mrv::brennix::CGlobal::setGlobalVersion(60);
    frmprivs page(db);
    page.setCod(5);
    page.setMode(4);
    // Guest appears here although his role is 0, because below level 70 everybody is given
    // 0x400000.
    EXPECT_EQ(listed(page), (QStringList{"anna", "guest", "o'brien"}));
    EXPECT_EQ(page.userMask("guest"), 0x400000);
    page.selectUser("guest");
    // A real change, so that it is the level and not an unchanged page that keeps the table empty.
    page.setNode(0x1, true);
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(home.rows("select count(*) from objpriv"), QStringList{"0"});
}

TEST_F(Privs, RecordingsListEveryUserAndAUserTheCameraLacksCannotSeeThem)
{
    home.exec(Sql("insert into ref (cod,nm,imageproc) values (3,'Gate','')"));
    // Type 1 stands for role bit 0x1000000, which none of the three roles was given, so 0x800 is
    // in no mask below.
    home.exec(Sql("insert into recs (id,camid,rectype) values (9,3,1)"));
    // Anna's camera row lets her see the camera and its recordings; o'brien
    // has none (his role lacks the camera's 0x400000).
    home.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (3,1,'anna',4194368)"));
    frmprivs page(db);
    page.setCod(9);
    page.setMode(5);
    EXPECT_EQ(listed(page), (QStringList{"anna", "guest", "o'brien"}));
    EXPECT_EQ(page.userMask("anna") & 0x40, 0x40);
    // His role 0x1042 does hold 0x40, but the camera does not list him, so that bit is refused.
    // 0x1000 is taken straight from the role, and 0x2 plays no part for recordings.
    EXPECT_EQ(page.userMask("o'brien"), 0x1000);
    EXPECT_EQ(page.userMask("guest"), 0);
    // Nothing ticked: nothing written.
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(home.rows("select count(*) from objpriv where ObjType=6"), QStringList{"0"});
    page.selectUser("o'brien");
    page.setNode(0x40, true);
    EXPECT_EQ(page.RefreshData(), 0);
    // Seeing a recording brings seeing its camera's recordings with it.
    EXPECT_EQ(home.rows("select priv from objpriv where ObjType=6 and usr='o''brien'"),
              QStringList{QString::number(0x1000 | 0x40 | 0x400000)});
    // Guest was neither selected nor ticked; the rewrite still gives him a row, with mask 0.
    EXPECT_EQ(home.rows("select priv from objpriv where ObjType=6 and usr='guest'"), QStringList{"0"});
}

TEST_F(Privs, AProgramsMasksGoBackIntoItsCollection)
{
    mrv::brennix::UserPrivCollection privileges;
    bool privChanged = false;
    int loads = 0;
    // Uses the same "k" plus name keys as the page, so the entry it hands back can be looked up as
    // "kanna" at the end.
    const auto add = [&](const char* user, std::int32_t priv) {
        auto e = std::make_shared<mrv::brennix::c_UserPriv>();
        e->usr = QString::fromLatin1(user);
        e->priv = priv;
        privileges.Add(e, QStringLiteral("k") + e->usr);
    };
    ProgramPrivileges p;
    p.privileges = &privileges;
    p.privChanged = &privChanged;
    p.code = [] { return -1; }; // a new program: its masks are loaded first
    p.loadUserPrivs = [&] {
        ++loads;
        // Put in first to show that root is skipped and anna heads the list.
        add("root", 645184);
        add("anna", 0x4000 | 0x40);
    };
    frmprivs page(db);
    page.setDbProg(p);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(listed(page), QStringList{"anna"});
    // Mode 6 has eight nodes, one of which shows only with fine privileges, and the fixture set
    // the granularity to 0.
    EXPECT_EQ(page.tvwpriv->topLevelItemCount(), 7);
    // Needs no selectUser, since loading selects the first user, and anna is the only one.
    EXPECT_EQ(page.node(0x4000)->checkState(0), Qt::Checked);
    page.setNode(0x10000, true);
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_TRUE(privChanged);
    ASSERT_EQ(privileges.Count(), 1); // root is not handed back
    EXPECT_EQ(privileges.Item(QStringLiteral("kanna"))->priv, 0x4000 | 0x40 | 0x10000);
}

// Every privilege of every kind of object is captioned, and no two alike:
// a tick without words cannot be given knowingly.
TEST_F(Privs, EveryNodeOfEveryKindHasItsOwnCaption)
{
    // Brings in the nodes shown only with fine privileges, so that their captions are checked too.
    mrv::brennix::modUserGranularity::setGranularityValue(1);
    frmprivs page(db);
    page.setCod(5);
    for (std::int16_t mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        // The tree depends on the mode and the granularity alone, so captions can be checked
        // without a camera, device, program or recording behind the page.
        page.setMode(mode);
        QStringList captions;
        for (int i = 0; i < page.tvwpriv->topLevelItemCount(); ++i)
            captions << page.tvwpriv->topLevelItem(i)->text(0);
        EXPECT_FALSE(captions.isEmpty());
        EXPECT_FALSE(captions.contains(QString())) << captions.join('|').toStdString();
        // removeDuplicates returns how many entries it took out, so 0 means that all captions
        // differ.
        EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join('|').toStdString();
    }
    mrv::brennix::modUserGranularity::setGranularityValue(0);
}

// A camera's snapshots privilege speaks the operator's language, as a
// translator changed the texts.
TEST_F(Privs, TheSnapshotsPrivilegeIsCaptionedInTheOperatorsLanguage)
{
    // Loaded before setDBCam, because captions are fetched when the tree is built; a tree already
    // standing would keep the old words.
    home.loadChangedTexts({{20115, QString::fromUtf8("Instantáneas")}});
    frmprivs page(db);
    // An unloaded camera is enough, as the test looks at the tree and not at the users.
    mrv::brennix::C_DBCam camera;
    page.setDBCam(&camera);
    ASSERT_NE(page.node(0x200000), nullptr);
    EXPECT_EQ(page.node(0x200000)->text(0), QString::fromUtf8("Instantáneas"));
    mrv::lang::mdl_ml::FreeLanguage();
}

} // namespace
} // namespace mrv::privs
