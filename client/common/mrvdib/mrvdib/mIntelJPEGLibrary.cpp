/*
 * Decodes a JPEG held in memory into a bottom-up bitmap section. The decoder's start status is
 * checked first, then the picture's size is read to create the section, and only then are the
 * pixels decoded into its memory.
 */
#include "mrvdib/mIntelJPEGLibrary.h"

#include "mrvdib/cDIBSection.h"

#include "mrv/jpeg/mIntelJPEGLibrary.h"

#include "mrvlogin/MessageBoxes.h"

#include <QString>

#include <utility>

namespace mrv::client::mIntelJPEGLibrary {

namespace {
std::function<std::int32_t()>& decoderStart()
{
    // Built on the first call, so a setter running during static initialisation still finds it
    // constructed.
    static std::function<std::int32_t()> start;
    return start;
}
} // namespace

void setDecoderStart(std::function<std::int32_t()> start) { decoderStart() = std::move(start); }

bool DecodeJPEGBuffer(cDIBSection& dib, const std::uint8_t* jpeg, std::int32_t count)
{
    const std::int32_t status = decoderStart() ? decoderStart()() : mrv::jpeg::DecoderStatus();
    if (status != 0) {
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, QString(),
                                        QStringLiteral("Failed to initialise the JPEG decoder: %1").arg(status),
                                        QMessageBox::Ok);
        return false;
    }
    std::int32_t width = 0, height = 0;
    if (!mrv::jpeg::GetJPEGSize(width, height, jpeg, count) || !dib.Create(width, height))
        return false;
    const std::int32_t pitch = dib.BytesPerScanLine();
    // The pitch includes row padding: a picture 5 pixels wide has 15 colour bytes but a pitch of
    // 16, so 3 rows offer 48 bytes.
    return mrv::jpeg::DecodeJPEGToBuffer(jpeg, count, dib.DIBSectionBitsPtr(), pitch * height, 1,
                                         mrv::jpeg::PictureLayout::BottomUpBGR, pitch);
}

} // namespace mrv::client::mIntelJPEGLibrary
