// The viewer's command table: the keys it builds, and its one dispatch that
// asks before every command, turns a refused check key back, hands other
// libraries' keys to their openers and survives a failing command.
#include "liveviewer/ViewerCommandTable.h"

#include "ViewerHome.h"

#include "mrvwindows/ToolbarStrip.h"

#include "database/CGlobal.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

#include <stdexcept>

using mrv::client::ViewerCommandTable;
using namespace mrv::client::test;

namespace {

struct Table {
    explicit Table(frmCamViewerb& viewer)
        : table(viewer, main, small,
                {[this](const QString& key) { return !refusing.contains(key); },
                 [this](const QString& key) { refused << key; },
                 [this](const QString& key, const char* what) { failed << key + ": " + what; }})
    {
        table.build();
    }
    QToolBar main, small;
    QStringList refusing, refused, failed;
    ViewerCommandTable table;
};

QStringList keysOf(const QToolBar& bar)
{
    QStringList keys;
    for (QAction* a : bar.actions())
        keys << a->objectName();
    return keys;
}

} // namespace

TEST(ViewerCommandTable, BuildsTheKeysOfBothToolbars)
{
    ViewerHome home;
    Table t(*home.viewer());
    EXPECT_EQ(keysOf(t.small), (QStringList{"tools", "fix"}));
    ASSERT_NE(t.table.button("fix"), nullptr);
    EXPECT_TRUE(t.table.button("fix")->isCheckable());
    EXPECT_TRUE(t.table.button("fix")->isChecked());
    QStringList camera;
    for (const auto& k : mrv::windows::ViewerKeys(mrv::windows::ViewerToolbar::Camera,
                                                  mrv::brennix::CGlobal::version()))
        camera << k.key;
    EXPECT_EQ(keysOf(t.main), camera);
    EXPECT_EQ(t.table.button("nosuchkey"), nullptr);
    // Every camera switch is a key of the toolbar.
    for (const ViewerCommandTable::FeatureSwitch& s : ViewerCommandTable::FeatureSwitches())
        EXPECT_TRUE(camera.contains(QString::fromLatin1(s.key))) << s.key;
}

TEST(ViewerCommandTable, EveryPressIsAskedForAndRunsItsKeysCommand)
{
    ViewerHome home;
    frmCamViewerb* viewer = home.viewer();
    Table t(*viewer);
    QStringList ran;
    t.table.add("zoom", [&](bool down) { ran << QStringLiteral("zoom %1").arg(down); });
    t.table.add("stretch", [&](bool) {
        ran << "stretch";
        throw std::runtime_error("no picture");
    });
    // A key of another library goes to its opener, with the viewer; a
    // command of the table comes first.
    frmCamViewerb* openedWith = nullptr;
    ViewerCommandTable::setPopupOpener("snapshot", [&](frmCamViewerb& v) -> QWidget* {
        openedWith = &v;
        return nullptr;
    });
    ViewerCommandTable::setPopupOpener("zoom", [&](frmCamViewerb&) -> QWidget* {
        ran << "zoom's opener";
        return nullptr;
    });

    EXPECT_TRUE(t.table.run("zoom"));
    EXPECT_TRUE(t.table.button("zoom")->isChecked());
    EXPECT_TRUE(t.table.run("zoom"));
    EXPECT_TRUE(t.table.run("stretch"));
    EXPECT_EQ(t.failed, QStringList{"stretch: no picture"}) << "what it did stays done";
    EXPECT_TRUE(t.table.run("snapshot"));
    EXPECT_EQ(openedWith, viewer);
    EXPECT_EQ(ran, (QStringList{"zoom 1", "zoom 0", "stretch"}));

    // A refused press runs nothing and leaves a check key as it was.
    t.refusing = QStringList{"zoom", "rollback"};
    EXPECT_FALSE(t.table.run("zoom"));
    EXPECT_FALSE(t.table.button("zoom")->isChecked());
    t.table.button("zoom")->trigger(); // a click
    EXPECT_FALSE(t.table.button("zoom")->isChecked());
    EXPECT_FALSE(t.table.run("rollback"));
    EXPECT_EQ(t.refused, (QStringList{"zoom", "zoom", "rollback"}));
    EXPECT_EQ(ran.size(), 3);
    EXPECT_FALSE(t.table.run("nosuchkey"));
    EXPECT_FALSE(t.table.press("nosuchkey"));
}
