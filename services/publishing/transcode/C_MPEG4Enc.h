#pragma once
// The MPEG-4 encoder wrapper (library mrvenc001); key picture every 25.
#include "EncoderWrapper.h"

namespace mrv::lindqvar {

class C_MPEG4Enc : public EncoderWrapper {
public:
    static constexpr const char* kLibrary = "libmrvenc001.so";
    C_MPEG4Enc() : EncoderWrapper(kLibrary, 25) {}
};

} // namespace mrv::lindqvar
