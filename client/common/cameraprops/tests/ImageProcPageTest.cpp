// The image-processing page against an MJPEG camera on loopback: the stored
// settings reach the picture with its first frame, the dialog's sliders move
// the picture from then on, and RefreshData takes the dialog's values.
#include "CamCtrlFixture.h"
#include "PropsHome.h"

#include "cameraprops/frmImageProc.h"

#include "imageproc/frmImageProcCV.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>

using namespace mrv::cameraprops::test;
using mrv::camctrl::CMorvaneCamCtrl;
using mrv::client::frmImageProc;

namespace {

bool whiteAt(CMorvaneCamCtrl& ctl, int x, int y)
{
    const camtest::Picture p = camtest::readOut(ctl);
    if (p.width != 160)
        return false;
    const std::uint8_t* px = p.at(x, y);
    return px[0] > 220 && px[1] > 220 && px[2] > 220;
}

// Waits for `frames` more pictures and tells whether the left half is white.
bool leftWhiteAfter(CMorvaneCamCtrl& ctl, QSignalSpy& images, int frames = 4)
{
    const auto seen = images.count();
    EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return images.count() >= seen + frames; }, 30000));
    return whiteAt(ctl, 40, 60);
}

std::unique_ptr<mrv::brennix::C_DBCam> mjpegCamera(PropsHome& home, int port, int stream = 0)
{
    home.exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags,rtspport) "
                  "values (2,'Yard','127.0.0.1',?,'AXIS','AXIS M1065-L Network Camera','',0,?)")
              << port << port);
    home.exec(Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (2,0,'##DEFAULT##',?,0,25,50,15)")
              << stream);
    auto cam = home.load(2);
    // Stored: levels with a white point of 10; equalisation 0.5 not chosen.
    cam->ImageProc = true;
    cam->NivelProc = true;
    cam->EQUProc = false;
    cam->equLevel = 0.5;
    cam->BlackPoint = 0;
    cam->WhitePoint = 10;
    cam->Gamma = 1;
    return cam;
}

} // namespace

TEST(ImageProcPage, StoredSettingsWaitForTheFirstPictureThenTheSlidersMoveIt)
{
    PropsHome home;
    // A low white point turns its red white.
    camtest::MjpegServer camera(camtest::jpeg(QColor(200, 40, 40)));
    auto cam = mjpegCamera(home, camera.port());
    frmImageProc page;
    page.resize(640, 400);
    page.show();
    CMorvaneCamCtrl* ctl = page.camControl();
    QSignalSpy images(ctl, &CMorvaneCamCtrl::OnNewImage);
    page.setDBCam(cam.get());
    ASSERT_FALSE(ctl->MediaURL().isEmpty());
    auto* dialog = page.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->OptLevel->isChecked());

    // Before the first picture the operator's choice does not reach the
    // control.
    dialog->OptEqu->click();
    EXPECT_EQ(ctl->wantedFilters() & 0x18u, 0u);
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return page.firstPictureSeen(); }, 30000));
    // The stored levels came with it, not the equalisation chosen too early.
    EXPECT_EQ(ctl->wantedFilters() & 0x18u, 0x08u);
    EXPECT_TRUE(leftWhiteAfter(*ctl, images));

    // From now on the sliders drive the picture.
    dialog->OptLevel->click();
    dialog->SliderBlanco->setSliderPosition(255); // as a drag moves it
    EXPECT_FALSE(leftWhiteAfter(*ctl, images));
    dialog->SliderBlanco->setSliderPosition(12); // as a drag moves it
    EXPECT_TRUE(leftWhiteAfter(*ctl, images));

    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_TRUE(cam->ImageProc);
    EXPECT_TRUE(cam->NivelProc);
    EXPECT_FALSE(cam->EQUProc);
    EXPECT_EQ(cam->WhitePoint, 12);
    EXPECT_EQ(cam->BlackPoint, 0);
}

TEST(ImageProcPage, AStreamWithoutPreviewLeavesTheDialogAndAClosedDialogRefuses)
{
    PropsHome home;
    // H.265 has no preview on this page; nothing is served.
    auto cam = mjpegCamera(home, 1, 9);
    frmImageProc page;
    page.show();
    page.setDBCam(cam.get());
    EXPECT_TRUE(page.camControl()->MediaURL().isEmpty());
    ASSERT_NE(page.dialog(), nullptr);
    EXPECT_TRUE(page.dialog()->isEnabled());
    page.dialog()->chkEnableproc->click();
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_FALSE(cam->ImageProc);

    page.dialog()->close();
    EXPECT_EQ(page.dialog(), nullptr);
    EXPECT_EQ(page.RefreshData(), -1);
    // A page never bound answers 0.
    frmImageProc unbound;
    EXPECT_EQ(unbound.RefreshData(), 0);
}

// A 640x480 picture in a box of other proportions keeps its own, as wide as
// the box and in its middle.
TEST(ImageProcPage, ThePictureKeepsItsProportionsInItsBox)
{
    PropsHome home;
    camtest::MjpegServer camera(camtest::jpeg(QColor(200, 40, 40), 640, 480));
    auto cam = mjpegCamera(home, camera.port());
    frmImageProc page;
    page.Pic->setFixedSize(258, 318);
    page.show();
    page.setDBCam(cam.get());
    CMorvaneCamCtrl* ctl = page.camControl();
    EXPECT_EQ(ctl->geometry(), page.Pic->rect());
    QSignalSpy images(ctl, &CMorvaneCamCtrl::OnNewImage);
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return images.count() >= 3; }, 30000));
    EXPECT_EQ(ctl->geometry(), QRect(0, 62, 258, 193));
}
