#pragma once
// The PTZ pad the positions page opens to steer its camera while the
// operator recalls positions. It opens beside the properties window where
// the work area has room for it, else beside the positions list, so that it
// never hides the positions; the next click on the page's key (or its own
// close) ends it. Its arrows, pad moves and zoom clicks become the make's
// requests, each with its user-log entry.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class PtzPadWindow;

class PositionsPad {
public:
    // What the pad's events go through.
    struct Camera {
        std::function<mrv::quillon::C_Cam&()> driver;
        // A move in order with the page's others; afterAnswers: once the
        // moves before it were answered (a zoom key's stop).
        std::function<void(const QString& url, bool afterAnswers)> send;
        std::function<void(std::int32_t id, const QStringList& head)> log;
        // The camera's name, the pad's title as the viewer's pad has it.
        std::function<QString()> name;
    };
    // The pad is a tool window of `page`, kept clear of `list`, else at the
    // right edge of `picture`.
    PositionsPad(QWidget& page, const QWidget& list, const QWidget& picture, Camera camera);
    ~PositionsPad();
    PositionsPad(const PositionsPad&) = delete;
    PositionsPad& operator=(const PositionsPad&) = delete;

    // The pad in the make's PTZ mode, shown and logged.
    void Open(std::int16_t mode);
    // The open pad closed (its own close logs it).
    void Close();
    PtzPadWindow* pad() const { return pad_; }

private:
    void place(QWidget& pad) const;

    QWidget& page_;
    const QWidget& list_;
    const QWidget& picture_;
    Camera camera_;
    QPointer<PtzPadWindow> pad_;
};

} // namespace mrv::client
