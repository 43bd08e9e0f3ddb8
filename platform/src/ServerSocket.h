#pragma once
// The socket of a local server that one process at a time holds by a lock
// file (a command channel's listener, a mailslot's reader), with the event
// descriptors its worker thread waits on. Internal to the platform library.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace mrv::platform::detail {

struct ServerSocket {
    std::filesystem::path path;
    int sock = -1;
    int lockFd = -1;  // the server lock, held by the caller before bind()
    int readyFd = -1; // eventfd: readable while work waits
    int stopFd = -1;  // eventfd: the worker's stop
    ino_t socketInode = 0;

    // With the lock held: removes the socket file a dead holder left at
    // `path`, binds a new socket of `type` there (after `configure` set its
    // options) with the site's mode, and makes the event descriptors.
    // `holder` names the one who left a file this user may not remove
    // ("server", "reader"). False, with *error "cannot create <what>: ...",
    // on a failure; close() still lets go of what was made.
    bool bind(int type, const std::string& what, const char* holder, std::string* error,
              const std::function<bool(int)>& configure = {});
    // Removes the socket file unless a newer holder has put its own there,
    // then closes the socket, the event descriptors and the lock.
    void close();
};

} // namespace mrv::platform::detail
