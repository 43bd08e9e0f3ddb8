#include "mrvdib/mIntelJPEGLibrary.h"

#include "mrvdib/cDIBSection.h"

#include "mrv/jpeg/mIntelJPEGLibrary.h"

namespace mrv::client::mIntelJPEGLibrary {

bool DecodeJPEGBuffer(cDIBSection& dib, const std::uint8_t* jpeg, std::int32_t count)
{
    std::int32_t width = 0, height = 0;
    if (!mrv::jpeg::GetJPEGSize(width, height, jpeg, count) || !dib.Create(width, height))
        return false;
    const std::int32_t pitch = dib.BytesPerScanLine();
    return mrv::jpeg::DecodeJPEGToBuffer(jpeg, count, dib.DIBSectionBitsPtr(), pitch * height, 1,
                                         mrv::jpeg::PictureLayout::BottomUpBGR, pitch);
}

} // namespace mrv::client::mIntelJPEGLibrary
