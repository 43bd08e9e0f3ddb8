#pragma once
// A dialer that runs one fixed program (the setting VPNDialCommand) with the
// arguments entry and address, no shell; the password is the one line of its
// standard input. The program raises the entry's interface and holds the link
// until it receives SIGTERM.
#include "Dialer.h"

namespace mrv::quarrendon {

class CommandDialer : public Dialer {
public:
    explicit CommandDialer(std::string program);

protected:
    Launch launchFor(const DialRequest& request) const override;

private:
    std::string program_;
};

} // namespace mrv::quarrendon
