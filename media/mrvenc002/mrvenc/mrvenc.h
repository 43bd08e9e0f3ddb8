#pragma once
// The H.264 encoder library: 24-bit RGB pictures (bytes R, G, B, lines
// width x 3 bytes apart) in, or planar 4:2:0 pictures as a decoder gives them
// (MRVENC_FORMAT_YV12), H.264 Baseline-profile NAL units with four-byte start
// codes out. Plain functions so that programs can bind them by name.
//
// Calling order: MRVENC_Create; MRVENC_Init (again for a new size or bit
// rate); MRVENC_GetFrame/MRVENC_GetFrameEx per picture; MRVENC_Destroy. A
// handle is used by one thread at a time; handles are independent.
#include <cstdint>

namespace MRVENC {
using Status = int;
}

// Status numbers.
enum : int {
    MRVENC_OK = 0,
    MRVENC_ERR_INVALID_PARAMS = -876,  // null handle or record, short input
    MRVENC_ERR_UNSUPPORTED = -879,     // input format code other than 12 and 13
    MRVENC_ERR_NOT_ENOUGH_BUFFER = -896,
    MRVENC_ERR_INIT = -899,            // the encoder refused the parameters
    MRVENC_ERR_NOT_ENOUGH_DATA = -996, // no picture came out for this input
    MRVENC_ERR_NOT_INITIALIZED = -998,
    MRVENC_ERR_FAILED = -999,
};

// Input format code of 24-bit RGB pictures.
constexpr std::int32_t MRVENC_FORMAT_RGB24 = 12;
// Input format code of planar 4:2:0 pictures: the luma plane (lines width
// bytes apart), then the Cr plane and the Cb plane, each (width + 1) / 2 x
// (height + 1) / 2 bytes with lines (width + 1) / 2 bytes apart. A program
// that holds decoded pictures in this form hands them on without turning
// them into RGB and back.
constexpr std::int32_t MRVENC_FORMAT_YV12 = 13;

// Bytes of one input picture of a format code (0 for another code).
constexpr long long MRVENC_PictureBytes(std::int32_t format, std::int32_t width, std::int32_t height)
{
    if (format == MRVENC_FORMAT_RGB24)
        return 3LL * width * height;
    if (format == MRVENC_FORMAT_YV12)
        return 1LL * width * height + 2LL * ((width + 1) / 2) * ((height + 1) / 2);
    return 0;
}

#pragma pack(push, 1)
struct MRVENC_Params {
    std::int32_t width;
    std::int32_t height;
    std::int32_t format;      // 12 or 13
    std::int32_t bitrate;     // bit/s
    std::int32_t aspectX;
    std::int32_t aspectY;
    double frameRate;
    double duration;
    std::int32_t interlaceType;
    std::int32_t streamType;
    std::int32_t streamSubtype;
    std::int32_t streamId;
    std::int32_t* keyFrameDistance; // must not be null for MRVENC_Init
};
#pragma pack(pop)

extern "C" {
void* MRVENC_Create(void* unused);
// 0 ready; -876 null handle or record (or a null key-frame distance); -879
// format code other than 12 and 13; otherwise the encoder's status.
int MRVENC_Init(void* handle, MRVENC_Params* params);
int MRVENC_GetInfo(void* handle, MRVENC_Params* params);
int MRVENC_Reset(void* handle);
int MRVENC_SetParams(void* handle, void* params);
// As MRVENC_GetFrameEx with frame type 0.
int MRVENC_GetFrame(void* handle, const void* rgb, int inputLength, void* output, int* length);
// Encodes one picture. `inputLength` must cover the picture of the format
// code (MRVENC_PictureBytes);
// *length gives the output capacity and receives the bytes produced. Frame
// types 0 to 4 set the picture type requested from now on (0 none, 1 key
// picture, 2 predicted, 3 bi-predicted (predicted in Baseline), 4 instant
// refresh); larger values keep the request as it was. 0 = a picture was
// encoded.
int MRVENC_GetFrameEx(void* handle, const void* rgb, int inputLength, void* output, int* length, int frameType);
void MRVENC_Destroy(void* handle);
}

// Does nothing; kept for callers that bind it.
MRVENC::Status MRVENC_Reset2(void* unused);
