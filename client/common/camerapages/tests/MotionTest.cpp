// The motion detection window: the profile text, the list with add, save,
// delete and OK by database generation, the zones over the live picture of
// an MJPEG camera on loopback, and the motion test's filter block and graph.
#include "CamCtrlFixture.h"
#include "PropsHome.h"

#include "camerapages/MotionDetectionWindow.h"
#include "camerapages/MotionProfile.h"
#include "camerapages/PageCommon.h"
#include "camerapages/ZoneBox.h"

#include "cameraprops/CameraPropertiesWindow.h"
#include "mrvlang/mdl_ml.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <clocale>
#include <cstring>

using namespace mrv::cameraprops::test;
using mrv::client::MotionDetectionWindow;
using mrv::client::ZoneBox;
namespace motion = mrv::client::motion;
using mrv::lang::mdl_ml::GetText;

namespace {

void profile(PropsHome& home, int cam, int id, int type, const QString& name, const QString& params)
{
    home.exec(Sql("insert into ivprofiles (camid,profid,proctype,confname,params) values (?,?,?,?,?)")
              << cam << id << type << name << params);
}

QStringList keys(const MotionDetectionWindow& w)
{
    QStringList out;
    for (int i = 0; i < w.lvwIVProfiles->topLevelItemCount(); ++i)
        out << w.lvwIVProfiles->topLevelItem(i)->data(0, mrv::client::KeyRole).toString();
    return out;
}

QStringList profiles(mrv::brennix::C_DBCam& cam)
{
    QStringList out;
    for (const auto& p : cam.IVProfilesCll())
        out << QStringLiteral("%1/%2/%3/%4").arg(p->ProfID).arg(p->ProcType).arg(p->ProfName, p->Params);
    return out;
}

void select(MotionDetectionWindow& w, int row)
{
    QTreeWidgetItem* item = w.lvwIVProfiles->topLevelItem(row);
    w.lvwIVProfiles->setCurrentItem(item);
    w.lvwIVProfiles_ItemClick(item);
}

struct ModeGuard {
    ModeGuard() { mrv::client::g_MovDetChanged = false; }
    ~ModeGuard() { mrv::client::g_MovDetChanged = false; }
};

} // namespace

TEST(MotionProfiles, ParameterTextIsReadAndWrittenWithoutLocale)
{
    mrv::desktoptest::ensureApp();
    struct Case {
        const char* text;
        float threshold;
        int zones;
        int column;
        const char* written;
    } cases[] = {
        {"0", 0, 0, 0, "0"},
        {"", 0, 0, 0, "0"},
        {"4.5|250,100,300,400|0,0,200,1000", 4.5f, 2, 45, "4.5|250,100,300,400|0,0,200,1000"},
        {"0.3703704", 0.3703704f, 0, 4, "0.3703704"},
        {"x|0,0,1000,1000", 0, 1, 0, "0|0,0,1000,1000"},
        {"12.25abc", 12.25f, 0, 122, "12.25"},
    };
    // A machine with a decimal comma writes the same text.
    const char* saved = std::setlocale(LC_ALL, nullptr);
    const std::string before = saved ? saved : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        const motion::ProfileParams p = motion::ParseParams(QString::fromLatin1(c.text));
        EXPECT_FLOAT_EQ(p.threshold, c.threshold) << c.text;
        EXPECT_EQ(static_cast<int>(p.zones.size()), c.zones) << c.text;
        EXPECT_EQ(motion::ThresholdColumn(p.threshold), c.column) << c.text;
        EXPECT_EQ(motion::ComposeParams(p), QString::fromLatin1(c.written)) << c.text;
    }
    EXPECT_EQ(motion::ThresholdText(4.5f), "4.5");
    QLocale::setDefault(savedLocale);
    std::setlocale(LC_ALL, before.c_str());
    // A zone covering the whole picture.
    EXPECT_EQ(motion::ZoneOfBox(QRect(0, 0, 360, 270), 360, 270), (motion::Zone{0, 0, 1000, 1000}));
}

