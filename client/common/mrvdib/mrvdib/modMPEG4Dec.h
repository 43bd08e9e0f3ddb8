#pragma once
// One compressed frame decoded into a CMRVM4Dib, for windows that draw each
// new picture of a camera or a recording themselves.
#include <QByteArray>

class CMorvaneVideoDec;

namespace mrv::client {
class CMRVM4Dib;
}

namespace mrv::client::modMPEG4Dec {

// Decodes the frame with the decoder (set up by the caller for the stream's
// format and a 24-bit output) and loads the picture into `dib`. False, with
// `dib` untouched, when nothing decodes, the output is 100 bytes or fewer,
// or it is no 24-bit picture whose size matches its rows.
bool DecodeToDib(CMRVM4Dib& dib, const QByteArray& frame, CMorvaneVideoDec& decoder);

} // namespace mrv::client::modMPEG4Dec
