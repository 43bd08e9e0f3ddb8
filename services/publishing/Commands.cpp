#include "Commands.h"

#include <map>

namespace mrv::lindqvar {
namespace {

std::map<std::int32_t, CommandEntry>& table()
{
    static std::map<std::int32_t, CommandEntry> commands;
    return commands;
}

} // namespace

CommandRegistrar::CommandRegistrar(std::initializer_list<CommandEntry> commands)
{
    for (const CommandEntry& entry : commands)
        table().insert_or_assign(entry.code, entry);
}

const CommandEntry* findCommand(std::int32_t code)
{
    const auto it = table().find(code);
    return it == table().end() ? nullptr : &it->second;
}

} // namespace mrv::lindqvar