// Profiles of types 0 and 1 are listed, OK writes them back in list order
// with the audio profile kept, and a stored threshold stays as stored.
TEST(MotionProfiles, ListEditAndOkKeepTheOtherTypes)
{
    PropsHome home;
    ModeGuard guard;
    home.camera(1, "Gate");
    profile(home, 1, 0, 0, "Default", "4.5|250,100,300,400");
    profile(home, 1, 1, 1, "Night", "2");
    profile(home, 1, 2, 2, "Audio", "7");
    auto cam = home.load(1);
    MotionDetectionWindow w;
    w.setDBCam(cam.get());
    EXPECT_EQ(keys(w), QStringList({"k0", "k1"}));
    EXPECT_EQ(w.lvwIVProfiles->topLevelItem(0)->text(1), "1");
    EXPECT_EQ(w.lvwIVProfiles->topLevelItem(0)->text(2), "45");
    EXPECT_EQ(w.lvwIVProfiles->topLevelItem(1)->text(3), GetText(5257));
    // The first row is in the editor: its zone, its threshold.
    EXPECT_EQ(w.zones().shownZones().size(), 1u);
    EXPECT_EQ(w.txtName->text(), "Default");
    EXPECT_FLOAT_EQ(w.PicGraph->threshold(), 4.5f);
    EXPECT_EQ(w.zones().selectedZone(), -1);

    // The second row without zones; saved under a new name.
    select(w, 1);
    EXPECT_TRUE(w.zones().shownZones().empty());
    EXPECT_TRUE(w.chkFastAlgorithm->isChecked());
    w.txtName->setText("Night shift");
    w.imgSave_Click();
    // A new row: its id follows every profile of the camera (the audio one too).
    w.txtName->setText("Yard");
    w.chkFastAlgorithm->setChecked(false);
    w.imgAdd_Click();
    EXPECT_EQ(keys(w), QStringList({"k0", "k1", "k3"}));

    w.Cmd_Ok_Click();
    EXPECT_TRUE(mrv::client::g_MovDetChanged);
    EXPECT_EQ(profiles(*cam), QStringList({"2/2/Audio/7", "0/0/Default/4.5|250,100,300,400", "1/1/Night shift/2",
                                           "3/0/Yard/2"}));
    EXPECT_FLOAT_EQ(cam->um, 2.0f);
    ASSERT_GE(home.log.size(), 2);
    const QString head = QStringLiteral("Settings") + ' ' + GetText(525) + '\t' + GetText(144) + "\tGate";
    EXPECT_EQ(home.log[home.log.size() - 2], "5098 " + head);
    EXPECT_EQ(home.log.last(), "5081 " + head);
}

TEST(MotionProfiles, NewIdsDeleteAndPrograms)
{
    PropsHome home;
    ModeGuard guard;
    home.camera(1, "Gate");
    for (int id : {0, 1, 3})
        profile(home, 1, id, 0, QStringLiteral("P%1").arg(id), "1");
    home.exec("insert into prog (cod,nm) values (5,'Weekdays')");
    home.exec("insert into prog (cod,nm) values (6,'Nights')");
    home.exec("insert into progcam (cpr,ccam,ivprofile) values (5,1,1)");
    home.exec("insert into progcam (cpr,ccam,ivprofile) values (6,1,1)");
    home.exec("insert into progcam (cpr,ccam,ivprofile) values (6,2,3)");
    mrv::desktoptest::ScriptedBoxes boxes;
    auto cam = home.load(1);
    MotionDetectionWindow w;
    w.setDBCam(cam.get());
    w.imgAdd_Click();
    EXPECT_EQ(keys(w), QStringList({"k0", "k1", "k3", "k4"}));

    // The default profile is never deleted; one named by programs says which.
    select(w, 0);
    w.imgDel_Click();
    select(w, 1);
    w.imgDel_Click();
    EXPECT_EQ(keys(w), QStringList({"k0", "k1", "k3", "k4"}));
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0], GetText(1137) + "\r\n\r\nWeekdays, Nights");
    // Another camera's program does not hold this camera's profile.
    select(w, 2);
    w.imgDel_Click();
    EXPECT_EQ(keys(w), QStringList({"k0", "k1", "k4"}));
    w.imgAdd_Click();
    EXPECT_EQ(keys(w).last(), "k5");

    // Cancel leaves the record alone.
    const QStringList stored = profiles(*cam);
    w.Cmd_cancel_Click();
    EXPECT_EQ(profiles(*cam), stored);
    EXPECT_FALSE(mrv::client::g_MovDetChanged);
}

