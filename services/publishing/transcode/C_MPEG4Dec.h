#pragma once
// The decoder wrapper: one decoder control (JPEG, MPEG-4 or H.264 as it is
// initialised) with at most one analysis filter, which is attached at each
// Initialize.
//
// H.264 parameter sets or MPEG-4 stream headers alone (what a recording
// keeps as its configuration frame) do not tell the decoder control the
// picture size; they are kept and the control is set up with them at the
// first picture.
//
// Stream headers that announce a picture above kMaxPicturePixels are refused
// before the decoder sees them, in the configuration and in any later frame:
// the decoder would allocate for the announced size.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class CMorvaneVideoDec;

namespace mrv::lindqvar {

class C_MPEG4Dec {
public:
    C_MPEG4Dec();
    ~C_MPEG4Dec();
    C_MPEG4Dec(const C_MPEG4Dec&) = delete;
    C_MPEG4Dec& operator=(const C_MPEG4Dec&) = delete;

    // The file slot the session belongs to; -1 for an image-processing
    // session.
    std::int32_t id() const { return id_; }
    void setId(std::int32_t value) { id_ = value; }

    // The decoder control's result: 0 ready, -1 error, -2 unsupported output.
    std::int16_t Initialize(const QByteArray& InitInfoByteArray, std::int16_t VideoFormat, std::int16_t OutColor,
                            std::int16_t Padding, std::int16_t Flags);
    // The 44-byte picture header and the picture, or empty.
    QByteArray Decode(const QByteArray& frame);
    // Kept until the next Initialize, which attaches the filter.
    void AddFilter(std::int16_t FilterID, const QByteArray& FilterConfig);
    // The metadata the filter produced during the last Decode, or empty.
    QByteArray GetMetaData();
    void SetTimeStamp(std::int32_t HighDateTime, std::int32_t LowDateTime);

    std::int16_t filterId() const { return filterId_; }
    // The output colour of the last Initialize.
    std::int16_t colour() const { return colour_; }
    // Why the last Initialize or Decode refused its bytes unread, or empty.
    const QString& refusal() const { return refusal_; }

private:
    CMorvaneVideoDec& decoder();
    std::int16_t initializeControl(const QByteArray& config);
    // Sets refusal_ when `bytes` announce a picture above the limit.
    bool announcesTooLarge(std::int16_t format, const QByteArray& bytes);

    std::int32_t id_ = 0;
    std::unique_ptr<CMorvaneVideoDec> decoder_;
    std::int16_t filterId_ = 0;
    QByteArray filterProps_;
    std::int16_t format_ = 0, colour_ = 0, padding_ = 0, flags_ = 0;
    QByteArray pendingConfig_; // stream headers awaiting their first picture
    QString refusal_;
};

} // namespace mrv::lindqvar
