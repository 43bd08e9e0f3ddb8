#pragma once
// Texts drawn into the live picture by the camera control's text filter:
// each with its box, font and colours, handed to the filter as one props
// block of fixed records. The placeholders ##DATE##, ##TIME##, ##DATETIME##
// and ##CAMNAME## are drawn as the current date, time and camera name, the
// date redrawn every 30 seconds, a time every half second.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::client {

class ViewerOverlays : public QObject {
    Q_OBJECT
public:
    // The camera control's text filter.
    static constexpr short kTextFilter = 1;
    // One text's record: box, font name (127 bytes and a 0), size, bold,
    // italic, text and back colour, then the drawn text (255 bytes and a 0),
    // in the Windows-1252 code page the filter draws.
    static constexpr int kRecordSize = 404;
    static constexpr int kFontAt = 8, kFontBytes = 128, kSizeAt = 136, kBoldAt = 138, kItalicAt = 139,
                         kColourAt = 140, kBackAt = 144, kTextAt = 148;
    // The control keeps at most this many bytes of the filter's props:
    // records past it would be cut in the middle, so they are left out.
    static constexpr int kPropsLimit = 1024;
    static constexpr int kDateInterval = 30000, kTimeInterval = 500;

    struct Entry {
        std::int16_t left = 0, top = 0, width = 0, height = 0;
        QByteArray font;
        std::int16_t size = 0;
        bool bold = false, italic = false;
        std::int32_t colour = 0, back = -1;
        QByteArray drawn;
        QString source;
    };

    // `cameraName`: the name ##CAMNAME## draws (read when a text is added).
    ViewerOverlays(mrv::camctrl::CMorvaneCamCtrl& control, std::function<QString()> cameraName,
                   QObject* parent = nullptr);

    // A text in the box left, top, width, height (the filter's units); the
    // first one switches the filter on.
    void add(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, const QString& fontName,
             std::int16_t fontSize, bool bold, bool italic, std::int32_t textColor, std::int32_t backColor,
             const QString& text);
    // Redraws the placeholders as of `now` (the camera name only when
    // forced) and hands the block over when one changed or when forced.
    void update(bool force, const QDateTime& now = QDateTime::currentDateTime());
    // Every text goes and the filter is switched off.
    void clear();

    int count() const { return static_cast<int>(entries_.size()); }
    // The block last handed to the filter.
    const QByteArray& props() const { return lastProps_; }
    // How often the placeholders are redrawn (0: not while none is shown).
    int refreshInterval() const;

    // The props block of `entries`: their count (32 bits, little-endian),
    // then a record for each of those that fit within kPropsLimit.
    static QByteArray PropsBlock(const std::vector<Entry>& entries);

private:
    void send();

    mrv::camctrl::CMorvaneCamCtrl& control_;
    std::function<QString()> cameraName_;
    QTimer* refresh_ = nullptr;
    std::vector<Entry> entries_;
    QByteArray lastProps_;
};

} // namespace mrv::client
