#include "PppDialer.h"

namespace mrv::quarrendon {

PppDialer::PppDialer(std::string program)
    : program_(std::move(program))
{
}

Dialer::Launch PppDialer::launchFor(const DialRequest& request) const
{
    const std::string ifname = InterfaceOf(request.entry);
    Launch launch;
    launch.argv = {program_};
    if (!request.phonebook.isEmpty()) {
        launch.argv.insert(launch.argv.end(), {"file", request.phonebook.toStdString()});
        launch.obeys.push_back(request.phonebook.toStdString());
    }
    launch.argv.insert(launch.argv.end(), {"ifname", ifname, "linkname", ifname, "nodetach", "ipparam",
                                           request.entry.toStdString(), "user", request.user.toStdString(),
                                           "plugin", "passwordfd.so", "passwordfd", std::to_string(kPasswordFd)});
    launch.env = {std::string(kAddressVariable) + "=" + request.address.toStdString()};
    launch.passwordFd = kPasswordFd;
    launch.passwordText = request.password.toStdString();
    return launch;
}

} // namespace mrv::quarrendon
