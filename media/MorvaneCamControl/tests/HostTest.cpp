// What the host drives directly: mouse input turned into camera requests,
// frames pushed by the host, and the filter switches.
#include "CamCtrlFixture.h"

#include "Falloway/CCamQuery.h"
#include "mrv/log/mrvlog.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>
#include <QWheelEvent>

#include <vector>

using namespace mrv::camctrl;
using namespace camtest;

namespace {

void wheel(QWidget& w, int delta)
{
    QWheelEvent e(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(CamCtrlMouse, ClicksAndWheelBecomeCameraRequests)
{
    app();
    RequestRecorder camera;
    CMorvaneCamCtrl ctl;
    ctl.resize(400, 300);
    ctl.show();
    QSignalSpy downs(&ctl, &CMorvaneCamCtrl::OnMouseDown);
    QSignalSpy wheels(&ctl, &CMorvaneCamCtrl::OnMouseWheel);
    const QString base = QString("http://127.0.0.1:%1").arg(camera.port());

    ctl.setBrand(CB_AXIS);
    ctl.setPTZControlURL(base + "/axis-cgi/com/ptz.cgi");
    ctl.setUserMode(false);
    QTest::mouseClick(&ctl, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 150));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 1);
    EXPECT_EQ(downs[0][1].toInt(), 4) << "shift";
    QTest::qWait(300);
    EXPECT_TRUE(camera.lines().empty()) << "design mode sends nothing";

    ctl.setUserMode(true);
    QTest::mouseClick(&ctl, Qt::LeftButton, {}, QPoint(200, 150));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.lines().size() == 1; }, 30000));
    EXPECT_EQ(camera.lines()[0],
              "GET /axis-cgi/com/ptz.cgi?imagewidth=401&imageheight=301&center=200,150 HTTP/1.1");

    // A drag centres on the point where the button went down; the moves
    // with the button held and the release are events only.
    QSignalSpy moves(&ctl, &CMorvaneCamCtrl::OnMouseMove);
    QSignalSpy ups(&ctl, &CMorvaneCamCtrl::OnMouseUp);
    QTest::mousePress(&ctl, Qt::LeftButton, {}, QPoint(50, 60));
    QMouseEvent drag(QEvent::MouseMove, QPointF(120, 100), ctl.mapToGlobal(QPointF(120, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&ctl, &drag);
    QTest::mouseRelease(&ctl, Qt::LeftButton, {}, QPoint(120, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.lines().size() == 2; }, 30000));
    EXPECT_NE(camera.lines()[1].find("center=50,60"), std::string::npos) << camera.lines()[1];
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_EQ(moves.last()[0].toInt(), 1) << "left button held";
    EXPECT_EQ(moves.last()[1].toInt(), 2) << "control";
    EXPECT_EQ(moves.last()[2].toInt(), 120);
    ASSERT_EQ(ups.count(), 1);
    EXPECT_EQ(ups[0][2].toInt(), 120);
    QTest::qWait(200);
    EXPECT_EQ(camera.lines().size(), 2u) << "one request per drag";

    // A mirrored picture centres on the mirrored point.
    ctl.setFlipVertical(-1);
    QTest::mouseClick(&ctl, Qt::LeftButton, {}, QPoint(100, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.lines().size() == 3; }, 30000));
    EXPECT_NE(camera.lines()[2].find("center=300,20"), std::string::npos) << camera.lines()[2];

    ctl.setBrand(CB_MOBOTIX);
    ctl.setPTZControlURL(base + "/control/control");
    wheel(ctl, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.lines().size() == 4; }, 30000));
    EXPECT_EQ(wheels.count(), 1);
    EXPECT_EQ(wheels[0][1].toInt(), 120);
    EXPECT_EQ(camera.lines()[3], "GET /control/control?zoom=in HTTP/1.1");
    EXPECT_EQ(ctl.cameraQuery()->Brand(), 6);

    // Samsung zoom: the stop request follows on its own.
    ctl.setBrand(CB_SAMSUNG);
    ctl.setPTZControlURL(base + "/cgi-bin/ptz.cgi");
    wheel(ctl, -120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.lines().size() == 6; }, 30000));
    EXPECT_EQ(camera.lines()[4], "GET /cgi-bin/ptz.cgi?zoom=out&speed=1 HTTP/1.1");
    EXPECT_EQ(camera.lines()[5], "GET /cgi-bin/ptz.cgi?zoom=stop HTTP/1.1");
}

