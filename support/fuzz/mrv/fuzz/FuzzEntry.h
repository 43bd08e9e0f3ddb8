#pragma once
// Fuzz entry points. Each takes one input of outside bytes and hands it to a
// parser the way the suite's own code does. A module's entry source registers
// its entries by name; the libFuzzer program of an entry (MRV_FUZZ builds) and
// the corpus replay of the test build find them here.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace mrv::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

inline std::map<std::string, Entry>& entries()
{
    static std::map<std::string, Entry> table;
    return table;
}

struct Registrar {
    Registrar(const char* name, Entry entry) { entries()[name] = entry; }
};

} // namespace mrv::fuzz

#define MRV_FUZZ_REGISTER(name, function) \
    static const ::mrv::fuzz::Registrar mrvFuzzRegistrar_##name(#name, function)
