#include "EncoderWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::lindqvar {

EncoderWrapper::EncoderWrapper(const char* library, std::int32_t govLen) : GOVLen(govLen), library_(library) {}

EncoderWrapper::~EncoderWrapper()
{
    Finalize();
}

void EncoderWrapper::setBitrate(std::int32_t value)
{
    bitrate_ = value;
    workingBitrate_ = value;
}

std::int32_t EncoderWrapper::Initialize()
{
    if (handle_ != nullptr)
        Finalize();
    Initialized = false;
    if (Width == 0 || Height == 0)
        return -1;
    lib_ = EncoderLibrary::get(library_);
    if (lib_ == nullptr)
        return -1;
    keyFrameDistance_ = GOVLen;
    params_ = MRVENC_Params{};
    params_.width = Width;
    params_.height = Height;
    params_.format = InputFormat;
    params_.bitrate = workingBitrate_;
    params_.aspectX = 1;
    params_.aspectY = 1;
    params_.frameRate = 10.0;
    params_.keyFrameDistance = &keyFrameDistance_;
    handle_ = lib_->Create(&params_);
    // A refused encoder keeps its handle until the next Initialize or
    // Finalize destroys it.
    Initialized = handle_ != nullptr && lib_->Init(handle_, &params_) == 0;
    return Initialized ? 0 : -1;
}

std::int32_t EncoderWrapper::Encode(const std::uint8_t* p_input, std::int32_t p_InputOffset, std::int32_t p_inputlen,
                                    QByteArray& p_output, std::int32_t& p_outputlen)
{
    return encodeFrame(p_input + p_InputOffset, p_inputlen, p_output, p_outputlen, 0, false);
}

std::int32_t EncoderWrapper::encodeFrame(const std::uint8_t* input, std::int32_t inputLength, QByteArray& output,
                                         std::int32_t& outputLength, int frameType, bool typed)
{
    for (;;) {
        if (handle_ == nullptr || lib_ == nullptr || inputLength <= 0)
            return -1;
        // The encoded frame may be as large as the raw RGB picture; the
        // caller's limit is checked apart, so nothing is written beyond it.
        const auto room = std::max<long long>(inputLength, MRVENC_PictureBytes(MRVENC_FORMAT_RGB24, Width, Height));
        scratch_.resize(static_cast<std::size_t>(room));
        int n = static_cast<int>(room);
        const int rc = typed ? lib_->GetFrameEx(handle_, input, inputLength, scratch_.data(), &n, frameType)
                             : lib_->GetFrame(handle_, input, inputLength, scratch_.data(), &n);
        if (rc != 0)
            return -1;
        if (n <= outputLength) {
            output = QByteArray(reinterpret_cast<const char*>(scratch_.data()), n);
            outputLength = n;
            return 0;
        }
        // Too large: a new encoder at half the rate (the requested rate
        // stays, so the session keeps reusing this encoder).
        if (workingBitrate_ == 0)
            workingBitrate_ = 1024000;
        workingBitrate_ = static_cast<std::int32_t>(std::nearbyint(workingBitrate_ / 2.0));
        if (workingBitrate_ == 0)
            return -1;
        Initialize();
    }
}

std::int32_t EncoderWrapper::Finalize()
{
    if (handle_ != nullptr && lib_ != nullptr)
        lib_->Destroy(handle_);
    handle_ = nullptr;
    Initialized = false;
    return 0;
}

} // namespace mrv::lindqvar