// Pictures are drawn into an image that then changes places with the one on
// show: an image a paint (or a host) still holds keeps its picture while the
// next ones are drawn, and the window paints the newest.
TEST(CamCtrlPushed, AShownPictureIsNeverDrawnOver)
{
    app();
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ctl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctl));
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    const QImage green = ctl.shownImage();
    ASSERT_EQ(green.size(), QSize(160, 120));
    const struct {
        QColor colour;
        int (*channel)(QRgb);
    } next[] = {{QColor(20, 20, 220), qBlue}, {QColor(220, 20, 20), qRed}, {QColor(220, 220, 220), qGreen}};
    for (const auto& n : next) {
        SCOPED_TRACE(n.colour.name().toStdString());
        ASSERT_EQ(ctl.Decode(jpeg(n.colour), 1), 0);
        const QImage shown = ctl.shownImage();
        EXPECT_GT(n.channel(shown.pixel(80, 60)), 150);
        EXPECT_GT(qGreen(green.pixel(80, 60)), 150) << "the held picture was drawn over";
        EXPECT_LT(qRed(green.pixel(80, 60)), 100);
        EXPECT_GT(n.channel(ctl.grab().toImage().pixel(80, 60)), 150) << "the window paints the newest picture";
    }
}

TEST(CamCtrlPushed, HostFramesRunTheFramePath)
{
    app();
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    EXPECT_EQ(images.count(), 1) << "fired before the call returns";
    Picture p = readOut(ctl);
    ASSERT_EQ(p.width, 160);
    EXPECT_GT(p.at(80, 60)[1], 150) << "green";

    ASSERT_EQ(ctl.Decode(jpeg(QColor(20, 20, 220)), 1), 0);
    EXPECT_EQ(images.count(), 2);
    EXPECT_GT(readOut(ctl).at(10, 10)[0], 150) << "blue";
    const QImage shown = ctl.shownImage();

    // No display: decoded and readable, but the window keeps its picture.
    ASSERT_EQ(ctl.Decode(jpeg(QColor(220, 20, 20)), 0x10000 | 1), 0);
    EXPECT_GT(readOut(ctl).at(10, 10)[2], 150) << "red";
    EXPECT_EQ(ctl.shownImage(), shown);

    EXPECT_EQ(ctl.Decode(QByteArray(), 1), -1);
    EXPECT_NE(ctl.Decode(QByteArray("\xff\xd8 not a picture", 16), 1), 0) << "a decode error is reported";
    EXPECT_EQ(ctl.Decode(jpeg(QColor(20, 200, 20)), 1), 0) << "later frames still work";
    EXPECT_GT(readOut(ctl).at(10, 10)[1], 150);

    // After Stop the read-out is empty until the host initialises again.
    ctl.Stop();
    QVariant v;
    long size = -1;
    EXPECT_EQ(ctl.GetCurrentImage(1, &v, &size), S_OK_);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    EXPECT_EQ(readOut(ctl).width, 160);
    EXPECT_EQ(ctl.InitializeDecoder(QByteArray(), 0), -1);
}

