/*
 * Turns one compressed frame into a loaded bitmap, checking the decoder's output before the old
 * picture is released.
 */
#include "mrvdib/modMPEG4Dec.h"

#include "mrvdib/CMRVM4Dib.h"

#include "CMorvaneVideoDec.h"

namespace mrv::client::modMPEG4Dec {

bool DecodeToDib(CMRVM4Dib& dib, const QByteArray& frame, CMorvaneVideoDec& decoder)
{
    const QVariant decoded = decoder.Decode(QVariant(frame));
    if (!decoded.isValid() || decoded.isNull())
        return false;
    const QByteArray bytes = decoded.toByteArray();
    if (bytes.size() < 101 || !CMRVM4Dib::Accepts(bytes))
        return false;
    dib.CleanUp();
    dib.CreateDC();
    // CreateDIB reports success with an invalid QVariant and refusal with a value, hence the
    // negation.
    return !dib.CreateDIB(bytes).isValid();
}

} // namespace mrv::client::modMPEG4Dec
