#pragma once
// Clips made by ffmpeg for the media tests: encoded test pictures, their
// frame counts by ffprobe, and simple splitting of elementary streams.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mrv::testclips {

using Bytes = std::vector<std::uint8_t>;

// A private temporary folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/mrvclipXXXXXX";
        if (char* d = ::mkdtemp(tmpl))
            path_ = d;
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// ffmpeg with the test picture source; `encode` holds the codec options and
// the output file.
inline bool makeClip(const std::string& source, const std::string& encode)
{
    return run("ffmpeg -nostdin -y -loglevel error -f lavfi -i " + source + " " + encode);
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool writeFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

// Frames ffprobe decodes from `path` (read as `format` when given); -1 when
// it cannot tell.
inline int ffprobeFrames(const std::string& path, const std::string& format = "")
{
    const std::string cmd = "ffprobe -v error" + (format.empty() ? std::string() : " -f " + format) +
                            " -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                            "-of csv=p=0 '" + path + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    return got ? std::atoi(line) : -1;
}

// One field of the first video stream by ffprobe ("profile", "codec_name"
// ...); empty when it cannot tell.
inline std::string ffprobeStream(const std::string& path, const std::string& field, const std::string& format = "")
{
    const std::string cmd = "ffprobe -v error" + (format.empty() ? std::string() : " -f " + format) +
                            " -select_streams v:0 -show_entries stream=" + field +
                            " -of csv=p=0 '" + path + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return {};
    char line[128] = {};
    std::string out = std::fgets(line, sizeof line, p) ? line : "";
    ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The first `frames` pictures of `path` (PNG, JPEG, a clip ...) as raw
// `pixFmt` bytes by ffmpeg, one after the other; empty when it cannot decode
// them.
inline Bytes rawPixels(const std::string& path, const std::string& pixFmt = "gray", int frames = 1)
{
    const std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -frames:v " + std::to_string(frames) +
                            " -f rawvideo -pix_fmt " + pixFmt + " - 2>/dev/null";
    Bytes out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return out;
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.insert(out.end(), buf, buf + n);
    ::pclose(p);
    return out;
}

// Splits `data` before every occurrence of `marker`; bytes before the first
// occurrence go with the first piece.
inline std::vector<Bytes> splitBefore(const Bytes& data, const Bytes& marker)
{
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i + marker.size() <= data.size(); ++i) {
        if (std::memcmp(data.data() + i, marker.data(), marker.size()) == 0)
            cuts.push_back(i);
    }
    std::vector<Bytes> out;
    if (cuts.empty())
        return out;
    cuts.erase(cuts.begin());
    std::size_t from = 0;
    for (std::size_t c : cuts) {
        out.emplace_back(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(c));
        from = c;
    }
    out.emplace_back(data.begin() + static_cast<long>(from), data.end());
    return out;
}

// An H.264 elementary stream written with access unit delimiters, split
// into its frames.
inline std::vector<Bytes> splitAccessUnits(const Bytes& data)
{
    return splitBefore(data, {0, 0, 0, 1, 0x09});
}

// Back-to-back JPEG images (an MJPEG elementary stream) as single images.
inline std::vector<Bytes> splitJpegs(const Bytes& data)
{
    return splitBefore(data, {0xFF, 0xD8, 0xFF});
}

} // namespace mrv::testclips
