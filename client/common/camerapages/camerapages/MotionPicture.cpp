/*
 * Turns a camera record into stream settings for the camera control, and each received frame into
 * pixels of the picture the widget shows. bindStream chooses the media URL and the decoder format
 * together; ShowFrame reads that format when the first frame sets up the decoder, so the stream is
 * to be bound before frames arrive. Frames are stretched into picture_, which paintEvent copies to
 * the screen. The code here draws into picture_ without allocating it, so it needs a size set
 * through picture() before anything shows.
 */
#include "camerapages/MotionPicture.h"

#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "camera/C_DBCam.h"

#include "CMorvaneVideoDec.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"

#include <QMouseEvent>
#include <QPainter>

namespace mrv::client {

// Gives false and draws nothing when either image is null. Otherwise the picture keeps its size
// and the aspect ratio is ignored: a 704 x 576 frame fills a 320 x 240 picture completely.
bool StretchFrame(QImage& picture, const QImage& decoded)
{
    if (decoded.isNull() || picture.isNull())
        return false;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, picture.width(), picture.height()), decoded);
    return true;
}

MotionPicture::MotionPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Pic"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
MotionPicture::~MotionPicture() = default;

void MotionPicture::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void MotionPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed();
}

void MotionPicture::bindStream(mrv::camctrl::CMorvaneCamCtrl& control, mrv::brennix::C_DBCam& record,
                               mrv::quillon::C_Cam* cam)
{
    // ownCam_ keeps the driver made here alive; cam merely borrows it.
    if (!cam) {
        ownCam_ = ViewerStream::DriverFor(record);
        cam = ownCam_.get();
    }
    if (record.Dispatch)
        control.setDispatcher(ViewerStream::RelayAddress());
    control.setReconnect(1);
    control.setNetworkTimeout(10000);
    control.setMediaUserName(cam->Usr());
    control.setMediaPassword(cam->Pwd());
    control.setBrand(modICCTools::GetCamCtrlBrand(record.Brand));
    // The low four bits of stream are the kind, the high four are added to the camera number:
    // stream 0x13 with num 2 gives kind 3 and channel 18.
    const std::uint8_t kind = record.stream & 0x0F;
    const auto channel = static_cast<std::uint8_t>(record.num + (record.stream & 0xF0));
    const std::uint8_t rate = record.fs > 1 ? record.fs : 2;
    const std::uint8_t tv = (record.Flags & 2) ? 1 : 0;
    QString url;
    switch (kind) {
    case 0:
        url = cam->MJPEGConnectionString(channel, record.Qu, rate, record.comp, tv);
        format_ = 0;
        break;
    case 3:
    case 4:
        url = cam->MPEG4ConnectionString(channel, kind == 3, record.Qu, rate, record.comp, tv);
        format_ = record.Brand == QLatin1String("BOSCH") ? 2 : 1;
        break;
    case 5:
    case 6:
        url = cam->H264ConnectionString(channel, kind == 5, record.Qu, rate, record.comp, tv, 0, 0);
        format_ = 3;
        break;
    case 7:
    case 8:
        url = cam->MxPEGConnectionString(record.num, record.Qu, rate, record.comp, tv);
        format_ = 4;
        break;
    default:
        return; // the placeholder stays
    }
    mediaUrl_ = url;
    // An empty URL is remembered in mediaUrl_, but the control keeps its earlier media type and
    // URL.
    if (url.isEmpty())
        return;
    control.setMediaType(kind == 0 ? QStringLiteral("mjpeg-unicast") : QStringLiteral("auto-sense"));
    control.setMediaURL(url);
}

bool MotionPicture::ShowFrame(const QByteArray& frame)
{
    if (!dib_)
        dib_ = std::make_unique<CMRVM4Dib>();
    if (!decoderReady_) {
        if (format_ > 4)
            return false;
        if (!decoder_)
            decoder_ = std::make_unique<CMorvaneVideoDec>();
        // The decoder's RGB is the bitmap's byte order (blue first), which
        // the picture reads; its BGR would swap red and blue.
        decoder_->Initialize(frame, format_, CMorvaneVideoDec::IVD_COLOR_RGB, 0, 0);
        ++initialisations_;
        decoderReady_ = true;
        // The width is known only after a decode, so this format decodes its first frame here, may
        // set the decoder up again, and decodes the same frame once more below.
        if (format_ == 2) {
            if (!modMPEG4Dec::DecodeToDib(*dib_, frame, *decoder_))
                return false;
            // Wide H.263 pictures come interlaced.
            if (dib_->Width() > 352) {
                decoder_->Initialize(frame, format_, CMorvaneVideoDec::IVD_COLOR_RGB, 0, 4);
                ++initialisations_;
            }
        }
    }
    if (!modMPEG4Dec::DecodeToDib(*dib_, frame, *decoder_))
        return false;
    // Drawn before CleanUp because decoded points to an image obtained from dib_. Without an image
    // the previous picture stays.
    if (const QImage* decoded = dib_->hDC())
        StretchFrame(picture_, *decoded);
    update();
    dib_->CleanUp();
    return true;
}

} // namespace mrv::client
