#pragma once
// The VPN service's dial-up calls over its dialer. A connection is the
// interface of an entry while it is up; its handle is the interface index.
// Only the link this module dialled is ever hung up: a handle of a link that
// another program raised on the same interface is left alone.
#include "Dialer.h"

#include <QString>

#include <memory>

namespace mrv::quarrendon {

class modRASDial {
public:
    static constexpr int kFailedDialPauseMs = 3000;

    explicit modRASDial(std::unique_ptr<Dialer> dialer);

    // Dials the entry: 0 when the link is up, -1 (after the pause) when not.
    int Dial(const QString& entry, const QString& phoneNumber, const QString& user, const QString& password,
             const QString& phonebook);
    // Whether the link of the entry (the last dialled one for an empty name)
    // is up; false while nothing was dialled and no name is given.
    bool IsConnected(const QString& entry);
    // The handle of the entry's connection: 0 none, -1 the interfaces cannot
    // be listed.
    long FindConnection(const QString& entry);
    // Hangs up the connection when it is the one this module dialled.
    void HangUp(long handle);

    const QString& dialledEntry() const { return entry_; }
    void setFailedDialPauseMs(int ms) { pauseMs_ = ms; }

private:
    std::unique_ptr<Dialer> dialer_;
    QString entry_;
    long handle_ = 0;
    int pauseMs_ = kFailedDialPauseMs;
};

} // namespace mrv::quarrendon
