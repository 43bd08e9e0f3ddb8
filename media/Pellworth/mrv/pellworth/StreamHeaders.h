#pragma once
// The picture sizes and frame-boundary fields that stream headers announce,
// read without a decoder: an H.264 sequence parameter set, an MPEG-4 video
// object layer. Header only, for the parsers and for services that must judge
// a stream before they decode it.
#include "mrv/pellworth/BitReader.h"

#include <cstdint>

namespace mrv::pellworth {

// What the frame boundaries need from a sequence parameter set.
struct H264SpsInfo {
    int profile_idc = -1;
    int chroma_format_idc = 1;
    bool separate_colour_plane = false;
    int bit_depth_luma = 8;
    int bit_depth_chroma = 8;
    int log2_max_frame_num = 4;
    int pic_order_cnt_type = 0;
    int log2_max_poc_lsb = 4;
    bool delta_pic_order_always_zero = false;
    int width_mbs = 0;
    int height_map_units = 0;
    bool frame_mbs_only = true;
    // The displayed picture (the coded one less the cropping); 0 when the
    // set is cut short before it says.
    int width = 0;
    int height = 0;
};

namespace detail {

inline bool isHighProfile(int p)
{
    switch (p) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128:
    case 138: case 139: case 134: case 135:
        return true;
    default:
        return false;
    }
}

inline bool skipScalingList(BitReader& br, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            bool ok = true;
            const int delta = br.SE(ok);
            if (!ok)
                return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

} // namespace detail

// Parses the SPS whose NAL header is at sps[0]; false when it is cut short
// (fields read so far are kept).
inline bool ParseH264Sps(const std::uint8_t* sps, int length, H264SpsInfo& info)
{
    if (!sps || length < 4)
        return false;
    const auto rbsp = Unescape(sps + 1, length - 1, 1024);
    BitReader br(rbsp);
    const int profile = br.U(8);
    br.U(8); // constraint flags and reserved bits
    br.U(8); // level_idc
    if (br.UE() < 0 || profile < 0)
        return false;
    H264SpsInfo out = info;
    out.profile_idc = profile;
    if (detail::isHighProfile(profile)) {
        out.chroma_format_idc = br.UE();
        if (out.chroma_format_idc < 0 || out.chroma_format_idc > 3)
            return false;
        if (out.chroma_format_idc == 3)
            out.separate_colour_plane = br.U(1) == 1;
        out.bit_depth_luma = br.UE() + 8;
        out.bit_depth_chroma = br.UE() + 8;
        br.U(1); // qpprime_y_zero_transform_bypass_flag
        if (br.U(1) == 1) {
            const int lists = out.chroma_format_idc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                const int present = br.U(1);
                if (present < 0)
                    return false;
                if (present && !detail::skipScalingList(br, i < 6 ? 16 : 64))
                    return false;
            }
        }
        if (br.Failed())
            return false;
    }
    const int log2 = br.UE();
    if (log2 < 0 || log2 > 12)
        return false;
    out.log2_max_frame_num = log2 + 4;
    out.pic_order_cnt_type = br.UE();
    if (out.pic_order_cnt_type == 0) {
        const int lsb = br.UE();
        if (lsb < 0 || lsb > 12)
            return false;
        out.log2_max_poc_lsb = lsb + 4;
    } else if (out.pic_order_cnt_type == 1) {
        bool ok = true;
        out.delta_pic_order_always_zero = br.U(1) == 1;
        br.SE(ok);
        br.SE(ok);
        const int cycle = br.UE();
        if (cycle < 0 || cycle > 255 || !ok)
            return false;
        for (int i = 0; i < cycle && ok; ++i)
            br.SE(ok);
        if (!ok)
            return false;
    } else if (out.pic_order_cnt_type != 2) {
        return false;
    }
    br.UE(); // max_num_ref_frames
    br.U(1); // gaps_in_frame_num_value_allowed_flag
    out.width_mbs = br.UE() + 1;
    out.height_map_units = br.UE() + 1;
    const int frameOnly = br.U(1);
    if (frameOnly < 0 || br.Failed())
        return false;
    out.frame_mbs_only = frameOnly == 1;
    // The rest only gives the displayed size: a set cut short here still
    // serves the frame boundaries.
    out.width = out.height = 0;
    if (!out.frame_mbs_only)
        br.U(1); // mb_adaptive_frame_field_flag
    br.U(1);     // direct_8x8_inference_flag
    int crop[4] = {0, 0, 0, 0};
    if (br.U(1) == 1)
        for (int& c : crop)
            c = br.UE();
    if (!br.Failed() && crop[0] >= 0 && crop[1] >= 0 && crop[2] >= 0 && crop[3] >= 0) {
        const int chroma = out.separate_colour_plane ? 0 : out.chroma_format_idc;
        const int unitX = chroma == 1 || chroma == 2 ? 2 : 1;
        const int unitY = (chroma == 1 ? 2 : 1) * (out.frame_mbs_only ? 1 : 2);
        // A hostile set's counts (each up to 2^31) overflow an int once
        // multiplied out: the size is worked out wide and kept only when it
        // is a picture size at all.
        const long long w = static_cast<long long>(out.width_mbs) * 16 -
                            (static_cast<long long>(crop[0]) + crop[1]) * unitX;
        const long long h = static_cast<long long>(out.frame_mbs_only ? 1 : 2) * out.height_map_units * 16 -
                            (static_cast<long long>(crop[2]) + crop[3]) * unitY;
        if (w > 0 && h > 0 && w <= 65536 && h <= 65536) {
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        }
    }
    info = out;
    return true;
}

