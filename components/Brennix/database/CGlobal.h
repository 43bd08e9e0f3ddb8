#pragma once
// Three values every object of the library in one program shares: the
// version code and revision of the database generation the program works
// with, and the index of the time zone chosen for the user (-1: none).
// They are held once per process; creating further CGlobal objects changes
// none of them.
#include <cstdint>

namespace mrv::brennix {

class CGlobal {
public:
    CGlobal() = default;

    std::int16_t Version() const { return version(); }
    void setVersion(std::int16_t value) { setGlobalVersion(value); }
    std::int16_t Revision() const { return revision(); }
    void setRevision(std::int16_t value) { setGlobalRevision(value); }
    std::int16_t UserTZIndex() const { return userTZIndex(); }
    void setUserTZIndex(std::int16_t value) { setGlobalUserTZIndex(value); }

    // Direct access for the library's classes.
    static std::int16_t version();
    static std::int16_t revision();
    static std::int16_t userTZIndex();
    static void setGlobalVersion(std::int16_t value);
    static void setGlobalRevision(std::int16_t value);
    static void setGlobalUserTZIndex(std::int16_t value);
};

} // namespace mrv::brennix
