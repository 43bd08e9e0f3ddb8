// The user's rights on a camera of the fixture database and the rights and
// picture each toolbar key needs.
#include "liveviewer/ViewerRights.h"

#include "ViewerHome.h"

#include "camera/C_DBCam.h"

#include <gtest/gtest.h>

using namespace mrv::client::test;
namespace ViewerRights = mrv::client::ViewerRights;

// Holds passes only when every requested bit is set: asking for kRightPtz | kRightRecord fails for
// "operator", who was granted kRightPtz but not kRightRecord.
TEST(ViewerRights, TheUsersEntryOnTheCameraHoldsItsRights)
{
    ViewerHome home;
    home.addCamera(1, "AXIS");
    home.grant("operator", 1, kLive | frmCamViewerb::kRightPtz);
    home.grant("halflive", 1, 1 << 22); // one of the two live bits
    mrv::brennix::C_DBCam record;
    record.setDBConn(&home.db);
    // The checks below read this record, so a failed load ends the test here instead of producing
    // misleading mismatches.
    ASSERT_EQ(record.LoadCamera(1), 0);

    // "root" is expected to be listed although this test grants it nothing. "nobody" asks for 0
    // bits and must still be refused: an empty request does not pass for a user without an entry.
    const struct {
        const char* user;
        bool listed;
        std::int32_t bits;
        bool holds;
    } cases[] = {
        {"root", true, frmCamViewerb::kRightProperties | kLive, true},
        {"operator", true, kLive, true},
        {"operator", true, frmCamViewerb::kRightPtz, true},
        {"operator", true, frmCamViewerb::kRightPtz | frmCamViewerb::kRightRecord, false},
        {"halflive", true, kLive, false},
        {"nobody", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(ViewerRights::Listed(record, c.user), c.listed);
        EXPECT_EQ(ViewerRights::Holds(record, c.user, c.bits), c.holds);
    }
}

TEST(ViewerRights, EachKeyNeedsItsRightAndSomeThePicture)
{
    // The two requirements are independent: "controlb" needs both a right and the picture, "rec"
    // only a right, "zoom" only the picture and "tools" neither. A right of 0 means that no bit is
    // required.
    const struct {
        const char* key;
        std::int32_t right;
        bool picture;
    } cases[] = {
        {"rec", frmCamViewerb::kRightRecord, false},        {"stop", frmCamViewerb::kRightRecord, false},
        {"joystick", frmCamViewerb::kRightPtz, false},      {"controlb", frmCamViewerb::kRightPtz, true},
        {"prepos", frmCamViewerb::kRightPresets, false},    {"activations", frmCamViewerb::kRightActivations, false},
        {"resolution", frmCamViewerb::kRightResolution, true}, {"snapshot", frmCamViewerb::kRightSnapshot, false},
        {"zoom", 0, true},                                  {"audio", 0, true},
        {"eventtext", 0, true},                             {"tools", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ViewerRights::OfKey(c.key), c.right);
        EXPECT_EQ(ViewerRights::NeedsPicture(c.key), c.picture);
    }
    // The table has just five picture keys, so this count also guards the ones it leaves out;
    // adding or removing a picture key means changing it.
    EXPECT_EQ(ViewerRights::PictureKeys().size(), 16);
}