// Older databases: 5.0 to 6.9 keep one default profile from the editor,
// before 5.0 region rows and the threshold.
TEST(MotionProfiles, OkByDatabaseGeneration)
{
    for (int version : {60, 40}) {
        PropsHome home(version);
        ModeGuard guard;
        home.camera(1, "Gate");
        if (version >= 50) {
            profile(home, 1, 0, 0, "A", "1|0,0,500,500");
            profile(home, 1, 1, 0, "B", "2");
            profile(home, 1, 4, 0, "C", "3");
        }
        auto cam = home.load(1);
        MotionDetectionWindow w;
        w.setDBCam(cam.get());
        if (version < 50)
            w.zones().AddZone();
        // The operator sets the threshold with the line.
        w.PicGraph->PicGraph_MouseMove(Qt::LeftButton, w.PicGraph->height() / 2);
        const float t = w.PicGraph->threshold();
        const QString editor = w.EditorParams();
        w.Cmd_Ok_Click();
        EXPECT_FLOAT_EQ(cam->um, t) << version;
        if (version >= 50) {
            EXPECT_EQ(profiles(*cam), QStringList({"0/0/Default/" + editor})) << version;
        } else {
            ASSERT_EQ(cam->rgnsCll().Count(), 1);
            const auto r = cam->rgnsCll().Item(1);
            const motion::Zone z = motion::ZoneOfBox(w.zones().zone(0)->geometry(), w.zones().picW(), w.zones().picH());
            EXPECT_EQ(r->Left, z.left);
            EXPECT_EQ(r->Width, z.width);
            EXPECT_EQ(editor.count('|'), 1);
        }
    }
}

// Moves and resizes stay inside the picture; box 0 is reused; at most the
// seven zones the motion filter takes.
TEST(ZoneEditor, ZonesStayInsideThePictureAndAreAtMostSeven)
{
    PropsHome home;
    home.camera(1, "Gate");
    auto cam = home.load(1);
    MotionDetectionWindow w;
    w.setDBCam(cam.get());
    const int W = w.zones().picW(), H = w.zones().picH();
    const int first = w.zones().AddZone();
    ASSERT_EQ(first, 0);
    ZoneBox& box = *w.zones().zone(0);
    EXPECT_EQ(box.geometry(), QRect((W - 110) / 2, (H - 93) / 2, 110, 93));
    struct Drop {
        QPoint to;
        QPoint expected;
    } drops[] = {
        {{W + 50, 10}, {W - 110, 10}}, {{20, -30}, {20, 0}}, {{-5, H}, {0, H - 93}}, {{30, 40}, {30, 40}}};
    for (const Drop& d : drops) {
        w.zones().MoveZone(box, d.to);
        EXPECT_EQ(box.pos(), d.expected) << d.to.x() << "," << d.to.y();
    }
    // The sizing frame: a drag past the picture's edge stops at it.
    w.zones().ResizeZone(box, QRect(30, 40, W * 2, 50));
    EXPECT_EQ(box.geometry(), QRect(30, 40, W - 30, 50));
    const motion::Zone z = motion::ZoneOfBox(box.geometry(), W, H);
    EXPECT_LE(z.left + z.width, 1000);
    // A box wider than the picture ends at the left.
    w.zones().ResizeZone(box, QRect(0, 0, W, 20));
    w.zones().MoveZone(box, {100, 0});
    EXPECT_EQ(box.x(), 0);

    for (int i = 1; i < motion::kMaxZones; ++i)
        EXPECT_EQ(w.zones().AddZone(), i);
    EXPECT_EQ(w.zones().AddZone(), -1);
    EXPECT_EQ(w.zones().shownZones().size(), 7u);
    // Deleting box 0 keeps the others; the next zone is box 0 again.
    w.zones().RemoveZone(0);
    EXPECT_EQ(w.zones().shownZones().size(), 6u);
    EXPECT_EQ(w.zones().AddZone(), 0);
    EXPECT_EQ(w.zones().zone(0)->size(), QSize(W, 20));
    // Through the toolbar: delete without a selection does nothing.
    w.zones().SelectZone(255);
    const qsizetype logged = home.log.size();
    w.Tb_ButtonClick(2);
    EXPECT_EQ(home.log.size(), logged);
}

