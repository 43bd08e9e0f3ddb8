#pragma once
// The codec behind the MRVENC_ functions. The functions themselves
// (mrvenc.cpp) are shared by the encoder libraries; each library defines
// these two for its own format.
struct AVCodecContext;

namespace mrvenc {

// libavcodec's name of the encoder.
const char* codecName();
// The codec's own options, set after the common fields (size, rate, key
// picture distance, no B pictures, one thread) and before opening; false
// when the codec cannot take those fields (the encoder is then refused
// without being opened).
bool configure(AVCodecContext* codec);

} // namespace mrvenc
