#pragma once
// The marker splitter that every HTTP parser is built on: frames run from a
// start marker to an end marker in the byte stream of an HTTP body. By
// default the markers are the JPEG start and end of image; a
// multipart/x-mixed-replace content type switches to its boundary, and each
// part's body (without its part headers) becomes a frame.
//
// ReceiveSample(header = the response's content type text or null, data = a
// chunk of the body of any size, length).
#include "mrv/pellworth/MRV_Pellworth.h"

#include <string>
#include <vector>

namespace mrv::pellworth {

class MJPGPellworth : public MRV_Pellworth {
public:
    MJPGPellworth();
    ~MJPGPellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return 0; }

    const std::string& Boundary() const { return boundary_; }
    // The most bytes held while looking for the end of one frame; beyond it
    // the held bytes are dropped and the search starts again.
    static constexpr int kMaxHeld = 16 << 20;

protected:
    int ParseSample() override { return DeliverNext(); }
    int ReportedType(const CBufferedFrame& frame) override { return frame.type == 2 ? 0 : 1; }
    void ConfigureBuffer() override;
    void SetMarkers(const std::string& start, const std::string& end, bool startIncluded, bool endIncluded);
    void detectMultipart(const char* contentType);

    CBufferedFrame* slot_ = nullptr;
    std::string start_marker_ = std::string("\xFF\xD8", 2);
    std::string end_marker_ = std::string("\xFF\xD9", 2);
    bool start_included_ = true;
    bool end_included_ = true;
    bool start_nocase_ = false;
    bool end_nocase_ = false;
    bool skip_part_header_ = false;
    bool skip_end_header_ = false;
    std::vector<std::uint8_t> held_;
    int state_ = 0; // 0 seeking the start marker, 1 seeking the end marker
    int frame_start_ = 0;
    int frame_end_ = 0;
    int scan_ = 0;
    std::string boundary_;
    bool detect_multipart_ = true;

private:
    int find(const std::string& marker, bool nocase, int from) const;
    void emitFrame(int from, int to);
};

} // namespace mrv::pellworth
