#pragma once
// The motion window's picture area: the camera's stream set up from the
// record, each frame decoded in the window (once per frame) and stretched
// over the area by dropping pixels. The zone boxes are its children; a left
// press on the picture itself, outside every box, is reported as pressed().
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

class CMorvaneVideoDec;

namespace mrv::brennix {
class C_DBCam;
}
namespace mrv::quillon {
class C_Cam;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::client {

class CMRVM4Dib;

// The decoded frame stretched over the whole picture by dropping pixels.
bool StretchFrame(QImage& picture, const QImage& decoded);

class MotionPicture : public QWidget {
    Q_OBJECT
public:
    explicit MotionPicture(QWidget* parent);
    ~MotionPicture() override;
    // The picture the zones show (W x H; null before the first frame).
    const QImage& picture() const { return picture_; }
    QImage& picture() { return picture_; }

    // The control's stream from the record, through `cam` (the record's own
    // driver when null): its address, login, make and the decoder's format.
    // A stream kind without a picture leaves the control as it is.
    void bindStream(mrv::camctrl::CMorvaneCamCtrl& control, mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam* cam);
    // A frame decoded and drawn over the picture (the decoder is set up on
    // the first one).
    bool ShowFrame(const QByteArray& frame);
    std::uint8_t decoderFormat() const { return format_; }
    bool decoderInitialised() const { return decoderReady_; }
    int decoderInitialisations() const { return initialisations_; }
    QString mediaUrl() const { return mediaUrl_; }

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    std::unique_ptr<mrv::quillon::C_Cam> ownCam_;
    std::uint8_t format_ = 0;
    bool decoderReady_ = false;
    int initialisations_ = 0;
    std::unique_ptr<CMorvaneVideoDec> decoder_;
    std::unique_ptr<CMRVM4Dib> dib_;
    QString mediaUrl_;
};

} // namespace mrv::client
