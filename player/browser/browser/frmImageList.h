#pragma once
// The strip of frame thumbnails of the recording one playback window shows:
// five consecutive frames around the window's frame, each 160 x 120 (120 x
// 160 for portrait recordings) with its date and time under it. Left and
// Right (also the mouse wheel) move the selection, scrolling by one frame at
// the strip's ends; pressing a thumbnail picks it (ImageClick), a double
// click spreads the strip over the frames up to the next thumbnail.
//
// Frames come from the window's own open reader; the strip decodes them
// with a decoder of its own that lives as long as the strip, so that a step
// forward decodes one frame and a jump decodes from the key frame before the
// target, or on from the frame decoded last when that lies between them.
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QFrame;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class FrameDecoder;
class frmVideoPlayer;

// Wheel turns over a window become arrow keys posted to it: Left for a turn
// away from the user, Right towards; the wheel event then goes on as before.
namespace modImageListWP {
void HookImageList(QWidget* window);
void UnhookImageList(QWidget* window);
bool IsHooked(const QWidget* window);
} // namespace modImageListWP

class frmImageList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 5;

    explicit frmImageList(QWidget* owner = nullptr);
    ~frmImageList() override;

    void setRecID(std::int32_t id) { recId_ = id; }
    std::int32_t RecID() const { return recId_; }
    // Binds the reader (not owned) and prepares the decoder; false when the
    // recording cannot be shown (the window then closes itself, after text
    // 1028 unless the recording has no frame).
    bool setRecDSC(mrv::brennix::CRecording* rec);
    // Fills the strip around `frame` and selects it.
    void setActiveFrame(std::int32_t frame);
    std::int32_t ActiveFrame() const { return activeFrame_; }
    // Accepted; the strip follows frames only.
    void GoToDate(double) {}

    // Selects cell i (ImageClick with its frame).
    void SelectThumbnail(int cell);
    // Spreads the strip over the frames from cell i's to the next cell's.
    void Zoom(int cell);
    // Moves the strip by one frame (forward or backward).
    void ScrollThumbnails(bool forward);

    // The frame each cell shows (0 while it shows none) and whether it is
    // visible; the selected cell (-1: none).
    std::int32_t cellFrame(int cell) const { return frames_[cell]; }
    bool cellVisible(int cell) const { return !Img[cell]->isHidden(); }
    int selectedCell() const { return selected_; }
    QString cellText(int cell) const { return Lbl[cell]->text(); }

    // Sees every frame handed to the decoder, in order (tests, benchmarks).
    std::function<void(std::int32_t frame)> decodeSpy;

    // Opens the strip of a playback window on a left click on its picture
    // (one per window; a later click sets its frame again) and follows the
    // strip's picks. Every stand-alone playback window is given this as it
    // is made (setPlayerWindowSetup), wherever it was opened from.
    static void AttachTo(frmVideoPlayer* player);

    QWidget* picMosaic = nullptr;
    QList<QLabel*> Img;
    QList<QLabel*> Lbl;
    QFrame* Sh = nullptr;

signals:
    void ImageClick(std::int32_t frame);
    void Unload();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ArrangeThumbnails();
    void FillThumbnails(std::int32_t first, std::int32_t last);
    void PrepareDecoder();
    // Reads frame n through the decoder's chain; false on a read failure.
    bool ReadCodedFrame(std::int32_t n, QByteArray& data);
    bool readFrame(std::int32_t n, QByteArray& data, bool& failed);
    // Draws decoded data into cell j with its frame and time.
    void drawCell(int cell, std::int32_t frame, const QByteArray& data);
    void clearCells();
    QString timeText(std::int32_t frame);
    QSize cellSize() const;

    std::int32_t recId_ = 0;
    mrv::brennix::CRecording* rec_ = nullptr;
    std::unique_ptr<FrameDecoder> decoder_;
    std::int32_t activeFrame_ = 0;
    bool invertAspect_ = false;
    std::int32_t decodedFrame_ = 0;
    int selected_ = -1;
    QString fileName_;
    std::int32_t frames_[kCells] = {};
    bool unloaded_ = false;
};

} // namespace mrv::player
