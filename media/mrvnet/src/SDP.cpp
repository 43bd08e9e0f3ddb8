/*
 * Turns an SDP text into the control addresses, formats, payload types and decoder parameters of
 * its video and audio streams. LoadSDP cuts a private copy into sections, then reads each media
 * section's attributes with mediaAttribute and splits the fmtp value with item. The views used on
 * the way point into that copy, while the results are stored as strings of their own. Sections are
 * taken in order, so a later one of the same kind replaces what it sets.
 */
#include "mrv/net/SDP.h"

#include <cstdio>
#include <string_view>
#include <strings.h>
#include <vector>

namespace mrv::net {
namespace {

// Value of the first "a=<name>:<value>" line of a section (name without case).
bool mediaAttribute(std::string_view section, std::string_view name, std::string& out, std::size_t size)
{
    std::size_t pos = 0;
    while (pos <= section.size()) {
        const std::size_t eol = section.find('\n', pos);
        std::string_view line = section.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        if (line.starts_with("a=")) {
            std::string_view rest = line.substr(2);
            const std::size_t colon = rest.find(':');
            // Without a colon the whole rest is the name, so a flag such as "a=recvonly" matches
            // with an empty value.
            std::string_view attr = rest.substr(0, colon);
            if (attr.size() <= 31 && attr.size() == name.size()
                && strncasecmp(attr.data(), name.data(), name.size()) == 0) {
                std::string_view value = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
                value = value.substr(0, value.find_first_of("\r\n"));
                // Keeps at most size - 1 characters, 1023 for a size of 1024; size must not be 0,
                // or the subtraction wraps.
                out.assign(value.substr(0, size - 1));
                return true;
            }
        }
        if (eol == std::string_view::npos)
            break;
        pos = eol + 1;
    }
    // out is untouched here, which leaves the caller to decide what a missing attribute means.
    return false;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Value of a "name=value" item of a ';'-separated fmtp value.
std::string item(std::string_view text, std::string_view name)
{
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t semi = text.find(';', pos);
        std::string_view it = trim(text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
        if (it.size() >= name.size() && strncasecmp(it.data(), name.data(), name.size()) == 0) {
            // Splitting at the first '=' keeps base64 padding:
            // "sprop-parameter-sets=Z0LA,aM48gA==" yields "Z0LA,aM48gA==". An item without '='
            // ends the search with an empty result.
            const std::size_t eq = it.find('=');
            if (eq == std::string_view::npos)
                return {};
            return std::string(trim(it.substr(eq + 1)).substr(0, 511));
        }
        if (semi == std::string_view::npos)
            break;
        pos = semi + 1;
    }
    return {};
}

} // namespace

SDP::SDP() = default;

// Returns 0 even for null or empty text. Controls and payload types are reset on every call; the
// other fields change only when a section of their kind is read.
int SDP::LoadSDP(const char* text, std::int32_t length)
{
    videoControl_.clear();
    audioControl_.clear();
    videoPayload_ = 0;
    audioPayload_ = 0;
    if (!text || length <= 0)
        return 0;
    // The last byte is never part of the description (the answer's final line
    // end), as the RTSP clients hand over the whole body.
    const std::string copy(text, static_cast<std::size_t>(length - 1));
    std::string_view all = copy;
    all = all.substr(0, all.find('\0'));

    // Split into sections at every line feed followed by "m=".
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The line feed belongs to neither section: "v=0\nm=audio 0" becomes "v=0" and "m=audio
        // 0".
        if (all[i] == '\n' && i + 2 < all.size() + 1 && all.substr(i + 1, 2) == "m=") {
            sections.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(all.substr(start));

    for (std::string_view section : sections) {
        // Skips the session part before the first "m=", so its own control attribute is not taken
        // for a stream's.
        if (!section.starts_with("m="))
            continue;
        const std::string head(section.substr(0, section.find('\n')));
        char media[32] = {};
        if (std::sscanf(head.c_str(), "m=%31s", media) != 1)
            continue;
        const bool video = strcasecmp(media, "video") == 0;
        const bool audio = strcasecmp(media, "audio") == 0;
        if (video) {
            int port = 0, payload = 0;
            // Starred fields are skipped and not counted: "m=video 0 RTP/AVP 96" gives port 0 and
            // payload 96, two conversions. A shorter line skips the section before it changes a
            // field.
            if (std::sscanf(head.c_str(), "m=%*[^ ] %i %*[^ ] %i", &port, &payload) != 2)
                continue;
            videoPort_ = port;
            videoPayload_ = payload;
            // The configuration belongs to the video section alone: an audio
            // section after it must not take the decoder set-up away.
            config_.clear();
            mediaAttribute(section, "control", videoControl_, 1024);
            if (!mediaAttribute(section, "rtpmap", videoFormat_, 128))
                videoFormat_.clear();
            std::string fmtp;
            if (mediaAttribute(section, "fmtp", fmtp, 512)) {
                // "<payload type> name=value;...": the first item begins
                // after the payload type.
                const std::size_t blank = fmtp.find(' ');
                // In "96 packetization-mode=1;..." the blank at 2 comes before the '=', so three
                // characters go. If an '=' comes first there is no payload type to remove.
                if (blank != std::string::npos && blank > 0 && fmtp.find('=') > blank)
                    fmtp.erase(0, blank + 1);
                config_ = item(fmtp, "config");
                parameterSets_ = item(fmtp, "sprop-parameter-sets");
                h265Sets_.clear();
                // Joins the sets that are present with commas, in the order VPS, SPS, PPS; a
                // missing one leaves no empty place.
                for (const char* name : {"sprop-vps", "sprop-sps", "sprop-pps"}) {
                    const std::string sets = item(fmtp, name);
                    if (!sets.empty())
                        h265Sets_ += (h265Sets_.empty() ? "" : ",") + sets;
                }
            } else {
                parameterSets_.clear();
                h265Sets_.clear();
            }
        } else if (audio) {
            int payload = 0;
            if (std::sscanf(head.c_str(), "m=%*[^ ] %*[^ ] %*[^ ] %i", &payload) != 1)
                continue;
            audioPayload_ = payload;
            mediaAttribute(section, "control", audioControl_, 1024);
            // Payload type 0 is PCMU at 8000 Hz by the RTP audio/video profile and needs no
            // rtpmap, hence this default. Video has no such default and is cleared.
            if (!mediaAttribute(section, "rtpmap", audioFormat_, 128))
                audioFormat_ = "0 PCMU/8000";
        }
    }
    return 0;
}

} // namespace mrv::net
