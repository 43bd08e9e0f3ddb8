#pragma once
// One image or video analysis profile of a camera (a row of ivprofiles).
#include <QString>

#include <cstdint>

namespace mrv::brennix {

struct C_IVProfile {
    std::int16_t ProcType = 0; // proctype
    QString ProfName;          // confname; "##DEFAULT##" for the default profile
    QString Params;            // params
    std::int16_t ProfID = 0;   // profid
};

} // namespace mrv::brennix