// The coded size an MPEG-4 video object layer announces; the VOL's payload
// starts after its start code (00 00 01 2x). False when it is cut short or
// its shape carries no size (binary shapes).
inline bool ParseMpeg4VolSize(const std::uint8_t* vol, int length, int& width, int& height)
{
    BitReader br(vol, length);
    br.U(1); // random_accessible_vol
    br.U(8); // video_object_type_indication
    int verid = 1;
    if (br.U(1) == 1) { // is_object_layer_identifier
        verid = br.U(4);
        br.U(3); // priority
    }
    if (br.U(4) == 15) { // extended pixel aspect ratio
        br.U(8);
        br.U(8);
    }
    if (br.U(1) == 1) { // vol_control_parameters
        br.U(2); // chroma_format
        br.U(1); // low_delay
        if (br.U(1) == 1) { // vbv_parameters: 79 bits of rates, sizes and markers
            br.U(31);
            br.U(31);
            br.U(17);
        }
    }
    const int shape = br.U(2);
    if (shape == 3 && verid != 1)
        br.U(4); // video_object_layer_shape_extension
    br.U(1);
    const int resolution = br.U(16);
    br.U(1);
    if (shape < 0 || resolution <= 0)
        return false;
    if (br.U(1) == 1) { // fixed_vop_rate: the increment takes the bits the resolution needs
        int bits = 1;
        while ((1 << bits) < resolution)
            ++bits;
        br.U(bits);
    }
    if (shape != 0) // only a rectangular layer has a size of its own
        return false;
    br.U(1);
    width = br.U(13);
    br.U(1);
    height = br.U(13);
    return !br.Failed() && width >= 0 && height >= 0;
}

// Hands each picture size that an H.264 sequence parameter set (`h264`) or
// an MPEG-4 video object layer among the start codes of `data` announces to
// seen(coded width, coded height, shown width, shown height), in order, until
// it returns false. The shown size is the coded one less an SPS's cropping
// (0 when the set does not say).
template <typename Seen>
inline void ForEachAnnouncedPicture(const std::uint8_t* data, int length, bool h264, Seen seen)
{
    for (int i = 0; i + 3 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const std::uint8_t* unit = data + i + 3;
        const int left = length - i - 3;
        bool more = true;
        if (h264 && (unit[0] & 0x1F) == 7) {
            H264SpsInfo sps;
            ParseH264Sps(unit, left, sps);
            const int lines = sps.frame_mbs_only ? 1 : 2;
            more = seen(16LL * sps.width_mbs, 16LL * sps.height_map_units * lines, sps.width, sps.height);
        } else if (!h264 && unit[0] >= 0x20 && unit[0] <= 0x2F) {
            // MPEG-4 headers have no emulation prevention bytes.
            int w = 0, h = 0;
            if (ParseMpeg4VolSize(unit + 1, left - 1, w, h))
                more = seen(w, h, w, h);
        }
        if (!more)
            return;
        i += 2;
    }
}

// The largest picture (coded width x height, in pixels) any H.264 sequence
// parameter set (`h264`) or MPEG-4 video object layer among the start codes
// of `data` announces; 0 when none does.
inline long long LargestAnnouncedPicture(const std::uint8_t* data, int length, bool h264)
{
    long long largest = 0;
    ForEachAnnouncedPicture(data, length, h264, [&largest](long long w, long long h, int, int) {
        largest = w * h > largest ? w * h : largest;
        return true;
    });
    return largest;
}

// The displayed size of the first picture the configuration `data` (as for
// ForEachAnnouncedPicture) announces in full; false when none does.
inline bool AnnouncedPictureSize(const std::uint8_t* data, int length, bool h264, int& width, int& height)
{
    bool found = false;
    ForEachAnnouncedPicture(data, length, h264, [&](long long, long long, int w, int h) {
        if (w <= 0 || h <= 0)
            return true;
        width = w;
        height = h;
        found = true;
        return false;
    });
    return found;
}

} // namespace mrv::pellworth
