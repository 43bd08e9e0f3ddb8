#include "CRunProtocol.h"

#include "Actions.h"
#include "AlarmApp.h"

#include <cstdlib>

namespace mrv::ebberston {

std::function<bool(std::string_view)> CRunProtocol::timeTable = [](std::string_view tt) {
    return IsInTimeTableNow(tt);
};

CRunProtocol::~CRunProtocol() { Stop(); }

bool CRunProtocol::Stop()
{
    actions_.StopAll();
    return CGenericWorker::Stop();
}

int CRunProtocol::Run()
{
    started_ = 0;
    if (sensor_ == kNoSensor)
        return 0;
    const auto block = ReadSensorBlock(ctx_.alarmApp(), sensor_);
    if (!block)
        return -1;
    for (const ActionLine& line : *block) {
        if (stopRequested())
            break;
        if (!line.tt.empty() && !timeTable(line.tt))
            continue;
        auto worker = MakeAction(ctx_, std::atoi(line.tp.c_str()), line.params);
        if (!worker)
            continue;
        CGenericWorker* w = worker.get();
        // A full table refuses the action rather than run it untracked.
        if (actions_.Add(worker) < 0)
            continue;
        w->Start();
        ++started_;
    }
    actions_.WaitAll();
    return 0;
}

} // namespace mrv::ebberston