// A host that decodes its frames on a thread of its own hands the control
// the pictures: they take the path of a decoded frame (filters, window,
// read-outs), and one of another form is refused.
TEST(CamCtrlPushed, PicturesTheHostDecodedRunTheFramePath)
{
    app();
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    int colour = -1, width = 0, height = 0;
    EXPECT_FALSE(ctl.PictureInput(colour, width, height)) << "nothing set up yet";
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    ASSERT_TRUE(ctl.PictureInput(colour, width, height));
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 120);
    // A blue picture in the control's colour code, as a decoder of the
    // host's would write it.
    namespace pes = mrv::pesgrove;
    pes::MRV_Pesgrove* decoder = pes::CreatePesgrove(pes::kFormatJPEG);
    ASSERT_NE(decoder, nullptr);
    const QByteArray blue = jpeg(QColor(20, 20, 220));
    ASSERT_EQ(decoder->Initialize(blue.constData(), static_cast<int>(blue.size()), colour, 0, 0), 0);
    const int pitch = pes::DefaultPitch(colour, width) + 32; // a pitch of its own
    std::vector<std::uint8_t> picture(pes::ImageSize(colour, pitch, height));
    decoder->SetOutputBuffer(picture.data(), 0);
    decoder->SetOutputPitch(pitch);
    ASSERT_EQ(decoder->Decode(blue.constData(), static_cast<int>(blue.size())), 0);
    pes::DeleteDecoder(decoder);

    const int before = static_cast<int>(images.count());
    ASSERT_EQ(ctl.ShowPicture(picture.data(), pitch, colour, width, height), 0);
    EXPECT_EQ(images.count(), before + 1) << "fired before the call returns";
    const Picture shown = readOut(ctl);
    ASSERT_EQ(shown.width, 160);
    EXPECT_GT(shown.at(80, 60)[0], 150) << "blue";
    EXPECT_LT(shown.at(80, 60)[1], 100);
    EXPECT_GT(qBlue(ctl.shownImage().pixel(80, 60)), 150) << "the window shows it";

    // Levels with a white point at the black end turn it white.
    ctl.AdjustLevels(0, 1, 1.0);
    ASSERT_EQ(ctl.Decode(jpeg(QColor(20, 200, 20)), 1), 0); // the filters join at a frame
    ASSERT_EQ(ctl.ShowPicture(picture.data(), pitch, colour, width, height), 0);
    const Picture levelled = readOut(ctl);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(levelled.at(80, 60)[c], 240) << c;
    // Until a frame sets the control up without them, it takes no picture.
    ctl.AdjustLevels(0, 0, 0);
    EXPECT_EQ(ctl.ShowPicture(picture.data(), pitch, colour, width, height), -1);
    ASSERT_EQ(ctl.Decode(jpeg(QColor(20, 200, 20)), 1), 0);

    // Another size or colour code, or a pitch shorter than a line: refused,
    // the picture stays.
    ASSERT_EQ(ctl.ShowPicture(picture.data(), pitch, colour, width, height), 0);
    const struct {
        int colour, width, height, pitch;
    } refused[] = {{colour, 80, 120, pitch}, {colour, 160, 60, pitch}, {(colour + 1) % 7, 160, 120, pitch},
                   {colour, 160, 120, pes::DefaultPitch(colour, width) - 2}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.width * 1000 + r.height);
        EXPECT_EQ(ctl.ShowPicture(picture.data(), r.pitch, r.colour, r.width, r.height), -1);
    }
    EXPECT_GT(readOut(ctl).at(80, 60)[0], 150);
    EXPECT_EQ(ctl.ShowPicture(nullptr, pitch, colour, width, height), -1);
}

// A picture of an odd height, whose chroma planes have a line more than half
// its lines, is decoded, shown and read out whole.
TEST(CamCtrlPushed, APictureOfOddHeightIsReadOutWhole)
{
    app();
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 121);
    ctl.show();
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(220, 30, 30), 160, 121), 0), 0);
    const Picture p = readOut(ctl);
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 121);
    for (int y : {0, 1, 60, 119, 120}) {
        SCOPED_TRACE(y);
        EXPECT_LT(p.at(80, y)[0], 90) << "blue";
        EXPECT_LT(p.at(80, y)[1], 90) << "green";
        EXPECT_GT(p.at(80, y)[2], 170) << "red";
    }
}

