#pragma once
// The dial-up link of the VPN service. A dialer starts one process that
// raises the link of a phonebook entry and holds it: the link is up while the
// entry's network interface (the entry's name in lower case, "morvane" for
// "MORVANE") is up and running, and it ends when the dialer stops that
// process. A dialer only ever ends the process it started itself, so a link
// that another program raised on the same interface is never touched.
//
// Two dialers exist: PppDialer (pppd with the installation's peer file) and
// CommandDialer (a fixed program, for installations and tests that raise the
// link some other way). The password never appears on a command line.
#include <QString>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mrv::quarrendon {

struct DialRequest {
    QString entry;     // phonebook entry, e.g. "MORVANE"
    QString address;   // host to dial (the "phone number"), without a port
    QString user;
    QString password;
    QString phonebook; // peer file of the entry (PppDialer)
};

// The interface a phonebook entry's link runs on.
std::string InterfaceOf(const QString& entry);
// Whether the interface exists and is up and running: 1 yes, 0 no, -1 the
// interfaces cannot be listed.
int InterfaceUp(const std::string& name);
// The interface's index when it is up and running, 0 when not, -1 when the
// interfaces cannot be listed.
long InterfaceHandle(const std::string& name);

class Dialer {
public:
    virtual ~Dialer();

    // Starts the link process and waits until the entry's interface is up:
    // 0 then; -1 when the process ends first, cannot start, or the interface
    // is not up within the dial time-out (the process is stopped then).
    // A link this dialer still holds is hung up first.
    int Dial(const DialRequest& request);
    // Stops the link process this dialer started (SIGTERM, then SIGKILL
    // after a grace period) and waits for its end; nothing when it holds none.
    void HangUp();
    // A link process of this dialer is running.
    bool holdsLink();

    void setDialTimeout(std::chrono::milliseconds timeout) { dialTimeout_ = timeout; }

protected:
    struct Launch {
        std::vector<std::string> argv;   // argv[0] is the program
        std::vector<std::string> env;    // NAME=value added to the environment
        int passwordFd = 0;              // where the child reads the password
        std::string passwordText;        // what it reads there before the end of the pipe
        // Files whose options the child obeys (run as the service): refused
        // unless only root or the suite's user can have written them.
        std::vector<std::string> obeys;
    };
    virtual Launch launchFor(const DialRequest& request) const = 0;

private:
    bool spawn(const Launch& launch);
    bool reap(bool block);

    pid_t pid_ = -1;
    std::chrono::milliseconds dialTimeout_{60000};
};

} // namespace mrv::quarrendon
