#include "Commands.h"

#include <QtEndian>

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

QByteArray int32Bytes(std::int32_t value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(value, out.data());
    return out;
}

QByteArray int16Bytes(std::int16_t value)
{
    QByteArray out(2, Qt::Uninitialized);
    qToLittleEndian<qint16>(value, out.data());
    return out;
}

std::int32_t readInt32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

std::int16_t readInt16(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<qint16>(bytes.constData() + offset);
}

} // namespace mrv::lindqvar
