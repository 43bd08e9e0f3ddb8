#pragma once
// The decoder control: decodes single compressed frames that a host already
// holds (for example frames read back from recordings) into byte arrays
// holding a 44-byte bitmap header and the picture. The host passes a
// configuration frame once (Initialize), then frames one by one (Decode).
//
// A host that can take pictures some frames late (SetPictureDelay before
// Initialize) lets the decoder work on several frames at once: Decode then
// gives the picture of an earlier frame, or nothing while it holds the
// frame (Held), and Drain gives the held pictures after the last frame.
// Each picture goes through the filters with the time stamp that was set
// when its own frame was handed over, as it would without the delay.
//
// Class id {AD161261-EE0B-46D9-826D-4827502AFE73}, ProgID
// "MRVDec.MorvanePesgrove.1" ("MRVDec.MorvanePesgrove").
#include "mrv/fennimore/MRV_Fennimore.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <memory>

class CMorvaneVideoDec : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassId = "{AD161261-EE0B-46D9-826D-4827502AFE73}";
    static constexpr const char* kProgId = "MRVDec.MorvanePesgrove.1";
    static constexpr const char* kVersionIndependentProgId = "MRVDec.MorvanePesgrove";

    enum PesgroveFormats : short {
        IVD_VF_JPG = 0, IVD_VF_MPEG4 = 1, IVD_VF_H263 = 2, IVD_VF_H264 = 3, IVD_VF_MxPEG = 4, IVD_VF_UNKNOWN = 5,
    };
    enum PesgroveResults : short { IVD_SUCCESS = 0, IVD_ERROR = -1, IVD_UNSUPPORTED_OUTPUT = -2 };
    enum PesgroveColorEnum : short {
        IVD_COLOR_RGB = 0, IVD_COLOR_BGR = 1, IVD_COLOR_RGB32 = 2, IVD_COLOR_BGR32 = 3, IVD_COLOR_YUY2 = 4,
        IVD_COLOR_YV12 = 5, IVD_COLOR_GRAY = 6, IVD_COLOR_UNSUPPORTED = 7,
    };
    enum PesgroveFlags : short { IVD_FLAG_FLIPVERTIVAL = 1, IVD_FLAG_FLIPHORIZONTAL = 2, IVD_FLAG_INTERLACED = 4 };
    // Filter ids of the hosts.
    enum : short { kFilterTextOverlay = 1, kFilterMaskZone = 5, kFilterMotion = 7 };

    explicit CMorvaneVideoDec(QObject* parent = nullptr);
    ~CMorvaneVideoDec() override;

    // A PesgroveResults value.
    Q_INVOKABLE short Initialize(const QVariant& InitinfoByteArray, short VideoFormat, short OutColor, short Padding,
                                 short Flags);
    // The bitmap (44-byte header, then the picture), or an empty variant.
    Q_INVOKABLE QVariant Decode(const QVariant& frame);
    Q_INVOKABLE void AdjustLevels(short Black, short White, double Gamma);
    Q_INVOKABLE void Equalize(double Value);
    Q_INVOKABLE short AddFilter(short FilterId);
    Q_INVOKABLE short RemoveFilter(short FilterId);
    Q_INVOKABLE short SetFilterProps(short FilterId, const QVariant& Props);
    // Payload length of the pending metadata (0 when none); fills the outs.
    Q_INVOKABLE short GetMetaData(short& FilterId, QVariant& data);
    Q_INVOKABLE void SetTimeStamp(qint32 HighDateTime, qint32 LowDateTime);

    // Pictures may come out up to `frames` frames after their own frame
    // (0, the default: each with its own).
    void SetPictureDelay(int frames) { delay_ = frames > 0 ? frames : 0; }
    // Whether the last Decode took its frame without giving a picture yet.
    bool Held() const { return held_; }
    // The next picture still held after the last frame, or an empty variant
    // when none is left; a later Decode starts anew.
    QVariant Drain();

    // Inspection.
    bool HasDecoder() const { return decoder_ != nullptr; }
    const mrv::pesgrove::FrameHeader& FrameHeader() const { return header_; }
    bool HasFilter(short id) const;
    // Mirror mode chosen by the flags (-1 none): 0 upside-down, 1 left-right,
    // 2 both.
    int MirrorMode() const { return mirror_mode_; }
    bool Deinterlacing() const { return deinterlace_ != nullptr; }
    bool HasLevels() const { return levels_ != nullptr; }
    bool HasEqualizer() const { return equalizer_ != nullptr; }
    mrv::fennimore::MRV_Fennimore& Chain() { return chain_; }
    const QByteArray& KeptProps(short id) const { return id == kFilterTextOverlay ? text_props_ : mask_props_; }
    quint64 TimeStamp() const { return timestamp_; }
    // The chain's metadata sink: keeps the newest record (int32 kind, int32
    // length, payload).
    static int OnMetaData(void* self, void* data, int length);

private:
    using FilterPtr = std::unique_ptr<mrv::fennimore::IVideoFilter>;
    void tearDown();
    void removeFilter(FilterPtr& filter);
    void addFilter(FilterPtr& filter, mrv::fennimore::IVideoFilter* made);
    void reinitChain();
    FilterPtr* slotOf(short id);
    static bool bytesOf(const QVariant& v, QByteArray& out);
    // A picture buffer with its header, the decoder set to write into it
    // (through the chain when it took the format).
    QByteArray preparePicture();
    // The picture the decoder wrote for the oldest frame handed over, after
    // the filters.
    QVariant finishPicture(QByteArray out);

    // The time stamp in force when a frame was handed over, kept until its
    // picture comes out (with a picture delay).
    struct Stamp {
        bool set = false;
        quint64 value = 0;
    };

    mrv::pesgrove::MRV_Pesgrove* decoder_ = nullptr;
    mrv::pesgrove::FrameHeader header_{};
    mrv::fennimore::MRV_Fennimore chain_;
    bool chain_ready_ = false;
    FilterPtr deinterlace_, motion_, equalizer_, levels_, mirror_, text_, mask_;
    int mirror_mode_ = -1;
    QByteArray metadata_;
    bool metadata_pending_ = false;
    short format_ = 5, colour_ = 7, padding_ = 0, flags_ = 0;
    QByteArray text_props_, mask_props_;
    quint64 timestamp_ = 0;
    bool stamped_ = false;
    int delay_ = 0;
    bool held_ = false;
    std::deque<Stamp> waiting_;
};