TEST(ZoneEditor, DecoderFormatAndStreamByRecord)
{
    PropsHome home;
    struct Case {
        const char* brand;
        int stream;
        int format;
        bool url;
    } cases[] = {{"AXIS", 0, 0, true},  {"BOSCH", 3, 2, true}, {"Bosch", 3, 1, true},
                 {"AXIS", 5, 3, true},  {"AXIS", 1, 0, false}, {"AXIS", 9, 0, false}};
    int cod = 1;
    for (const Case& c : cases) {
        home.camera(cod, "Cam", QLatin1String(c.brand));
        home.exec(Sql("update cxprofiles set stream=? where camid=?") << c.stream << cod);
        auto cam = home.load(cod);
        MotionDetectionWindow w;
        w.setDBCam(cam.get());
        EXPECT_EQ(w.Pic->decoderFormat(), c.format) << c.brand << c.stream;
        EXPECT_EQ(!w.Pic->mediaUrl().isEmpty(), c.url) << c.brand << c.stream;
        // Without a picture zones still work and are stored.
        EXPECT_GE(w.zones().AddZone(), 0);
        ++cod;
    }
}

// The live picture of an MJPEG camera: the toolbar comes with the first
// frame and a zone shows 150/255 of the picture over the selection colour.
TEST(ZoneEditor, LivePictureUnderTheZones)
{
    PropsHome home;
    const QColor green(0, 200, 0);
    camtest::MjpegServer camera(camtest::jpeg(green, 320, 240));
    home.exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags) values (1,'Yard','127.0.0.1',?,"
                  "'AXIS','AXIS M1065-L Network Camera','',0)")
              << camera.port());
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (1,0,'##DEFAULT##',0,0,25,50,0)");
    auto cam = home.load(1);
    MotionDetectionWindow w;
    w.show();
    EXPECT_FALSE(w.Tb->isEnabled());
    w.setDBCam(cam.get());
    const int zone = w.zones().AddZone();
    w.zones().SelectZone(255);
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return w.Tb->isEnabled() && w.Pic->decoderInitialised(); }, 30000));
    ASSERT_TRUE(mrv::desktoptest::spinUntil(
        [&] { return w.Pic->picture().pixelColor(5, 5).green() > 150; }, 30000));
    EXPECT_TRUE(w.Img->isHidden());
    ZoneBox* box = w.zones().zone(zone);
    const QImage grab = box->grab().toImage();
    const QColor got = grab.pixelColor(grab.width() / 2, grab.height() / 2);
    const QColor hi = box->palette().color(QPalette::Highlight);
    const double a = 150.0 / 255.0;
    const QColor pic = w.Pic->picture().pixelColor(box->x() + 5, box->y() + 5);
    EXPECT_NEAR(got.red(), a * pic.red() + (1 - a) * hi.red(), 3);
    EXPECT_NEAR(got.green(), a * pic.green() + (1 - a) * hi.green(), 3);
    EXPECT_NEAR(got.blue(), a * pic.blue() + (1 - a) * hi.blue(), 3);
    EXPECT_EQ(w.Pic->decoderInitialisations(), 1);
    if (qEnvironmentVariableIsSet("MRV_CAMERAPAGES_SHOTS"))
        w.grab().save(qEnvironmentVariable("MRV_CAMERAPAGES_SHOTS") + "/detmov.png");
}

