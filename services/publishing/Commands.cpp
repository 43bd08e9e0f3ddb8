/*
 * Keeps one process-wide map from command code to entry, filled by registrars and read by lookups,
 * and converts payloads and replies between scrambled bytes and text.
 */
#include "Commands.h"

#include "channel/modCodec.h"
#include "util/modMRVStrConv.h"

#include <map>

namespace mrv::lindqvar {
namespace {

std::map<std::int32_t, CommandEntry>& table()
{
    // Made on first use, so a registrar that is a static object of another source file finds the
    // map ready, whatever order the files are initialised in.
    static std::map<std::int32_t, CommandEntry> commands;
    return commands;
}

} // namespace

CommandRegistrar::CommandRegistrar(std::initializer_list<CommandEntry> commands)
{
    // When a code is registered twice, the later entry replaces the earlier one.
    for (const CommandEntry& entry : commands)
        table().insert_or_assign(entry.code, entry);
}

std::optional<QByteArray> payloadBytes(const Request& request)
{
    bool ok = false;
    QByteArray bytes = mrv::brennix::modCodec::Decode(request.payload, &ok);
    if (!ok)
        return std::nullopt;
    return bytes;
}

std::optional<QString> payloadText(const Request& request)
{
    namespace conv = mrv::brennix::modMRVStrConv;
    const auto bytes = payloadBytes(request);
    if (!bytes)
        return std::nullopt;
    return conv::ConvertString(*bytes, conv::vbUnicode).toString();
}

QByteArray scrambledText(const QString& text)
{
    namespace conv = mrv::brennix::modMRVStrConv;
    return mrv::brennix::modCodec::Encode(conv::ConvertString(text, conv::vbFromUnicode).toByteArray());
}

const CommandEntry* findCommand(std::int32_t code)
{
    const auto it = table().find(code);
    return it == table().end() ? nullptr : &it->second;
}

} // namespace mrv::lindqvar
