// Build step of the camera model database: turns the readable source
// (data/models.txt, UTF-8, '#' comment lines) into the text member of
// HAWKRIDGE.BIN (Windows-1252, CR LF lines) and refuses a source with a
// line that the model record or the camera drivers could not use.
//
//   hawkridge_mkdb SOURCE OUTPUT
//
// With --icons it checks the source the same way and draws the bitmaps of
// the model types (the values of IconNumber) into FOLDER as <id>.bmp files,
// and writes
// FOLDER/ModelBitmaps.cpp, which the library compiles in as its bitmap
// resources (ModelBitmaps.h):
//
//   hawkridge_mkdb --icons SOURCE FOLDER
#include "ModelIcons.h"
#include "ModelRecord.h"

#include "mrv/platform/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace mrv::hawkridge;

namespace {

const char* const kFieldNames[kModelRecordFields] = {
    "Brand", "Model", "HasPTZ", "NumOfCams", "Resolutions0", "Resolutions1", "MaxFR0", "MaxFR1",
    "HTTPAPIVersion", "AdminURL", "HasIO", "HasMPEG2", "HasMPEG4", "HasH264", "HasH265", "HasMJPEG",
    "HasMxPEG", "HasMulticast", "HasBuiltInAudio", "PortCam", "GenCapabilities", "IconNumber", "InvertOutput",
    "InvertInput", "OutputPulseLen", "InittabProgs", "Use2Dirs", "FWDepend", "ProgPath", "Capabilities",
    "MJPEGCapabilities", "MPEG4Capabilities", "H264Capabilities", "H265Capabilities", "MxPEGCapabilities",
    "Encoders", "HasBackLight", "HasIrCutFilter", "HasIrLight"};
// Fields whose text must be exactly "0" or "1".
const int kFlagFields[] = {2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22, 23, 26, 27};

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    if (!s.empty() && s.back() == sep)
        parts.emplace_back();
    if (s.empty())
        parts.emplace_back();
    return parts;
}

// A resolution list as the camera drivers read it: entries separated by '*'
// and, last, the default entry's number counted from 1. The lists of the two
// TV standards are cut at the positions found in the first, so their entries
// must have the same shape.
std::string checkResolutions(const std::string& list0, const std::string& list1)
{
    if (list0.empty() && list1.empty())
        return {};
    auto e0 = split(list0, '*');
    auto e1 = split(list1, '*');
    if (e0.size() < 2)
        return "Resolutions0 needs at least one entry and the default number";
    const std::string def = e0.back();
    e0.pop_back();
    int n = 0;
    try {
        std::size_t used = 0;
        n = std::stoi(def, &used);
        if (used != def.size())
            n = 0;
    } catch (...) {
        n = 0;
    }
    if (n < 1 || n > static_cast<int>(e0.size()))
        return "Resolutions0 default '" + def + "' is not an entry number from 1 to "
               + std::to_string(e0.size());
    if (e1.size() != e0.size() + 1)
        return "Resolutions1 must have as many entries as Resolutions0";
    for (std::size_t i = 0; i < e0.size(); ++i) {
        if (e0[i].empty())
            return "empty resolution entry";
        const auto p0 = e0[i].find('=');
        const auto p1 = e1[i].find('=');
        const auto q0 = p0 == std::string::npos ? p0 : e0[i].find('=', p0 + 1);
        const auto q1 = p1 == std::string::npos ? p1 : e1[i].find('=', p1 + 1);
        if (p0 != p1 || q0 != q1)
            return "resolution entries '" + e0[i] + "' and '" + e1[i] + "' differ in shape";
    }
    return {};
}

std::string checkLine(const std::string& line, const ModelRecord& r, int taken)
{
    const auto fields = split(line, ';');
    if (fields.size() != static_cast<std::size_t>(kModelRecordFields))
        return std::to_string(fields.size()) + " fields, " + std::to_string(kModelRecordFields) + " expected";
    if (taken < kModelRecordFields)
        return "field " + std::to_string(taken) + " (" + kFieldNames[taken] + ") '" + fields[taken]
               + "' is not a number of its width";
    for (int f : kFlagFields)
        if (fields[f] != "0" && fields[f] != "1")
            return std::string("field ") + std::to_string(f) + " (" + kFieldNames[f] + ") must be 0 or 1";
    if (r.brand.empty() || r.model.empty())
        return "brand and model must not be empty";
    if (r.brand != mrv::platform::toUpper(r.brand))
        return "brand key '" + r.brand + "' must be upper case";
    if (r.model.find('#') != std::string::npos)
        return "a model name must not hold '#'";
    if (r.numOfCams < 0 || r.numOfCams > 255)
        return "NumOfCams must lie in 0 to 255";
    if (r.iconNumber < 1 || r.iconNumber > static_cast<int>(mrv::hawkridge::icons::modelTypes().size()))
        return "IconNumber " + std::to_string(r.iconNumber) + " names no model type (1 to "
               + std::to_string(mrv::hawkridge::icons::modelTypes().size()) + ")";
    return checkResolutions(r.resolutions0, r.resolutions1);
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o << bytes;
    if (o.flush())
        return true;
    std::cerr << path.string() << ": cannot write\n";
    return false;
}

