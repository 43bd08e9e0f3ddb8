#pragma once
// The codec configuration header at the front of a frame: the decoder set-up
// data that a recording keeps apart so that playback can start at any key
// frame.
#include <QByteArray>

#include <cstdint>

namespace mrv::brennix {

// Codec codes: 1 MPEG-4 Part 2, 3 H.264, 5 H.265; every other code has no
// configuration header.
//
// MPEG-4: a frame that begins with a video object layer, visual object
// sequence or video object start code gives everything before the first
// video object plane (the whole frame when there is none); one that begins
// with user data needs a visual object sequence and a plane.
// H.264 / H.265: the NAL units before the first picture NAL unit of any type,
// found with three- and four-byte start codes; they must hold the parameter
// sets (SPS and PPS, with the VPS for H.265). Encoders put access unit
// delimiters, SEI and either IDR type in front of or as the first picture,
// so no fixed layout is assumed.
//
// True with `header` replaced by that prefix of the frame; false with
// `header` unchanged (short frames included).
bool ExtractConfigHeader(const QByteArray& frame, QByteArray& header, std::int32_t codec);

} // namespace mrv::brennix