// The analytics of a picture the host decoded reach the host before the
// call that shows it returns, as those of a frame it pushes do.
TEST(CamCtrlPushed, AnalyticsOfShownPicturesReachTheHostAtOnce)
{
    app();
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    int reports = 0;
    QObject::connect(&ctl, &CMorvaneCamCtrl::OnMetaData, [&reports](short id, const QByteArray&, short) {
        if (id == 7)
            ++reports;
    });
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    ASSERT_EQ(ctl.AddFilter(7), 0);
    ASSERT_EQ(ctl.Decode(jpeg(QColor(20, 200, 20)), 1), 0); // the filter joins at a frame
    ASSERT_EQ(reports, 1) << "the first picture is analysed at once";
    namespace pes = mrv::pesgrove;
    int colour = -1, width = 0, height = 0;
    ASSERT_TRUE(ctl.PictureInput(colour, width, height));
    const int pitch = pes::DefaultPitch(colour, width);
    const std::vector<std::uint8_t> picture(pes::ImageSize(colour, pitch, height));
    // The filter analyses a few pictures a second: pictures are shown until
    // it analysed one more.
    for (int i = 0; i < 3000 && reports == 1; ++i) {
        ASSERT_EQ(ctl.ShowPicture(picture.data(), pitch, colour, width, height), 0);
        if (reports == 1)
            QTest::qWait(10);
    }
    EXPECT_EQ(reports, 2);
}

TEST(CamCtrlFilters, SwitchesAndKeptProps)
{
    app();
    CMorvaneCamCtrl ctl;
    EXPECT_EQ(ctl.AddFilter(6), -2);
    EXPECT_EQ(ctl.SetFilterProps(8, QVariant()), -2);
    EXPECT_EQ(ctl.RemoveFilter(99), 0);

    // Props of a filter that is not wanted are forgotten.
    EXPECT_EQ(ctl.SetFilterProps(5, QByteArray(16, 'a')), 0);
    EXPECT_TRUE(ctl.keptProps(5).isEmpty());
    ASSERT_EQ(ctl.AddFilter(5), 0);
    EXPECT_EQ(ctl.wantedFilters(), 0x800u);
    EXPECT_EQ(ctl.SetFilterProps(5, QByteArray(16, 'b')), 0);
    EXPECT_EQ(ctl.keptProps(5), QByteArray(16, 'b'));
    EXPECT_EQ(ctl.SetFilterProps(5, QByteArray(17, 'c')), -2) << "more than the filter holds";
    EXPECT_EQ(ctl.keptProps(5), QByteArray(16, 'b'));
    EXPECT_EQ(ctl.SetFilterProps(5, QVariant(QString("text"))), -2);

    ASSERT_EQ(ctl.AddFilter(2), 0);
    EXPECT_EQ(ctl.SetFilterProps(2, QVariant(std::int32_t{250})), 0);
    EXPECT_EQ(ctl.keptProps(2).size(), 4);
    ASSERT_EQ(ctl.AddFilter(1), 0);
    EXPECT_EQ(ctl.RemoveFilter(1), 0);
    EXPECT_EQ(ctl.wantedFilters(), 0x900u) << "the video delay stays";

    ASSERT_EQ(ctl.AddFilter(7), 0);
    EXPECT_EQ(ctl.SetFilterProps(7, QByteArray("\x01\x02\x03\x25", 4)), 0);
    EXPECT_EQ(ctl.motionPacing().intervalMs, 200);
    EXPECT_TRUE(ctl.motionPacing().special);
    EXPECT_EQ(ctl.keptProps(7).at(3), 5);
    EXPECT_EQ(ctl.SetFilterProps(7, QByteArray("\x01\x02\x03\x00", 4)), 0);
    EXPECT_EQ(ctl.motionPacing().intervalMs, 500) << "rate 0 taken as 2";

    ctl.setFlipHorizontal(-1);
    ctl.setFlipVertical(-1);
    ctl.setFlipHorizontal(0);
    EXPECT_TRUE(ctl.wantedFilters() & 0x02);
    ctl.setFlipVertical(0);
    EXPECT_FALSE(ctl.wantedFilters() & 0x02);
    ctl.Equalize(0.5);
    ctl.Equalize(0);
    ctl.Equalize(0);
    EXPECT_FALSE(ctl.wantedFilters() & 0x10);
    ctl.AdjustLevels(10, 240, 1.2);
    EXPECT_TRUE(ctl.wantedFilters() & 0x08);
}

