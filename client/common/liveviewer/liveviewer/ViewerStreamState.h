#pragma once
// What the live viewer knows of the stream it plays, as the stream goes:
// its kind and encoder, the picture size the camera control reported, the
// codec header a local recording of it begins with, the check of the
// key-frame distance some cameras need, and whether pictures came since the
// stream started. The viewer asks it; the camera control and the driver
// stay the viewer's.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class ViewerStreamState {
public:
    // Another camera in the same window: nothing of the last stream stays.
    void clear();

    // The stream's encoder and kind (stream type: encoder × 16 + kind).
    void setStream(std::uint8_t coder, std::uint8_t kind);
    std::uint8_t coder() const { return coder_; }
    std::uint8_t kind() const { return kind_; }
    std::uint8_t type() const { return static_cast<std::uint8_t>(coder_ << 4 | kind_); }
    // MJPEG and MxPEG frames stand alone: a recording of them needs no
    // codec header.
    bool selfContained() const { return kind_ == 0 || kind_ == 7 || kind_ == 8; }

    // A new stream of the camera starts: its header is looked for again and
    // its key-frame distance is not being checked.
    void restart();
    // The same stream at another resolution or profile: its header is looked
    // for again and its first picture awaited.
    void restartPictures();

    // A picture came. While the stream needs a header and has none, looks
    // for it (`frame` gives the current frame, none when the control has
    // none); Bosch MPEG-4 needs none. True when the header is there from this
    // picture on.
    bool lookForHeader(const QString& brandKey, const std::function<std::optional<QByteArray>()>& frame);
    bool headerDone() const { return headerDone_; }
    const QByteArray& header() const { return header_; }

    // A picture is shown: counted first, handled last (true for the first
    // picture of a connection, which the user log records).
    void countPicture() { ++shown_; }
    bool pictureHandled();
    std::int32_t picturesShown() const { return shown_; }
    // No picture has come since the stream (re)started.
    bool waitingForPicture() const { return waiting_; }
    // The first picture of the connection was logged; the connection ended.
    bool pictureLogged() const { return logged_; }
    void connectionEnded() { logged_ = false; }

    // The size in the control's information text ("640x360", the codec may
    // come first). Half-frame pictures count at full-frame proportions, and
    // a size of the driver's resolution table is shown at that resolution's
    // window size. False when the text holds no size (nothing changes).
    bool takeSize(const QString& info, mrv::quillon::C_Cam* driver, std::uint8_t tvStandard);
    // The size shown ("WxH"; empty before the control reported one) and
    // the width and height received.
    const QString& size() const { return size_; }
    const QStringList& sizeParts() const { return sizeParts_; }
    QSize receivedSize() const;
    // A "WxH" text as a size, its sides swapped for an inverted camera;
    // invalid unless both are positive numbers.
    static QSize SizeOf(const QString& text, bool swapped);

    // The key-frame distance is asked of the camera; the answer (4 bytes)
    // tells whether it must be set to 10. Other answers are no answer.
    void startKeyFrameCheck() { keyFrameCheck_ = true; }
    bool keyFrameCheckPending() const { return keyFrameCheck_; }
    enum class KeyFrameAnswer { None, Right, Wrong };
    KeyFrameAnswer takeKeyFrameAnswer(const QByteArray& answer);

private:
    std::uint8_t coder_ = 0, kind_ = 0;
    bool headerDone_ = false, keyFrameCheck_ = false, waiting_ = true, logged_ = false;
    std::int32_t shown_ = 0;
    QByteArray header_;
    QString size_;
    QStringList sizeParts_;
};

} // namespace mrv::client
