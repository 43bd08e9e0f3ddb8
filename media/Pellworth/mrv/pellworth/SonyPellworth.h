#pragma once
// Camera byte streams over HTTP (H.263, H.264, MPEG-2, MPEG-4): the marker
// splitter cuts start-code units and a filter on the delivery side
// reassembles them into pictures before they reach the caller's sink.
#include "mrv/pellworth/MJPGPellworth.h"

namespace mrv::pellworth {

class SonyByteStreamPellworth : public MJPGPellworth {
public:
    ~SonyByteStreamPellworth() override { mt_destroy(); }
    void SetOnNewSampleCallBack(PellworthSink sink, void* user) override;
    int Initialize() override;

protected:
    // One unit from the splitter, on the delivery thread.
    virtual void OnUnit(const std::uint8_t* unit, int length, int ts) = 0;
    virtual void SetUnitMarkers() = 0;
    void Deliver(int ts);
    bool Aggregate(const std::uint8_t* unit, int length, int limit = 1 << 30);

    PellworthSink user_sink_ = nullptr;
    void* user_value_ = nullptr;
    std::vector<std::uint8_t> aggregate_;
    bool config_seen_ = false;

private:
    static void filter(void* self, void* data, int length, int ts);
};

// H.263 pictures between "jpeg\r\n\r\n" and "--myboundary", typed from the
// picture header.
class SonyH263Pellworth : public SonyByteStreamPellworth {
public:
    ~SonyH263Pellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 2; }
    // 1 intra, 2 inter, from the picture header bytes.
    static int PictureType(const std::uint8_t* unit, int length);

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;
};

// H.264 byte stream: NAL units become access units; parameter sets and SEI
// travel with the next slice.
class SonyH264BSPellworth : public SonyByteStreamPellworth {
public:
    static constexpr int kMaxAccessUnit = 2097152;
    ~SonyH264BSPellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 3; }

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;

private:
    bool started_ = false;
};

// MPEG-2 start-code units become pictures.
class SonyMPEG2Pellworth : public SonyByteStreamPellworth {
public:
    ~SonyMPEG2Pellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 6; }

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;
};

// MPEG-4 start-code units become VOPs (with the stream headers before the
// first).
class SonyMPEG4Pellworth : public SonyByteStreamPellworth {
public:
    ~SonyMPEG4Pellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 1; }

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;
};

} // namespace mrv::pellworth
