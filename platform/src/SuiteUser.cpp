#include "mrv/platform/SuiteUser.h"

#include "ServiceFiles.h"
#include "mrv/platform/InstallationFolder.h"

#include <pwd.h>

namespace mrv::platform {

using namespace servicefiles;

// The suite's system user, made when missing: no home of its own, no login
// shell, a group of its name.
bool ensureSuiteUser(std::string* error)
{
    if (::getpwnam(kServiceUser) != nullptr)
        return true;
    std::string out;
    const std::filesystem::path home = InstallationFolder::root();
    const int rc = run({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir", home.string(), "--shell",
                        "/usr/sbin/nologin", kServiceUser},
                       &out);
    // Another process may have made it meanwhile.
    if (::getpwnam(kServiceUser) != nullptr)
        return true;
    setError(error, std::string("cannot make the user ") + kServiceUser + ": " + (rc == 0 ? std::string() : out));
    return false;
}

} // namespace mrv::platform
