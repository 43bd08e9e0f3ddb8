// The add-objects dialog: what it offers (not on the map yet, seen by the
// user, kinds in their order, each by name) and what OK and Cancel store.
#include "MapsHome.h"

#include "maps/frmAddObjsToMap.h"

#include <QImage>
#include <QTreeWidget>

namespace mrv::mapstest {
namespace {

using mrv::client::frmAddObjsToMap;

// Fills the object tables and two maps. In objmap, objtype 0 is a camera, 1 a view, 2 a salvo, 3 a
// map and 4 a device. Map 0 already holds camera 4 and map 1, while camera 5 stands on map 1 only.
class AddObjects : public MapsHome {
protected:
    void SetUp() override
    {
        MapsHome::SetUp();
        exec(Sql("insert into maps (id,filename,nm) values (1,'default.jpg','Other')"));
        // Named Z so that it would come last if the list were ordered by name alone; it is
        // expected first because views come before the other kinds.
        exec(Sql("insert into vr (cod,nm) values (1,'Z view')"));
        exec(Sql("insert into grpvr (cod,nm) values (2,'Salvo')"));
        exec(Sql("insert into ref (cod,nm,brnd,mdl) values (3,'A camera','AXIS','')"));
        exec(Sql("insert into ref (cod,nm,brnd,mdl) values (4,'B camera on the map','AXIS','')"));
        exec(Sql("insert into ref (cod,nm,brnd,mdl) values (5,'C camera elsewhere','NOSUCH','x')"));
        exec(Sql("insert into netzemb (cod,nm,brnd,mdl) values (6,'Door module','MOXA','ioLogik E1210')"));
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,4,0,0,0)"));
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (1,5,0,0,0)"));
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,3,0,0)"));
    }
    // Joins item i of the dialog's data with row i of the tree, so a difference in their order
    // shows up as a wrong pair.
    static QStringList offered(const frmAddObjsToMap& d)
    {
        QStringList out;
        for (int i = 0; i < d.itemCount(); ++i)
            out << maps::Tag(d.item(i).letter, d.item(i).id) + ' ' + d.lvwObjs->topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(AddObjects, OffersWhatIsNotOnTheMapKindByKind)
{
    frmAddObjsToMap d;
    d.setMapID(0);
    // Views, salvos, cameras, devices; a camera of another map is offered,
    // one of this map is not, maps never are (the installation's own
    // virtual module is device 0).
    EXPECT_EQ(offered(d), (QStringList{"G1 Z view", "S2 Salvo", "C3 A camera", "C5 C camera elsewhere",
                                       "I6 Door module", "I0 Morvane Virtual ZEMB"}));
    EXPECT_EQ(d.item(3).icon, maps::kUnknownIcon);
    // Every row shows a picture of its kind: salvos and the virtual module,
    // whose models have none of their own, too.
    for (int i = 0; i < d.itemCount(); ++i) {
        SCOPED_TRACE(d.lvwObjs->topLevelItem(i)->text(0).toStdString());
        EXPECT_EQ(d.lvwObjs->topLevelItem(i)->checkState(0), Qt::Unchecked);
        const QImage picture = d.lvwObjs->topLevelItem(i)->icon(0).pixmap(16, 16).toImage();
        ASSERT_FALSE(picture.isNull());
        // A picture can have a size and still be fully transparent, so isNull is not enough; one
        // pixel with alpha above zero counts as drawn.
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; ++y)
            for (int x = 0; x < picture.width() && !drawn; ++x)
                drawn = qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << "a blank picture";
    }
}

TEST_F(AddObjects, OtherUsersSeeByTheirRights)
{
    // objpriv numbers the kinds differently from objmap: here 1 is a camera and 4 a salvo.
    // 0x400000 is bit 22, the view right; ann has it on camera 3 but not on camera 5, where her
    // row holds only 1.
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (3,1,'ann',?)") << 0x400000);
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (5,1,'ann',1)"));
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (2,4,'bob',?)") << 0x400000);
    struct Case {
        const char* user;
        std::int32_t privs;
        int version;
        QStringList tags;
    };
    // At level 70 an own row decides, an object without rows follows the user's general mask, and
    // one with only other users' rows is hidden. So ann's mask with bit 22 adds G1, I6 and I0 to
    // C3 but not S2, and an empty mask leaves C3 alone. At level 60 the rows and the mask do not
    // matter.
    for (const Case& c : {Case{"ann", 0x400000, 70, {"G1", "C3", "I6", "I0"}}, Case{"ann", 0, 70, {"C3"}},
                          Case{"ann", 0, 60, {"G1", "S2", "C3", "C5", "I6", "I0"}}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.user).arg(c.privs).arg(c.version).toStdString());
        mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(c.version));
        setUser(QString::fromLatin1(c.user), c.privs, true);
        const maps::Candidates found = maps::ObjectsToAdd(db, 0, maps::MapUser::Current(), c.version);
        QStringList tags;
        for (const maps::Candidate& o : found.items)
            tags << maps::Tag(o.letter, o.id);
        EXPECT_EQ(tags, c.tags);
    }
}

