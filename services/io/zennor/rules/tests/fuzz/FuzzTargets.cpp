// Fuzz entry of the cameras' answers and event-stream texts, read by every
// make's rule for each event kind.
#include "mrv/zennor/AnswerRules.h"

#include "mrv/fuzz/FuzzEntry.h"

namespace {

int fuzzCameraAnswer(const std::uint8_t* data, std::size_t size)
{
    // The explicit size keeps zero bytes inside the text, and Latin-1 turns each byte into one
    // character, so no input is refused or shortened before it reaches the rules.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const char* const kMakes[] = {"AXIS", "SONY", "PANASONIC", "CISCO", "HONEYWELL", "LILIN", "CANON",
                                         "BOSCH", "MOBOTIX", "VIVOTEK", "ACTI", "DLINK", "PLANET", "SAMSUNG",
                                         "TRUEN", "3S", "ARECONT", "HIKVISION", "FOSCAM", "XTS", "INDIGOVISION",
                                         "DAHUA", "SIQURA"};
    // One input costs 23 * 3 * 5 = 345 answer parses and 69 stream parses, so a slow rule slows
    // the whole run.
    for (const char* make : kMakes)
        for (int kind = 0; kind < 3; ++kind)
            for (int api : {1, 2, 3, 4, 6}) {
                mrv::zennor::SourceInfo s{QString::fromLatin1(make), kind, 1, api, {}, 1};
                // The results are dropped: only a crash, a hang or a sanitizer report counts as a
                // finding.
                mrv::zennor::ParseAnswer(s, text);
                if (api == 2)
                    mrv::zennor::ParseStreamText(s, text);
            }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(CameraAnswer, fuzzCameraAnswer);
