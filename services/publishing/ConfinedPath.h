#pragma once
// A path the path guard checked, held by an open descriptor of the folder
// that holds it, so that the entry is reached through that folder and no
// link put in place after the check.
#include <QString>

#include <string>

namespace mrv::lindqvar {

// A checked path held by an open descriptor of the folder that holds it.
class ConfinedPath {
public:
    ConfinedPath(int folder, std::string name, QString path);
    ConfinedPath(ConfinedPath&& other) noexcept;
    ConfinedPath& operator=(ConfinedPath&&) = delete;
    ConfinedPath(const ConfinedPath&) = delete;
    ~ConfinedPath();

    // The folder (an O_PATH descriptor, for the *at calls).
    int folder() const { return folder_; }
    // The entry inside it: a file name, or "." for the folder itself.
    const std::string& name() const { return name_; }
    // The resolved absolute path.
    const QString& path() const { return path_; }

private:
    int folder_ = -1;
    std::string name_;
    QString path_;
};

} // namespace mrv::lindqvar