// The test's filter block, levels against the threshold and the line.
TEST(MotionTest, FilterBlockLevelsAndThresholdLine)
{
    PropsHome home;
    home.camera(1, "Gate");
    profile(home, 1, 0, 0, "Default", "0");
    auto cam = home.load(1);
    MotionDetectionWindow w;
    w.setDBCam(cam.get());
    const int W = w.zones().picW(), H = w.zones().picH();

    // No zone: the whole picture.
    w.StartTest();
    EXPECT_TRUE(w.testRunning());
    EXPECT_EQ(w.lastFilterBlock(), QByteArray::fromHex("00190102"));
    w.StopTest();

    // Two zones, the first across the whole width; the fast algorithm box
    // does not change the rate byte.
    w.chkFastAlgorithm->setChecked(true);
    w.zones().AddZone();
    w.zones().ResizeZone(*w.zones().zone(0), QRect(0, 0, W, 50));
    w.zones().AddZone();
    w.zones().ResizeZone(*w.zones().zone(1), QRect(10, 60, 40, 30));
    w.StartTest();
    const QByteArray block = w.lastFilterBlock();
    ASSERT_EQ(block.size(), 36);
    EXPECT_EQ(block.left(4), QByteArray::fromHex("02190102"));
    auto at = [&](int offset) {
        std::int32_t v;
        std::memcpy(&v, block.constData() + offset, 4);
        return v;
    };
    EXPECT_EQ(at(4), 0);
    EXPECT_EQ(at(12), motion::RoundEven((W - 1) * 1000.0 / W));
    EXPECT_EQ(at(16), motion::RoundEven(49 * 1000.0 / H));
    EXPECT_EQ(at(20), motion::RoundEven(10 * 1000.0 / W));
    EXPECT_EQ(w.CamImg->keptProps(7), block);
    EXPECT_TRUE(w.zones().shownZones().empty());
    EXPECT_TRUE(w.zones().dragLocked());
    EXPECT_FALSE(w.tbAdd->isEnabled());

    // Levels: equal to the threshold is no motion.
    w.PicGraph->PicGraph_MouseMove(Qt::LeftButton, 100);
    const float t = w.PicGraph->threshold();
    auto level = [](float v) {
        QByteArray d(8, '\0');
        std::memcpy(d.data(), &v, 4);
        return d;
    };
    w.PicGraph->ShowLevel(level(t * 10));
    EXPECT_FALSE(w.PicGraph->markerRed());
    EXPECT_EQ(w.PicGraph->beeps(), 0);
    w.PicGraph->ShowLevel(level(t * 10 + 1));
    EXPECT_TRUE(w.PicGraph->markerRed());
    EXPECT_EQ(w.PicGraph->beeps(), 1);
    const int inner = w.PicGraph->contentsRect().width();
    for (int i = w.PicGraph->graphCursor(); i < inner; ++i)
        w.PicGraph->ShowLevel(level(0));
    EXPECT_EQ(w.PicGraph->graphCursor(), 0);
    w.PicGraph->ShowLevel(level(0));
    EXPECT_EQ(w.PicGraph->graphCursor(), 1);
    EXPECT_FALSE(w.PicGraph->markerRed());

    // The line: clamped at the top and bottom; other buttons change nothing.
    const int G = w.PicGraph->height(), h = w.PicGraph->contentsRect().height();
    w.PicGraph->PicGraph_MouseMove(Qt::LeftButton, -40);
    EXPECT_FLOAT_EQ(w.PicGraph->threshold(), (G - 5) * 25.0f / G);
    w.PicGraph->PicGraph_MouseMove(Qt::LeftButton, G + 40);
    EXPECT_EQ(w.PicGraph->Sh->y(), h - 5);
    const float bottom = w.PicGraph->threshold();
    w.PicGraph->PicGraph_MouseMove(Qt::RightButton, 10);
    w.PicGraph->PicGraph_MouseMove(Qt::LeftButton | Qt::RightButton, 10);
    EXPECT_FLOAT_EQ(w.PicGraph->threshold(), bottom);

    // Adding a profile while the test runs stops it and stores the zones
    // shown before it.
    w.imgAdd_Click();
    EXPECT_FALSE(w.testRunning());
    EXPECT_EQ(w.zones().shownZones().size(), 2u);
    const QString tag = w.lvwIVProfiles->topLevelItem(1)->data(0, mrv::client::TagRole).toString();
    EXPECT_EQ(tag.count('|'), 2);
    EXPECT_TRUE(tag.startsWith("1@"));
    EXPECT_FALSE(w.CamImg->isVisible());
}

// What OK leaves in the record reaches the database as the camera window
// stores it.
TEST(MotionProfiles, StoredRowsAfterTheCameraIsWritten)
{
    PropsHome home;
    ModeGuard guard;
    home.camera(1, "Gate");
    profile(home, 1, 0, 0, "Default", "4.5");
    profile(home, 1, 2, 2, "Audio", "7");
    auto cam = home.load(1);
    MotionDetectionWindow w;
    w.setDBCam(cam.get());
    w.zones().AddZone();
    w.zones().ResizeZone(*w.zones().zone(0), QRect(0, 0, w.zones().picW(), w.zones().picH()));
    w.txtName->setText("Whole");
    w.imgAdd_Click();
    w.Cmd_Ok_Click();
    ASSERT_EQ(cam->UpdateCam(), 0);
    EXPECT_EQ(home.rows("select profid,proctype,confname,params from ivprofiles where camid = 1 order by profid"),
              QStringList({"0|0|Default|4.5", "2|2|Audio|7", "3|0|Whole|4.5|0,0,1000,1000"}));
}
