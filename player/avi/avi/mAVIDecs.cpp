/*
 * Packs four characters into a 32-bit code and unpacks them again, going through Windows-1252 both
 * ways so that each character takes exactly one byte.
 */
#include "avi/mAVIDecs.h"

#include "mrv/platform/Text.h"

namespace mrv::avi {

std::uint32_t MakeFourCC(const QString& text)
{
    // Blanks are added before the cut, so even an empty text yields four characters to index.
    const QString four = (text + QStringLiteral("    ")).left(4);
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const std::string b = mrv::platform::utf8ToCp1252(QString(four.at(i)).toStdString());
        const auto byte = static_cast<unsigned char>(b.empty() ? '?' : b.front());
        code |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return code;
}

QString FourCCText(std::uint32_t code)
{
    std::string b;
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((code >> (8 * i)) & 0xFF));
    return QString::fromStdString(mrv::platform::cp1252ToUtf8(b));
}

} // namespace mrv::avi
