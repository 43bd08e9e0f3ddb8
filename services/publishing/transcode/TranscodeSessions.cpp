#include "TranscodeSessions.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"

#include <QRandomGenerator>

#include <string>

namespace mrv::lindqvar {
namespace {

constexpr std::int32_t kDefaultMaxCount = 8 * 1024 * 1024;

std::int32_t readMaxCount()
{
    namespace platform = mrv::platform;
    platform::IniFile config(platform::InstallationFolder::root() / "config.ini");
    config.loadTrusted();
    const std::string text = config.value("Publishing", "ReEncodeMaxCount", "");
    bool ok = false;
    const long long value = QString::fromStdString(text).trimmed().toLongLong(&ok);
    return ok && value > 0 && value <= kDefaultMaxCount * 16LL ? static_cast<std::int32_t>(value) : kDefaultMaxCount;
}

} // namespace

TranscodeSessions::TranscodeSessions() : maxCount_(readMaxCount()) {}

void TranscodeSessions::removeSlot(std::int32_t slot)
{
    Mpeg4EncoderSessions.removeIf([slot](std::uint64_t, const C_MPEG4Enc& e) { return e.id == slot; });
    H264EncoderSessions.removeIf([slot](std::uint64_t, const C_H264Enc& e) { return e.id == slot; });
    DecoderSessions.removeIf([slot](std::uint64_t, const C_MPEG4Dec& d) { return d.id() == slot; });
}

void TranscodeSessions::endConnection(std::uint64_t connection)
{
    const auto owned = [connection](std::uint64_t owner, const auto&) { return owner == connection; };
    Mpeg4EncoderSessions.removeIf(owned);
    H264EncoderSessions.removeIf(owned);
    DecoderSessions.removeIf(owned, [this](const QString& key) {
        if (key.startsWith(QLatin1String("IMGPROC")))
            H264EncoderSessions.remove(0, key);
    });
}

std::int32_t TranscodeSessions::newImageProcInstance()
{
    for (;;) {
        const auto n = static_cast<std::int32_t>(QRandomGenerator::global()->bounded(1, 0x7FFFFFFF));
        if (DecoderSessions.find(0, imageProcKey(n)) == nullptr && H264EncoderSessions.find(0, imageProcKey(n)) == nullptr)
            return n;
    }
}

void TranscodeSessions::removeImageProc(std::int32_t instance)
{
    DecoderSessions.remove(0, imageProcKey(instance));
    H264EncoderSessions.remove(0, imageProcKey(instance));
}

} // namespace mrv::lindqvar
