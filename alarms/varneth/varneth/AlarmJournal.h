#pragma once
// The alarms the console has read from the mailslot, kept in a file of its
// user's (run/alarms/varneth.<uid>) from the moment they are read until the
// console ends cleanly. The mailslot gives a message to one reader once:
// without this file a console that is killed, or whose machine goes down,
// loses every alarm it had read and not yet shown or seen attended. The next
// start of the user's console takes from the file the alarms that nobody
// attended (their record in the day's alarm log still has no
// acknowledgement) and shows them again, marked as such. A clean end keeps
// the same ones: a tile that stood on the list unopened was seen by nobody
// (the operator may have been away when the session ended).
//
// Each message is one record: its length (2 bytes, little-endian) and its
// bytes as read. A record cut short by a crash is left out.
#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::varneth {

class AlarmJournal {
public:
    using Message = std::vector<std::uint8_t>;

    // The file of the running user in the installation's run folder.
    static QString DefaultFile();
    explicit AlarmJournal(QString file = DefaultFile()) : file_(std::move(file)) {}
    const QString& file() const { return file_; }

    // Keeps one message as read; false with *error when it could not be kept.
    bool Append(const Message& bytes, QString* error = nullptr) const;
    // The messages the file holds, in the order they were read.
    std::vector<Message> Read() const;
    // Of the file's messages, those whose alarm the service logged in
    // `logDir` and nobody attended; the file is left holding just them.
    std::vector<Message> TakeUnattended(const QString& logDir, QString* error = nullptr) const;
    // The file left holding just `messages` (none: no file); false with
    // *error when it could not be written.
    bool Keep(const std::vector<Message>& messages, QString* error = nullptr) const;
    void Clear() const;

private:
    QString file_;
};

} // namespace mrv::varneth
