// mrvtool svc procs|pause|stop|restart [ID...]: the recording service's
// processes over its local command channel, as the scheduler's process list
// sees them. procs prints one "proc= prog= cam= state=" line per process;
// pause (a paused process resumes), stop and restart take the process ids
// procs printed.
#include "Command.h"

#include "almpipe/AlmPipe.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace mrv::tool {
namespace {

int runSvc(Args& args)
{
    if (args.empty())
        return usage("svc");
    const std::string what = args.front();
    args.erase(args.begin());
    std::uint8_t command = 0;
    if (what == "procs")
        command = almpipe::kListProcesses;
    else if (what == "pause")
        command = almpipe::kPauseProcesses;
    else if (what == "stop")
        command = almpipe::kStopProcesses;
    else if (what == "restart")
        command = almpipe::kRestartProcesses;
    else
        return usage("svc");
    std::vector<std::int32_t> ids;
    for (const std::string& a : args) {
        int id = 0;
        if (!parseInt(a, INT_MIN, INT_MAX, id))
            return fail("a process id is a whole number, got '" + a + "'");
        ids.push_back(id);
    }
    if (command == almpipe::kListProcesses ? !ids.empty() : ids.empty())
        return usage("svc");
    const auto sent = almpipe::send(almpipe::buildRequest(command, ids));
    if (!sent.ok)
        return fail("the recording service does not answer: " + sent.error);
    if (command != almpipe::kListProcesses)
        return 0;
    const auto list = sent.replied ? almpipe::parseProcessList(sent.reply) : std::nullopt;
    if (!list)
        return fail("the recording service's process list cannot be read");
    for (const auto& p : *list)
        std::printf("proc=%d prog=%d cam=%d state=%u\n", p.hwnd, p.prog, p.camera, unsigned(p.state));
    return 0;
}

Registrar reg({"svc", "svc procs | svc pause|stop|restart ID...",
               "the recording service's processes: list, pause or resume, stop, restart", runSvc});

} // namespace
} // namespace mrv::tool
