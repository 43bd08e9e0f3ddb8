// Every way this file hands a text number on to the catalogue; each number
// but 1 is missing from the fixture's english.txt.
#include "demo/Texts.h"

namespace {
constexpr std::int32_t kFirst = 102, kSecond = 103;

struct Row {
    std::int32_t bit;
    std::int32_t text;
};

QList<Row> rows() { return {{0x1, 104}, {0x2, 105}}; }

QString text(std::int32_t number) { return GetTextOrEnglish(number); }
} // namespace

void Demo::fill()
{
    const auto add = [&](const char* key, int tip) { return GetTextOrEnglish(tip); };
    add("a", 106);
    for (const Row& r : rows())
        list << GetText(r.text);
    list << text(kSecond) << GetText(kFirst) << GetText(texts_.camera) << text(1) << caption(107);
    list << GetText(on ? 108 : 109);
}

QString Demo::caption(std::int32_t number) const { return GetText(number); }
