#pragma once
// Where an event text the operator typed in the live viewer goes: a row of
// the camera in table `events` and, where recordings keep event texts, a
// type-10 text event announced to every recording of the camera on the
// machine; and which received text events belong to the camera's recording.
// The entry line and its messages are the viewer's.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class ViewerEventTextStore {
public:
    // `announce` sends a text-event message: 0 when sent.
    explicit ViewerEventTextStore(std::function<int(const QByteArray&)> announce);

    // Stores `text` of camera `cameraId`, typed at `typed` (a date of the
    // time zone; with the UTC flag on the row keeps the UTC date negated and
    // the message the UTC date), and announces it when `announce`. True when
    // both were done; else error() says why, and a text that was stored is
    // not stored again when the same one is saved again.
    bool save(mrv::brennix::C_DBConnection& db, std::int32_t cameraId, const QString& text, double typed,
              bool announce);
    // Why the last save failed (empty: it did not).
    const QString& error() const { return error_; }

    // The text of a received text-event message for the camera `cameraId`
    // (its own or one for any camera, -1) with its time as a file time;
    // none for another camera or a message that does not hold its text.
    struct Received {
        QByteArray text;
        std::int64_t fileTime = 0;
    };
    static std::optional<Received> ForCamera(const QByteArray& message, std::int32_t cameraId);

private:
    std::function<int(const QByteArray&)> announce_;
    QString error_;
    // The text stored and not yet announced, with its time.
    QString stored_;
};

} // namespace mrv::client
