// mrvtool: the suite's diagnostic command. See Command.h for how command
// groups are added.
#include "Command.h"

#include "mrv/devprops/DevicePropertiesFactory.h"

#include <exception>
#include <iostream>

using namespace mrv::tool;

namespace {
void printHelp(std::ostream& out)
{
    out << "usage: mrvtool COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& c : commands())
        out << "  " << c.usage << "\n      " << c.summary << '\n';
    out << "\nEvery password option (--password, --channel-password, --proxy-password) takes only -: the\n"
           "password is read from a line of standard input, never from the command line.\n";
}
} // namespace

int main(int argc, char** argv)
{
    // Device records read their models' numbering from the device-model library.
    mrv::devprops::InstallDevicePropertiesFactory();
    if (argc < 2) {
        printHelp(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        printHelp(std::cout);
        return 0;
    }
    Args args(argv + 2, argv + argc);
    // A verb of a group may live in a source of its own, registered as
    // "group verb"; it goes before the group's own dispatcher.
    std::string target = name;
    if (!args.empty())
        for (const auto& c : commands())
            if (c.name == name + " " + args.front()) {
                target = c.name;
                args.erase(args.begin());
                break;
            }
    for (const auto& c : commands()) {
        if (c.name == target) {
            try {
                passwordsFromInput(args, std::cin);
                return c.run(args);
            } catch (const std::exception& e) {
                return fail(e.what());
            }
        }
    }
    return usage(target);
}