// Drag and drop: with a drop mode set, a drag over the control and a drop
// reach the host with the dragged data and the point; the effect the host
// sets is the one the drag gets. Without a drop mode, nothing is taken.
TEST(CamCtrlDrop, DraggedDataReachesTheHost)
{
    app();
    CMorvaneCamCtrl ctl;
    ctl.resize(200, 150);
    ctl.show();
    EXPECT_FALSE(ctl.acceptDrops());
    ctl.setOLEDropMode(1);
    EXPECT_TRUE(ctl.acceptDrops());

    QMimeData data;
    data.setText("Camera 12");
    data.setUrls({QUrl::fromLocalFile("/tmp/a.avi"), QUrl("http://example.invalid/x")});
    data.setData("application/x-morvane-cf-49161", QByteArray("\x01\x02", 2));
    QString text, missing = "untouched";
    QByteArray files, custom;
    bool hasText = false, hasBitmap = true;
    float overX = 0, dropX = 0;
    QObject::connect(&ctl, &CMorvaneCamCtrl::OLEDragOver,
                     [&](CDataObj* d, int* effect, short, short, float x, float, short) {
                         QVariant v;
                         d->GetData(CDataObj::CF_TEXT, &v);
                         text = v.toString();
                         d->GetFormat(CDataObj::CF_TEXT, &hasText);
                         d->GetFormat(8, &hasBitmap);
                         overX = x;
                         *effect = 1; // copy only
                     });
    QObject::connect(&ctl, &CMorvaneCamCtrl::OLEDragDrop, [&](CDataObj* d, int*, short, short, float x, float) {
        QVariant v;
        d->GetData(CDataObj::CF_HDROP, &v);
        files = v.toByteArray();
        QVariant registered;
        d->GetData(static_cast<short>(49161), &registered); // a registered format, above 0xC000
        custom = registered.toByteArray();
        QVariant none;
        d->GetData(8, &none);
        if (none.isValid())
            missing = "filled";
        dropX = x;
    });
    const QPoint at(50, 40);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ctl, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ctl, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    EXPECT_EQ(text, "Camera 12");
    EXPECT_TRUE(hasText);
    EXPECT_FALSE(hasBitmap);
    EXPECT_FLOAT_EQ(overX, static_cast<float>(ctl.mapToGlobal(at).x()));
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ctl, &drop);
    EXPECT_EQ(files, QByteArray("/tmp/a.avi\0", 11)) << "local files only";
    EXPECT_EQ(custom, QByteArray("\x01\x02", 2));
    EXPECT_EQ(missing, "untouched");
    EXPECT_FLOAT_EQ(dropX, overX);

    ctl.setOLEDropMode(0);
    EXPECT_FALSE(ctl.acceptDrops());
}

