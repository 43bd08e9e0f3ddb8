// The zoom window: the region it asks for at each factor, its menu, and a
// region of a real camera picture shown enlarged.
#include "liveviewer/frmCamViewerb.h"
#include "liveviewer/frmZoom.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"

#include "CamCtrlFixture.h"
#include "MediaClips.h"
#include "desktoptest/DesktopTest.h"
#include "desktoptest/MenuChoice.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using mrv::client::frmZoom;
using mrv::client::PopupMenu;
namespace clips = mrv::testclips;

namespace {

// A JPEG of ffmpeg's test pattern, served as an MJPEG stream.
QByteArray patternJpeg(const clips::TempDir& dir)
{
    const std::string file = dir.file("pattern.jpg");
    EXPECT_TRUE(clips::makeClip("testsrc=size=320x240:duration=0.04", "-frames:v 1 -q:v 2 " + file));
    const clips::Bytes jpg = clips::readFile(file);
    return QByteArray(reinterpret_cast<const char*>(jpg.data()), static_cast<qsizetype>(jpg.size()));
}

void choose(frmZoom& zoom, const char* key)
{
    zoom.m_PUM_Click(zoom.m_PUM->FindItem(QString::fromLatin1(key)));
}

// The keys ticked in the stored menu.
QStringList ticked(frmZoom& zoom)
{
    zoom.m_PUM->LoadMenu(QStringLiteral("ZOOM"));
    QStringList keys;
    for (int i = 1; i <= zoom.m_PUM->ItemCount(); ++i)
        if (zoom.m_PUM->item(i)->checked)
            keys << zoom.m_PUM->ItemKey(i);
    return keys;
}

// The captions of the ticked entries of a shown menu and its sub-menus.
void tickedCaptions(const QMenu* menu, QStringList& out)
{
    for (const QAction* a : menu->actions()) {
        if (a->menu())
            tickedCaptions(a->menu(), out);
        else if (a->isChecked())
            out << a->text();
    }
}

} // namespace

// The region is the client size over the factor, halves to even.
TEST(ZoomWindow, AreaAndMenu)
{
    mrv::desktoptest::TestHome home;
    frmZoom zoom;
    EXPECT_EQ(zoom.size(), QSize(256, 256));
    EXPECT_EQ(zoom.zoomFactor(), 2);
    EXPECT_EQ(zoom.m_StretchMode, frmZoom::COLORONCOLOR);
    EXPECT_EQ(ticked(zoom), (QStringList{"BltModeNormal", "Zoom2X"}));

    zoom.setFixedSize(250, 250);
    struct Case {
        const char* key;
        int factor, area;
    } cases[] = {{"Zoom2X", 2, 125}, {"Zoom4X", 4, 62}, {"Zoom8X", 8, 31}, {"Zoom12X", 12, 21}};
    for (const Case& c : cases) {
        choose(zoom, c.key);
        EXPECT_EQ(zoom.zoomFactor(), c.factor) << c.key;
        EXPECT_EQ(zoom.ZoomAreaWidth(), c.area) << c.key;
        EXPECT_EQ(zoom.ZoomAreaHeight(), c.area) << c.key;
        EXPECT_EQ(ticked(zoom), (QStringList{"BltModeNormal", c.key})) << c.key;
    }
    // The mouse over the control is a point of the picture it stretches
    // (a half-frame picture shown at full-frame height among them).
    struct Point {
        QPoint at;
        QSize shown, picture;
        QPoint want;
    } points[] = {{{160, 120}, {320, 240}, {640, 480}, {320, 240}},
                  {{100, 200}, {704, 480}, {704, 240}, {100, 100}},
                  {{30, 40}, {320, 240}, {}, {30, 40}}};
    for (const Point& p : points)
        EXPECT_EQ(frmZoom::PicturePoint(p.at, p.shown, p.picture), p.want) << p.at.x() << "," << p.at.y();

    choose(zoom, "Zoom8X");
    choose(zoom, "BltModeSoft");
    EXPECT_EQ(zoom.m_StretchMode, frmZoom::HALFTONE);
    EXPECT_EQ(ticked(zoom), (QStringList{"BltModeSoft", "Zoom8X"}));
    // Item 0 and items without a key of their own change nothing.
    zoom.m_PUM_Click(0);
    zoom.m_PUM_Click(1);
    EXPECT_EQ(zoom.zoomFactor(), 8);
    EXPECT_EQ(zoom.m_StretchMode, frmZoom::HALFTONE);
    EXPECT_EQ(ticked(zoom), (QStringList{"BltModeSoft", "Zoom8X"}));

    // A right click shows the menu with the current choices.
    zoom.show();
    QStringList shown;
    const QStringList captions = mrv::desktoptest::ChooseFromMenu(
        &zoom, [&] { return zoom.m_PUM->shownMenu(); },
        [&] { QTest::mouseClick(&zoom, Qt::RightButton, {}, QPoint(100, 100)); },
        [&](QAction* a) {
            if (a->menu())
                tickedCaptions(a->menu(), shown);
            else if (a->isChecked())
                shown << a->text();
            return false;
        });
    EXPECT_FALSE(captions.isEmpty());
    EXPECT_EQ(shown, (QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(499), "8X"}));
    EXPECT_EQ(zoom.zoomFactor(), 8);
}