TEST_F(AddObjects, OkPlacesTheTickedUnplacedAndLogsThem)
{
    frmMaps* w = window();
    w->LoadMap(0);
    auto* d = new frmAddObjsToMap;
    d->frm = w;
    d->setMapID(0);
    d->MapNm = QStringLiteral("Top");
    // The test disables the window itself, so the isEnabled check after OK proves that the dialog
    // enabled it again.
    w->setEnabled(false);
    d->show();
    // Ticked in reverse, C3 before S2, yet the log is expected to name the salvo first: entries
    // follow the list, not the order of ticking.
    d->lvwObjs->topLevelItem(2)->setCheckState(0, Qt::Checked); // C3
    d->lvwObjs->topLevelItem(1)->setCheckState(0, Qt::Checked); // S2
    ASSERT_TRUE(d->cmdOK_Click());
    QApplication::processEvents();
    EXPECT_TRUE(w->isEnabled());
    // x=-1 selects the new rows, since those of the fixture stand at 0; -1 in both coordinates
    // marks an object not placed yet.
    EXPECT_EQ(rows("select objtype,objid,x,y from objmap where mapid=0 and x=-1 order by objtype"),
              (QStringList{"0|3|-1|-1", "2|2|-1|-1"}));
    EXPECT_EQ(logged(5063), (QStringList{"Salvo\tSalvo\tTop", text(144) + "\tA camera\tTop"}));
    EXPECT_GE(iconOf(*w, "C3"), 0);
    EXPECT_GE(iconOf(*w, "S2"), 0);
}

TEST_F(AddObjects, CancelAndFailedWritesStoreNothing)
{
    frmMaps* w = window();
    w->LoadMap(0);
    const QStringList before = rows("select * from objmap order by mapid,objid,objtype");
    {
        auto* d = new frmAddObjsToMap;
        d->frm = w;
        d->setMapID(0);
        w->setEnabled(false);
        d->show();
        d->lvwObjs->topLevelItem(0)->setCheckState(0, Qt::Checked);
        d->cmdCancel_Click();
        QApplication::processEvents();
        EXPECT_TRUE(w->isEnabled());
    }
    // The second insert fails: the first is not kept either.
    exec(Sql("create trigger no_devices before insert on objmap when new.objtype=4 begin "
             "select raise(abort, 'refused'); end"));
    auto* d = new frmAddObjsToMap;
    d->frm = w;
    d->setMapID(0);
    d->show();
    d->lvwObjs->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Row 4 is I6, a device, which the trigger refuses. Row 0, the view, is accepted before it, so
    // the table stays unchanged only if both inserts are undone together.
    d->lvwObjs->topLevelItem(4)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(home.boxes.messages.size(), 1);
    EXPECT_EQ(rows("select * from objmap order by mapid,objid,objtype"), before);
    EXPECT_TRUE(logged(5063).isEmpty());
    // The failed OK leaves the dialog open, so the test has to close it.
    d->cmdCancel_Click();
    QApplication::processEvents();
}

} // namespace
} // namespace mrv::mapstest
