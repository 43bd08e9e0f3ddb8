#pragma once
// The --remote HOST:PORT --password - options of the commands that can work
// through a publishing service.
#include "Command.h"

#include <QString>

#include <string>

namespace mrv::tool {

// Applies the options to a class with the remote channel members; false
// (and *error) on a malformed option. Without --remote nothing is changed.
template <typename Channel>
bool takeRemote(Args& args, Channel& target, std::string* error)
{
    bool missing = false;
    const auto remote = takeOption(args, "remote", &missing);
    const auto password = takeOption(args, "password", &missing);
    if (missing || remote.has_value() != password.has_value()) {
        *error = "--remote HOST:PORT and --password - go together";
        return false;
    }
    if (!remote)
        return true;
    const auto address = parseHostPort(*remote);
    if (!address) {
        *error = "--remote wants HOST:PORT";
        return false;
    }
    target.setRemote(true);
    target.setRemoteHost(QString::fromStdString(address->host));
    target.setRemotePort(address->port);
    target.setRemotePassword(QString::fromStdString(*password));
    return true;
}

} // namespace mrv::tool