// The menu's words are the operator's texts, as a translator changed them.
TEST(ZoomWindow, TheMenuSaysItsWordsInTheOperatorsLanguage)
{
    mrv::desktoptest::TestHome home;
    const QHash<std::int32_t, QString> texts{{20506, "Zum"}, {498, "Estirar"}};
    home.loadChangedTexts(texts);
    frmZoom zoom;
    QStringList captions;
    for (int i = 1; i <= zoom.m_PUM->ItemCount(); ++i)
        captions << zoom.m_PUM->ItemCaption(i);
    for (const QString& text : texts)
        EXPECT_TRUE(captions.contains(text)) << text.toStdString() << " not in " << captions.join(" / ").toStdString();
}

// A region around a point of a real picture, read from a live camera
// control, fills the window enlarged: each of its pixels becomes a square of
// factor x factor; bytes that are no picture are refused.
TEST(ZoomWindow, ShowsTheRegionOfALivePicture)
{
    mrv::desktoptest::TestHome home;
    clips::TempDir dir;
    camtest::MjpegServer server(patternJpeg(dir));

    mrv::camctrl::CMorvaneCamCtrl control;
    control.resize(320, 240);
    control.show();
    QSignalSpy images(&control, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage);
    control.setBrand(mrv::camctrl::CB_AXIS);
    control.setMediaURL(QString("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(server.port()));
    control.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 3; }, 60000)) << images.count();
    const camtest::Picture full = camtest::readOut(control);
    ASSERT_EQ(full.width, 320);

    frmZoom zoom;
    zoom.show();
    choose(zoom, "Zoom4X");
    ASSERT_EQ(zoom.ZoomAreaWidth(), 64);
    // Centred on (100, 80): the region from (68, 48).
    ASSERT_TRUE(zoom.RefreshFrom(control, QPoint(100, 80)));
    ASSERT_EQ(zoom.region().Width(), 64);
    ASSERT_EQ(zoom.region().Height(), 64);
    const QImage shot = zoom.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(256, 256));
    const auto content = mrv::desktoptest::grabContent(shot);
    EXPECT_TRUE(content.drawn);
    EXPECT_GT(content.colours, 3);
    int wrong = 0;
    for (int y = 2; y < 256; y += 4)
        for (int x = 2; x < 256; x += 4) {
            const std::uint8_t* want = full.at(68 + x / 4, 48 + y / 4);
            const QRgb got = shot.pixel(x, y);
            wrong += std::abs(qBlue(got) - want[0]) > 8 || std::abs(qGreen(got) - want[1]) > 8 ||
                     std::abs(qRed(got) - want[2]) > 8;
        }
    EXPECT_EQ(wrong, 0);
    control.Stop();
    server.stop();

    EXPECT_FALSE(zoom.ShowRegion(QByteArray(100, '\x01')));
    EXPECT_EQ(zoom.region().Width(), 64) << "the last region stays";
}

// The viewer's zoom key opens the window under the viewer's caption, which
// then follows the live picture; closing it raises the key.
TEST(ZoomWindow, TheViewersZoomKey)
{
    mrv::desktoptest::TestHome home;
    clips::TempDir dir;
    camtest::MjpegServer server(patternJpeg(dir));
    mrv::client::modVersion::SetAppVersion();
    home.exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                                "values (1,'Door','AXIS','AXIS M1065-L Network Camera','127.0.0.1',?,0,0,'',?)")
              << server.port() << server.port());
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (1,0,'##DEFAULT##',0,0,25,50,15)");
    mrv::brennix::C_DBConnection db;
    ASSERT_TRUE(home.openConnection(db));
    mrv::login::g_UserName = QStringLiteral("root");

    auto* viewer = new mrv::client::frmCamViewerb;
    viewer->setDBConn(&db);
    viewer->writeUserLog = [](std::int32_t, const QString&) {};
    ASSERT_GE(viewer->ShowCamera(1, 255, 255, 0), 0);
    viewer->show();
    mrv::camctrl::CMorvaneCamCtrl* control = viewer->camControl();
    ASSERT_NE(control, nullptr);
    QSignalSpy images(control, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 3; }, 60000)) << images.count();

    QAction* key = viewer->button(QStringLiteral("zoom"));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(viewer->runCommand(QStringLiteral("zoom")));
    auto* zoom = qobject_cast<frmZoom*>(viewer->m_Zoom.data());
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->windowTitle(), viewer->windowTitle());
    EXPECT_TRUE(key->isChecked());
    // New pictures refresh it with a region of the zoom area's size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom->region().Width() > 0; }, 60000));
    EXPECT_LE(zoom->region().Width(), zoom->ZoomAreaWidth());
    EXPECT_EQ(zoom->region().Height(), zoom->ZoomAreaHeight());
    EXPECT_TRUE(mrv::desktoptest::grabContent(zoom->grab().toImage()).drawn);

    QPointer<frmZoom> gone(zoom);
    zoom->close();
    EXPECT_EQ(viewer->m_Zoom, nullptr);
    EXPECT_FALSE(key->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 10000));
    // Pressed again it opens a new one; pressed once more it closes it.
    ASSERT_TRUE(viewer->runCommand(QStringLiteral("zoom")));
    ASSERT_NE(viewer->m_Zoom, nullptr);
    ASSERT_TRUE(viewer->runCommand(QStringLiteral("zoom")));
    EXPECT_EQ(viewer->m_Zoom, nullptr);
    EXPECT_FALSE(key->isChecked());

    delete viewer;
    server.stop();
    db.CloseDB();
    mrv::login::g_UserName.clear();
}
