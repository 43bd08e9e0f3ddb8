// Fuzz entry of the cameras' preset lists: byte 0 picks the make's reader
// (and the model generation or channel it looks at), the rest is the answer,
// read as the query object hands it over (text up to a zero byte, UTF-8).
#include "mrvclient/modCamPresets.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QString>

#include <cstring>

namespace {

using namespace mrv::client::modCamPresets;

struct Row {
    const char* brand;
    const char* model;
    int api;
    int channel;
};

int fuzzPresetAnswers(const std::uint8_t* data, std::size_t size)
{
    static const Row kRows[] = {
        {"AXIS", "", 2, 1},         {"CISCO", "", 2, 1},       {"SONY", "", 2, 1},
        {"3S", "3S N1072", 2, 1},    {"3S", "3S S2071", 1, 2},  {"HIKVISION", "", 2, 1},
        {"ONVIF", "", 2, 1},        {"PANASONIC", "", 3, 1},   {"INDIGOVISION", "", 2, 1},
        {"DLINK", "", 7, 1},        {"VIVOTEK", "", 3, 1},
    };
    if (size < 1)
        return 0;
    const Row& row = kRows[data[0] % (sizeof kRows / sizeof kRows[0])];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const QString answer = QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, size - 1)));
    const PresetSource source = PresetSourceFor(row.brand, row.brand, row.model, row.api, row.channel);
    for (const PresetInfo& r : PresetsFromAnswer(source, answer))
        if (r.Nm.size() > kNameLength || r.nKey.size() > kKeyLength)
            __builtin_trap();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(PresetAnswers, fuzzPresetAnswers);