// The saved form a host keeps with its layout: every saved property comes
// back, the password never leaves in it, and cut-short data changes nothing.
TEST(CamCtrlSavedForm, PropertiesComeBackWithoutThePassword)
{
    app();
    CMorvaneCamCtrl fresh;
    const int side = qRound(CMorvaneCamCtrl::kDefaultExtent * fresh.logicalDpiX() / 2540.0);
    EXPECT_EQ(fresh.width(), side) << "a control never sized is 5080 HIMETRIC wide";

    CMorvaneCamCtrl a;
    a.resize(320, 240);
    a.setMediaUserName("operator");
    a.setMediaPassword("s3cret");
    a.setMediaURL("rtsp://cam.example/stream");
    a.setNetworkTimeout(1234);
    a.setPTZControlURL("http://cam.example/ptz.cgi");
    a.setReconnect(-1);
    a.setBrand(CB_CANON);
    a.setAudio(-1);
    a.setAudioReceiveURL("vuvez://cam.example/audio");
    a.setFlipVertical(-1);
    a.setVolume(40);
    a.setMute(-1);
    a.setOverlay(0);
    a.setRenderMode(RM_NULL);
    a.setAudioPlayback(0);
    QByteArray saved;
    {
        QDataStream out(&saved, QIODevice::WriteOnly);
        a.Save(out);
    }
    EXPECT_FALSE(saved.contains(QString("s3cret").toUtf8())) << "nor as UTF-8";
    EXPECT_FALSE(saved.contains(QByteArray(reinterpret_cast<const char*>(QString("s3cret").utf16()), 12)));

    CMorvaneCamCtrl b;
    b.setMediaPassword("kept");
    QDataStream in(saved);
    ASSERT_TRUE(b.Load(in));
    EXPECT_EQ(b.size(), QSize(320, 240));
    EXPECT_EQ(b.MediaUserName(), "operator");
    EXPECT_EQ(b.MediaPassword(), "") << "saved empty, read back empty";
    EXPECT_EQ(b.MediaURL(), "rtsp://cam.example/stream");
    EXPECT_EQ(b.NetworkTimeout(), 1234);
    EXPECT_EQ(b.PTZControlURL(), "http://cam.example/ptz.cgi");
    EXPECT_EQ(b.Reconnect(), -1);
    EXPECT_EQ(b.Brand(), CB_CANON);
    EXPECT_EQ(b.Audio(), -1);
    EXPECT_EQ(b.AudioReceiveURL(), "vuvez://cam.example/audio");
    EXPECT_EQ(b.FlipVertical(), -1);
    EXPECT_EQ(b.Volume(), 40);
    EXPECT_EQ(b.Mute(), -1);
    EXPECT_EQ(b.Overlay(), 0);
    EXPECT_EQ(b.RenderMode(), RM_NULL);
    EXPECT_EQ(b.AudioPlayback(), 0);
    EXPECT_TRUE(b.wantedFilters() & 0x02) << "the flip switched the mirror on";

    // Older saved data that still holds a password gives it back.
    QVariantMap bag = a.SaveToBag();
    EXPECT_EQ(bag.value("MediaPassword").toString(), "");
    bag["MediaPassword"] = "from-old-form";
    b.LoadFromBag(bag);
    EXPECT_EQ(b.MediaPassword(), "from-old-form");

    CMorvaneCamCtrl c;
    QDataStream cut(saved.left(saved.size() / 2));
    EXPECT_FALSE(c.Load(cut));
    EXPECT_EQ(c.MediaURL(), "") << "nothing taken from cut-short data";
}

// Trace lines name the camera address without its password, whether it
// stands before the host or in a parameter.
TEST(CamCtrlTrace, LinesNeverCarryTheCameraPassword)
{
    app();
    qputenv("MORVANE_DIAGLOG", "stderr");
    mrv::log::ilog_reopen();
    CMorvaneCamCtrl ctl;
    QSignalSpy failed(&ctl, &CMorvaneCamCtrl::OnConnectionFailed);
    ctl.setMediaPassword("s3cret");
    testing::internal::CaptureStderr();
    ctl.setMediaURL("ftp://viewer:s3cret@127.0.0.1/cgi-bin/video.cgi?user=viewer&pwd=s3cret");
    ctl.Play();
    const bool gotFailure = QTest::qWaitFor([&] { return failed.count() == 1; }, 30000);
    ctl.Stop();
    const std::string lines = testing::internal::GetCapturedStderr();
    qunsetenv("MORVANE_DIAGLOG");
    mrv::log::ilog_reopen();
    ASSERT_TRUE(gotFailure);
    EXPECT_NE(lines.find("Unable to connect"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[ftp://127.0.0.1/cgi-bin/video.cgi?user=viewer&pwd=***\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("s3cret"), std::string::npos) << lines;
}
