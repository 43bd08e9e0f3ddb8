// The positions page's parts on their own: the camera's preset numbering by
// make, the wait for a camera's answer with the page disabled, and the PTZ
// pad's events as requests and user-log entries.
#include "PropsHome.h"
#include "TestPeer.h"

#include "camerapages/CameraWait.h"
#include "camerapages/PositionsPad.h"
#include "camerapages/PresetNumbering.h"

#include "liveviewer/ViewerStream.h"
#include "liveviewer/PtzPadWindow.h"
#include "mrvlang/mdl_ml.h"

#include "Falloway/CCamQuery.h"
#include "Quillon/C_Cam.h"

#include <QTimer>
#include <QWidget>

using namespace mrv::cameraprops::test;
namespace ptz = mrv::client::ptz;
using mrv::lang::mdl_ml::GetText;

TEST(PresetNumbering, NumbersAndRequestFormByMake)
{
    struct Case {
        const char* make;
        const char* model;
        int num;
        std::vector<long> used;
        int expected;
    } cases[] = {
        {"PANASONIC", "X", 1, {1, 2}, 3},
        {"SONY", "X", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, -1},
        {"DLINK", "X", 1, {}, 0},
        // Stored as the number less one.
        {"CISCO", "X", 1, {1, 2}, 2},
        {"HIKVISION", "X", 1, {1}, 2},
        {"3S", "3S S4071", 2, {16}, 17},
        {"3S", "3S S4071", 5, {}, -1},
        {"3S", "N5071", 1, {0}, 1},
        // Makes that number their presets themselves.
        {"AXIS", "X", 1, {0, 1}, 0},
        {"", "X", 1, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ptz::LowestFreeNumber(ptz::PresetNumbersFor(c.make, c.model, c.num), c.used), c.expected)
            << c.make << " " << c.model << " " << c.num;

    struct Way {
        const char* make;
        int api;
        const char* model;
        std::optional<std::tuple<int, bool, int>> way;
    } ways[] = {
        {"PANASONIC", 2, "X", std::tuple{8, true, 0}}, {"PANASONIC", 4, "X", std::nullopt},
        {"SONY", 2, "X", std::tuple{16, true, 0}},     {"VIVOTEK", 2, "X", std::tuple{19, false, 0}},
        {"CISCO", 2, "X", std::tuple{8, false, 1}},    {"3S", 2, "3S S4071", std::tuple{32767, true, 0}},
        {"3S", 2, "N5071", std::tuple{63, true, 0}},   {"TRUVISION", 2, "X", std::tuple{256, true, 0}},
        {"AXIS", 2, "X", std::nullopt},
    };
    for (const Way& w : ways) {
        const auto got = ptz::PresetAddWayFor(w.make, w.api, w.model);
        ASSERT_EQ(got.has_value(), w.way.has_value()) << w.make << " " << w.api;
        if (got) {
            EXPECT_EQ(std::tuple(got->highest, got->numberedText, got->plus), *w.way) << w.make;
        }
    }
}

// The page is disabled while the camera is asked and given back as it was;
// an error page is no answer; a page closed during a wait ends it.
TEST(CameraWait, AnswerErrorPageAndClosedPage)
{
    mrv::desktoptest::ensureApp();
    mrv::falloway::test::Peer camera;
    camera.route("/position", 200, "pan=1");
    camera.route("/refused", 200, "<html><title>401 Unauthorized</title></html>");
    mrv::falloway::CCamQuery query;
    QWidget page;
    bool disabledMeanwhile = false;
    QObject::connect(&query, &mrv::falloway::CCamQuery::OnStateChange, &page,
                     [&](short) { disabledMeanwhile = !page.isEnabled(); });
    QString reply;
    ASSERT_TRUE(mrv::client::WaitForAnswer(page, query, QString::fromStdString(camera.base() + "/position"), &reply));
    EXPECT_EQ(reply, "pan=1");
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(page.isEnabled());

    page.setEnabled(false);
    EXPECT_FALSE(mrv::client::WaitForAnswer(page, query, QString::fromStdString(camera.base() + "/refused"), &reply));
    EXPECT_TRUE(reply.contains("401"));
    EXPECT_FALSE(page.isEnabled());
    camera.takeLog();
    EXPECT_FALSE(mrv::client::WaitForAnswer(page, query, QString(), &reply));
    EXPECT_TRUE(camera.takeLog().isEmpty());

    auto* closing = new QWidget;
    QTimer::singleShot(0, closing, &QObject::deleteLater);
    EXPECT_THROW(mrv::client::WaitOnPage(*closing, 600000), mrv::client::PageClosed);
}

// Each pad event is one request in order with the page's others, a zoom
// key's stop after the answers; the pad closed from the page logs its end.
TEST(PositionsPad, EventsBecomeRequestsAndEntries)
{
    PropsHome home;
    home.camera(1, "Dome", "AXIS", "AXIS Q6135-LE PTZ Network Camera");
    auto record = home.load(1);
    auto driver = mrv::client::ViewerStream::DriverFor(*record);
    QWidget page, list, picture;
    QStringList sent, logged;
    mrv::client::PositionsPad pads(
        page, list, picture,
        {[&]() -> mrv::quillon::C_Cam& { return *driver; },
         [&](const QString& url, bool afterAnswers) { sent << (afterAnswers ? "after " : "") + url; },
         [&](std::int32_t id, const QStringList& head) { logged << QString::number(id) + " " + head.join('|'); },
         [] { return QStringLiteral("Dome"); }});
    pads.Open(0);
    mrv::client::PtzPadWindow* pad = pads.pad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->windowTitle(), "Dome");
    emit pad->ArrowsClick(1);
    emit pad->ArrowsClick(-2);
    emit pad->PadMove(10, -20);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], driver->PTZMoveDir(1).toString());
    EXPECT_EQ(sent[1], "after " + driver->PTZMoveDir(-2).toString());
    EXPECT_EQ(sent[2], driver->PTZContinuous(10, -20, 0).toString());
    pads.Close();
    EXPECT_EQ(pads.pad(), nullptr);
    EXPECT_EQ(logged, QStringList({"5062 " + GetText(5080), "5058 " + GetText(5079) + "|up",
                                   "5058 " + GetText(5079) + "|move stop,zoom,motor",
                                   "5058 " + GetText(5079) + "|Pan:10 Tilt:-20", "5081 " + GetText(5080)}));
}
