// mrvtool vzemb state | set-input N 0|1: the virtual I/O module's shared
// block as the programs that switch it see it; mrvtool vzemb parse: the state
// a camera's polled answer (a file) gives by the make's rule ("state=" with
// no value: the answer cannot be read and changes nothing); mrvtool vzemb
// port: the ports the module listens on.
#include "Command.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

#include "mrv/platform/Registry.h"
#include "mrv/vzemb/ModuleSettings.h"
#include "mrv/vzemb/SharedBlock.h"
#include "mrv/zennor/AnswerRules.h"

#include <QString>

#include <fstream>
#include <iterator>

#include <string>

namespace mrv::tool {
namespace {

// "[--db PATH] PORT [INPORT]": the module's HTTP port and, when given, its
// alarm-line port, in the suite key the module and the programs that reach
// it read; the HTTP port also in the module's row of the database, which
// the device manager and the operator client connect to.
int runPort(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    int port = 0, inPort = 0;
    if (missing || args.empty() || args.size() > 2 || !parseInt(args[0], 1, 65535, port) ||
        (args.size() == 2 && !parseInt(args[1], 1, 65535, inPort)))
        return usage("vzemb");
    brennix::C_DBConnection conn;
    QString message;
    if (!conn.ADODBConnection()->open(db ? QString::fromStdString(*db) : brennix::SqlConnection::defaultFile(),
                                      &message))
        return fail(message.toStdString());
    std::int32_t rows = 0;
    if (conn.Execute(brennix::Sql("update netzemb set port = ? where mdl = ?")
                         .bind(port)
                         .bind(QStringLiteral("Morvane Virtual ZEMB")),
                     &rows) != 0)
        return fail("cannot write the module's port into the database: " + conn.lastError().toStdString());
    if (rows == 0)
        return fail("the database has no row of the virtual I/O module (model \"Morvane Virtual ZEMB\")");
    platform::Registry registry;
    if (!registry.writeDword(platform::kSuiteKey, vzemb::ModuleSettings::kPortSetting, static_cast<std::uint32_t>(port)) ||
        (inPort != 0 && !registry.writeDword(platform::kSuiteKey, vzemb::ModuleSettings::kInPortSetting,
                                             static_cast<std::uint32_t>(inPort))))
        return fail("cannot write the module's ports into registry/HKLM.ini of the installation (run as root)");
    print("port", port);
    if (inPort != 0)
        print("inport", inPort);
    return 0;
}

int runVzemb(Args& args)
{
    if (args.empty())
        return usage("vzemb");
    const std::string sub = args.front();
    args.erase(args.begin());
    vzemb::SharedBlock block;
    if (sub == "state" && args.empty()) {
        if (block.Create() != 0)
            return fail("cannot open the virtual I/O module's shared block");
        vzemb::SharedBlock::Block now{};
        if (!block.Snapshot(now))
            return fail("the shared block's mutex stayed taken for 1 s; try again");
        for (std::size_t i = 0; i < vzemb::SharedBlock::kInputCount; ++i)
            if (now[i] != 0)
                print("input" + std::to_string(i), now[i]);
        for (std::size_t i = 0; i < vzemb::SharedBlock::kInputCount; ++i)
            if (now[vzemb::SharedBlock::kOutputOffset + i] != 0)
                print("output" + std::to_string(i), now[vzemb::SharedBlock::kOutputOffset + i]);
        return 0;
    }
    if (sub == "set-input" && args.size() == 2) {
        int input = 0, state = 0;
        if (!parseInt(args[0], 0, 255, input) || !parseInt(args[1], 0, 1, state))
            return usage("vzemb");
        if (block.Create() != 0)
            return fail("cannot open the virtual I/O module's shared block");
        if (block.SetInput(input, state) != 0)
            return fail("the shared block's mutex stayed taken for 1 s; try again");
        print("input" + std::to_string(input), state);
        return 0;
    }
    if (sub == "port")
        return runPort(args);
    if (sub == "parse") {
        bool missing = false;
        const auto make = takeOption(args, "make", &missing);
        const auto kind = takeOption(args, "kind", &missing);
        const auto n = takeOption(args, "n", &missing);
        const auto api = takeOption(args, "api", &missing);
        zennor::SourceInfo source;
        if (missing || !make || !kind || !n || args.size() != 1 || !optionInt(kind, 0, 2, source.kind)
            || !optionInt(n, 0, 65535, source.n) || !optionInt(api, 0, 255, source.api))
            return usage("vzemb");
        source.make = QString::fromStdString(*make);
        std::ifstream in(args[0], std::ios::binary);
        if (!in)
            return fail("cannot read " + args[0]);
        const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto state = zennor::ParseAnswer(source, QString::fromLatin1(answer.data(), static_cast<qsizetype>(answer.size())));
        print("state", state ? std::to_string(*state) : std::string());
        return 0;
    }
    return usage("vzemb");
}

Registrar reg({"vzemb",
               "vzemb (state | set-input N 0|1 | parse --make M --kind 0|1|2 --n N [--api A] FILE | "
               "port [--db PATH] PORT [INPORT])",
               "the virtual I/O module's inputs and outputs that are set; its HTTP port (and alarm-line port), "
               "set before the module starts",
               runVzemb});

} // namespace
} // namespace mrv::tool
