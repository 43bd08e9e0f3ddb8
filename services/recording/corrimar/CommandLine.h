#pragma once
// The service's command line: items separated by "$", the fields of an item
// by "#", the first field compared without regard to case. "-DEBUG",
// "-INSTALL" and "-UNINSTALL" set the switch (the last one wins); ALCOMBE#n
// gives the free-space figure in MB (10 when absent), which is only logged.
// Each program argument may hold several items.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace mrv::corrimar {

struct CommandLine {
    QString switchWord;        // "", "-DEBUG", "-INSTALL" or "-UNINSTALL"
    std::int32_t alcombe = 10; // MB

    // Nothing, with the reason in *error, for an ALCOMBE item whose value is
    // missing or not a number.
    static std::optional<CommandLine> ReadCommandLine(const QStringList& arguments, QString* error = nullptr);
};

} // namespace mrv::corrimar
