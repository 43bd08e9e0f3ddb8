// The viewers' main toolbar: one key order for the camera and the device
// viewer, parting only where each viewer names a key its own way.
#include "mrvwindows/ToolbarStrip.h"

#include "desktoptest/DesktopTest.h"

#include "mrvlang/mdl_ml.h"

#include <gtest/gtest.h>

#include <map>

using namespace mrv::windows;

namespace {

// Indexes the tips by key name, so that a test can look one up whatever its place in the toolbar.
// If a name came twice, the later tip would replace the earlier.
std::map<QString, QString> tipsByKey(const std::vector<ViewerKey>& keys)
{
    std::map<QString, QString> tips;
    for (const ViewerKey& k : keys)
        tips[k.key] = k.tip;
    return tips;
}

} // namespace

TEST(ViewerKeys, DeviceViewerHasTheCameraOrderWithoutDewarpAndItsOwnCutFilterNames)
{
    const std::vector<ViewerKey> camera = ViewerKeys(ViewerToolbar::Camera, 30);
    const std::vector<ViewerKey> device = ViewerKeys(ViewerToolbar::Device, 30);
    // These sizes have to hold before the loop below runs: it indexes the camera's keys with the
    // device's count, which stays in range only while the device has no more keys than the camera.
    ASSERT_EQ(camera.size(), 24u);
    ASSERT_EQ(device.size(), 23u);
    EXPECT_EQ(camera.back().key, QStringLiteral("dewarp"));
    EXPECT_TRUE(camera.back().checkable);
    // The camera's one extra key stands last, so equal indexes name equal keys: indexes 0 to 22
    // are compared, and camera index 23 is dewarp.
    for (std::size_t i = 0; i < device.size(); ++i) {
        SCOPED_TRACE(device[i].key.toStdString());
        EXPECT_EQ(device[i].key, camera[i].key);
        EXPECT_EQ(device[i].checkable, camera[i].checkable);
    }
    const auto cameraTips = tipsByKey(camera);
    const auto deviceTips = tipsByKey(device);
    struct Case {
        const char* key;
        const char* camera;
        const char* device;
    };
    // The first two keys share a name but not a tip; zoom and eventtext are there to show that
    // other tips stay the same in both viewers.
    for (const Case& c : {Case{"ircutfilteron", "Day Mode", "IR Cut Filter ON"},
                          Case{"ircutfilteroff", "Night Mode", "IR Cut Filter OFF"},
                          Case{"zoom", "Zoom", "Zoom"},
                          Case{"eventtext", "Event Text", "Event Text"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(cameraTips.at(QString::fromLatin1(c.key)), QString::fromLatin1(c.camera));
        EXPECT_EQ(deviceTips.at(QString::fromLatin1(c.key)), QString::fromLatin1(c.device));
    }
}

TEST(ViewerKeys, ResolutionKeyNamesConnectionProfilesFromVersion40)
{
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    for (ViewerToolbar which : {ViewerToolbar::Camera, ViewerToolbar::Device}) {
        // 39 and 40 lie on the two sides of the boundary, so a comparison off by one fails here.
        EXPECT_EQ(tipsByKey(ViewerKeys(which, 39)).at(QStringLiteral("resolution")), GetTextOrEnglish(288));
        EXPECT_EQ(tipsByKey(ViewerKeys(which, 40)).at(QStringLiteral("resolution")), GetTextOrEnglish(546));
    }
}

TEST(ViewerKeys, TooltipsComeFromTheLoadedTexts)
{
    mrv::desktoptest::TestHome home;
    home.loadChangedTexts({{20506, QStringLiteral("Zum")}, {20523, QStringLiteral("Modo diurno")},
                           {20525, QStringLiteral("Filtro IR")}, {20531, QStringLiteral("Corregir")}});
    // The lists are built after the texts are loaded, since tipsByKey copies the tips as they
    // stand. The same key ircutfilteron takes text 20523 for the camera and 20525 for the device.
    const auto camera = tipsByKey(ViewerKeys(ViewerToolbar::Camera, 70));
    const auto device = tipsByKey(ViewerKeys(ViewerToolbar::Device, 70));
    EXPECT_EQ(camera.at(QStringLiteral("zoom")), QStringLiteral("Zum"));
    EXPECT_EQ(camera.at(QStringLiteral("ircutfilteron")), QStringLiteral("Modo diurno"));
    EXPECT_EQ(camera.at(QStringLiteral("dewarp")), QStringLiteral("Corregir"));
    EXPECT_EQ(device.at(QStringLiteral("zoom")), QStringLiteral("Zum"));
    EXPECT_EQ(device.at(QStringLiteral("ircutfilteron")), QStringLiteral("Filtro IR"));
}