// The bitmaps of every model type, as files and as the library's source.
int writeIcons(const std::filesystem::path& folder)
{
    namespace icons = mrv::hawkridge::icons;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string source = "// Made by hawkridge_mkdb --icons: the bitmaps of the model types.\n"
                         "#include \"ModelBitmaps.h\"\n\n#include <cstddef>\n\n"
                         "namespace mrv::hawkridge {\nnamespace {\n\n";
    std::string table;
    for (const auto& type : icons::modelTypes()) {
        // Bitmap 1001 is 8-bit with a palette, every other one 24-bit.
        const int largeBits = type.number == 1 ? 8 : 24;
        for (const auto& [base, size, bits] : {std::tuple{1000, 32, largeBits}, std::tuple{2000, 16, 24}}) {
            const int id = base + type.number;
            const std::string bmp = icons::drawModelBitmap(type.number, size, bits);
            if (bmp.empty() || !writeFile(folder / (std::to_string(id) + ".bmp"), bmp))
                return 1;
            source += "// " + std::string(type.name) + ", " + std::to_string(size) + " x " + std::to_string(size)
                      + "\nconst unsigned char k" + std::to_string(id) + "[] = {";
            for (std::size_t i = 0; i < bmp.size(); ++i)
                source += (i % 24 ? "" : "\n    ") + std::to_string(static_cast<unsigned char>(bmp[i])) + ",";
            source += "\n};\n\n";
            table += "    {" + std::to_string(id) + ", k" + std::to_string(id) + ", sizeof k" + std::to_string(id)
                     + "},\n";
        }
    }
    source += "struct Bitmap {\n    int id;\n    const unsigned char* bytes;\n    std::size_t size;\n};\n\n"
              "const Bitmap kBitmaps[] = {\n" + table + "};\n\n} // namespace\n\n"
              "std::string_view ModelBitmap(int id)\n{\n    for (const Bitmap& b : kBitmaps)\n"
              "        if (b.id == id)\n"
              "            return {reinterpret_cast<const char*>(b.bytes), b.size};\n    return {};\n}\n\n"
              "} // namespace mrv::hawkridge\n";
    return writeFile(folder / "ModelBitmaps.cpp", source) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool icons = argc == 4 && std::string(argv[1]) == "--icons";
    if (argc != 3 && !icons) {
        std::cerr << "usage: hawkridge_mkdb SOURCE OUTPUT | hawkridge_mkdb --icons SOURCE FOLDER\n";
        return 2;
    }
    if (icons)
        ++argv;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::string out;
    std::set<std::pair<std::string, std::string>> seen;
    std::string line;
    int number = 0, errors = 0, models = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        ModelRecord r;
        const int taken = parseModelRecord(line, r);
        std::string error = checkLine(line, r, taken);
        bool lossless = true;
        const std::string bytes = mrv::platform::utf8ToCp1252(line, &lossless);
        if (error.empty() && !lossless)
            error = "a character has no Windows-1252 form";
        if (error.empty() && bytes.size() < 10)
            error = "a line shorter than 10 characters would be dropped";
        if (error.empty()
            && !seen.insert({mrv::platform::toUpper(r.brand), mrv::platform::toUpper(r.model)}).second)
            error = "model '" + r.model + "' of brand '" + r.brand + "' is listed twice";
        if (!error.empty()) {
            std::cerr << argv[1] << ":" << number << ": " << error << '\n';
            ++errors;
            continue;
        }
        out += bytes;
        out += "\r\n";
        ++models;
    }
    if (errors)
        return 1;
    if (models == 0) {
        std::cerr << argv[1] << ": no models\n";
        return 1;
    }
    // Every model type gets its pictures, named by a model yet or not (2 is
    // also the picture of an unknown model): hosts stop at the first gap.
    if (icons)
        return writeIcons(argv[2]);
    return writeFile(argv[2], out) ? 0 : 1;
}
