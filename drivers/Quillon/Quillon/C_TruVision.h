#pragma once
// C_TruVision: the driver of brand key "TRUVISION". The devices speak the
// Hikvision requests in one form: "/h264/ch01" stream paths (main or sub
// stream), the picture and event stream of the REST interface, and the
// generic PTZ, preset, position, I/O and identity commands that the camera
// query control carries out. No request depends on the generation.
#include "Quillon/C_Hikvision.h"

namespace mrv::quillon {

class C_TruVision : public C_Hikvision {
public:
    C_TruVision();
};

} // namespace mrv::quillon
