#pragma once
// The stream settings a camera model offers, as the connection page and the
// connection profiles editor list them: the stream types (kind in the low
// four bits, encoder number minus 1 in the high four) and the resolutions of
// one TV standard. Both windows build their lists here so they always offer
// the same entries in the same order.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;

namespace mrv::hawkridge {
class CHawkridge;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

struct StreamTypeEntry {
    QString text;          // "H.264 Unicast", or "#2 H.264 Unicast" per encoder
    std::uint8_t code = 0; // (encoder - 1) * 16 + kind
};

// Kinds 0 to 8 by the model's codecs, in codec order MJPEG, MPEG-2, MPEG-4,
// H.264, MxPEG; a codec whose capabilities say one stream per encoder gets
// one entry per encoder on a model with several, the unicast entries before
// the multicast ones. H.265 kinds have names but are never offered.
QList<StreamTypeEntry> StreamTypeList(const mrv::hawkridge::CHawkridge& model);

// The capability bits (SC_FR, SC_QUALITY ...) of a stream type code: those of
// the kind's codec for the first encoder, none for MPEG-2, for the second and
// later encoders and for anything else.
std::int32_t StreamTypeCapabilities(const mrv::hawkridge::CHawkridge& model, int code);

// Replaces the entries of `box` by `entries`, each carrying its code as item
// data.
void FillStreamTypes(QComboBox& box, const QList<StreamTypeEntry>& entries);
// The index of the first entry of `box` whose code is `code`, -1 when none.
int FindStreamType(const QComboBox& box, int code);

// The resolution entries of the driver's model for TV standard `standard`
// (0 PAL, 1 NTSC), one per resolution index: the name (a "#n" name is
// language text n) followed by the size in parentheses.
QStringList ResolutionEntries(mrv::quillon::C_Cam& cam, std::uint8_t standard);

} // namespace mrv::client
