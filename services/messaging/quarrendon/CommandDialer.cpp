#include "CommandDialer.h"

namespace mrv::quarrendon {

CommandDialer::CommandDialer(std::string program)
    : program_(std::move(program))
{
}

Dialer::Launch CommandDialer::launchFor(const DialRequest& request) const
{
    Launch launch;
    launch.argv = {program_, request.entry.toStdString(), request.address.toStdString()};
    launch.passwordFd = 0;
    launch.passwordText = request.password.toStdString() + "\n";
    return launch;
}

} // namespace mrv::quarrendon
