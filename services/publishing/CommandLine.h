#pragma once
// The service's command line: items separated by "$", the fields of an item
// by "#", the first field of each item compared without regard to case.
// "-DEBUG", "-INSTALL" and "-UNINSTALL" set the switch (the last one wins);
// PORT#n sets the port in place of the setting PUBPORT. Other items are
// ignored. Several arguments count as items too.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace mrv::lindqvar {

struct CommandLine {
    QString switchWord;      // "-DEBUG", "-INSTALL", "-UNINSTALL" or ""
    std::int32_t port = 0;   // 0: none given

    // Nothing, with a message in *error, for a PORT item without a port.
    static std::optional<CommandLine> parse(const QStringList& arguments, QString* error = nullptr);
};

} // namespace mrv::lindqvar
