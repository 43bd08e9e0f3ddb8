#pragma once
// The network helpers of the supervision console: the local machine's
// address, which the console uses as the host of its own server.
#include <QString>

namespace mrv::supervision::Gbl_NET {

// Sockets need no start-up here: both succeed.
bool StartWinsock();
void EndWinsock();
// The first IPv4 address of the local host name in dotted decimal form, or
// an empty text when the name does not resolve.
QString GetLocalIP();

} // namespace mrv::supervision::Gbl_NET
