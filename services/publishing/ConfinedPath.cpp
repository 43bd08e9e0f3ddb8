/*
 * Owns one folder descriptor and closes it once, however often the object is moved.
 */
#include "ConfinedPath.h"

#include <unistd.h>

#include <utility>

namespace mrv::lindqvar {

ConfinedPath::ConfinedPath(int folder, std::string name, QString path)
    : folder_(folder)
    , name_(std::move(name))
    , path_(std::move(path))
{
}

// The source is left with -1, which its destructor skips.
ConfinedPath::ConfinedPath(ConfinedPath&& other) noexcept
    : folder_(std::exchange(other.folder_, -1))
    , name_(std::move(other.name_))
    , path_(std::move(other.path_))
{
}

ConfinedPath::~ConfinedPath()
{
    if (folder_ >= 0)
        ::close(folder_);
}

} // namespace mrv::lindqvar
