#include "Gavrel/CGavrel.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace mrv::gavrel {
namespace {

struct ModelRow {
    const char* brand;
    const char* model;
    std::int16_t moduleCount, firstModule, inputsPerModule, firstInput, outputCount;
    bool rising, falling;
    std::int16_t icon;
    const char* adminURL; // path of the device's own administration page
};

// The device models the suite knows. The virtual I/O module has 256 inputs
// and 256 outputs on one module; under the suite's own brand that module is
// numbered 1, the numbering its alarm application acts on (input events
// 256 + n and 768 + n, output 3 as point 259); under the I/O driver's brand
// it keeps the number 0 the driver reads its state by. The hardware modules are
// numbered as their own HTTP interface numbers them. The hardware modules
// serve their set-up pages from the root of their web server; the virtual
// module has none of its own. The icon numbers are those the client's lists
// keep for devices: 51 a hardware module, 167 the suite's virtual one (the
// lists tell devices from cameras by these two numbers alone).
// The installation's own row names the virtual module under the suite's
// brand; the I/O driver asks under its own: both find it.
constexpr std::array<ModelRow, 7> kModels{{
    {"MORVANE", "Morvane Virtual ZEMB", 1, 1, 256, 0, 256, true, true, 167, ""},
    {"MOXA", "Morvane Virtual ZEMB", 1, 0, 256, 0, 256, true, true, 167, ""},
    {"MOXA", "Morvane Net-ZEMB 4730K", 4, 1, 8, 1, 32, true, true, 51, "/"},
    {"MOXA", "ioLogik E1210", 1, 0, 16, 0, 16, true, true, 51, "/"},
    {"MOXA", "ioLogik E1211", 1, 0, 16, 0, 16, false, false, 51, "/"},
    {"MOXA", "ioLogik E1212", 1, 0, 8, 0, 8, true, true, 51, "/"},
    {"MOXA", "ioLogik E1214", 1, 0, 6, 0, 6, true, true, 51, "/"},
}};

bool sameText(const std::string& a, const char* b)
{
    const std::string bs(b);
    return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

void CGavrel::LoadProperties()
{
    moduleCount_ = firstModule_ = inputsPerModule_ = firstInput_ = outputCount_ = iconNumber_ = 0;
    risingEdge_ = fallingEdge_ = false;
    adminURL_.clear();
    for (const ModelRow& row : kModels) {
        if (sameText(brand_, row.brand) && sameText(model_, row.model)) {
            moduleCount_ = row.moduleCount;
            firstModule_ = row.firstModule;
            inputsPerModule_ = row.inputsPerModule;
            firstInput_ = row.firstInput;
            outputCount_ = row.outputCount;
            risingEdge_ = row.rising;
            fallingEdge_ = row.falling;
            iconNumber_ = row.icon;
            adminURL_ = row.adminURL;
            return;
        }
    }
}

} // namespace mrv::gavrel
