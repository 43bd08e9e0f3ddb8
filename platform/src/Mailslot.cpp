#include "mrv/platform/Mailslot.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"

#include <string>

namespace fs = std::filesystem;

namespace mrv::platform {

namespace {

std::string_view afterMailslotPrefix(std::string_view name)
{
    // "\\.\mailslot\alm", "\\*\mailslot\alm" or just "alm".
    static constexpr std::string_view marker = "\\mailslot\\";
    if (name.substr(0, 2) == "\\\\") {
        for (std::size_t i = 2; i + marker.size() <= name.size(); ++i) {
            bool match = true;
            for (std::size_t k = 0; k < marker.size() && match; ++k) {
                char c = name[i + k];
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                match = c == marker[k];
            }
            if (match)
                return name.substr(i + marker.size());
        }
    }
    return name;
}

} // namespace

fs::path mailslotPath(std::string_view name)
{
    // Mailslot names are not case-sensitive: one spelling per name on disk.
    std::string lower(afterMailslotPrefix(name));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return InstallationFolder::runDir() / "mailslots" / detail::escapeName(lower);
}

} // namespace mrv::platform
