#pragma once
// What the commands that open the operator client's windows offscreen share
// (view, viewer): the Qt application, offscreen unless a platform is set,
// and the client's database opened as the client shell opens it at start,
// for a given user.
#include <QApplication>

#include <memory>
#include <optional>
#include <string>

namespace mrv::tool {

// The tool's Qt application for commands that host widgets: offscreen
// unless a platform is set.
std::unique_ptr<QApplication> offscreenApplication();

class ClientSession {
public:
    ClientSession();
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Opens the database at `db` (the installation's when absent) into the
    // shell's connection, which must have the current schema, reads the
    // user rights and connection settings, and makes `user` (root when
    // absent) the logged-in user. 0, or fail()'s code after its message.
    int open(const std::optional<std::string>& db, const std::optional<std::string>& user);

    QApplication& app() { return *app_; }

private:
    std::unique_ptr<QApplication> app_;
};

} // namespace mrv::tool
