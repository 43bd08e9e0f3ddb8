#pragma once
// An encoder library of the suite (libmrvenc001.so MPEG-4, libmrvenc002.so
// H.264), loaded at its first use from the suite's library folder by its
// absolute path, never through the library search path.
#include "mrvenc/mrvenc.h"

namespace mrv::lindqvar {

struct EncoderLibrary {
    decltype(&MRVENC_Create) Create = nullptr;
    decltype(&MRVENC_Init) Init = nullptr;
    decltype(&MRVENC_GetFrame) GetFrame = nullptr;
    decltype(&MRVENC_GetFrameEx) GetFrameEx = nullptr;
    decltype(&MRVENC_Destroy) Destroy = nullptr;

    // The library of that file name with its functions, loaded once and
    // kept; null when it cannot be loaded or lacks a function.
    static const EncoderLibrary* get(const char* fileName);
};

} // namespace mrv::lindqvar
