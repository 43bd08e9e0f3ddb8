/*
 * Carries the command channel's requests to the recording controls through the hooks. Listings
 * copy each control into a CmdProcess, so callers keep a window handle and no pointer. Pause, stop
 * and refresh bring that handle back, and find looks it up in a newly fetched list.
 */
#include "ControlArrayTarget.h"

#include "ctrlRecording.h"

namespace mrv::corrimar {

CmdProcess ControlArrayTarget::view(const recording::ctrlRecording& c) const
{
    CmdProcess p;
    p.hwnd = c.hwnd();
    p.prog = c.prog();
    p.camera = c.Camera();
    p.state = c.state();
    p.startTime = h_.startTime ? h_.startTime(c) : QDateTime();
    p.camId = c.CamId();
    p.recordingMode = c.RecordingMode();
    return p;
}

// Calls the hook anew each time and returns the first control with this handle, or null, which
// callers must check.
recording::ctrlRecording* ControlArrayTarget::find(std::int32_t hwnd, const Controls& in) const
{
    if (!in)
        return nullptr;
    for (recording::ctrlRecording* c : in())
        if (c && c->hwnd() == hwnd)
            return c;
    return nullptr;
}

std::vector<CmdProcess> ControlArrayTarget::procList()
{
    std::vector<CmdProcess> out;
    if (h_.procList)
        for (const recording::ctrlRecording* c : h_.procList())
            if (c)
                out.push_back(view(*c));
    return out;
}

std::vector<CmdProcess> ControlArrayTarget::controls()
{
    std::vector<CmdProcess> out;
    if (h_.controls)
        for (const recording::ctrlRecording* c : h_.controls())
            if (c)
                out.push_back(view(*c));
    return out;
}

// The position is passed on unchanged, so the hook has to count from 1 too.
double ControlArrayTarget::nextStopTime(int position) { return h_.nextStopTime ? h_.nextStopTime(position) : 0.0; }

void ControlArrayTarget::pause(std::int32_t hwnd)
{
    if (auto* c = find(hwnd, h_.procList))
        c->Pause();
}

void ControlArrayTarget::stopProc(std::int32_t hwnd)
{
    if (auto* c = find(hwnd, h_.procList))
        c->StopProc();
}

std::int16_t ControlArrayTarget::launchProc(std::int16_t prog, std::int32_t camera)
{
    // Without a hook the caller sees -1, the same as a failed launch.
    return h_.launchProc ? h_.launchProc(prog, camera) : std::int16_t(-1);
}

void ControlArrayTarget::refreshMovDet(std::int32_t hwnd)
{
    // Searches the loaded controls, not the process list as pause and stopProc do.
    if (auto* c = find(hwnd, h_.controls))
        c->RefreshMovDet();
}

void ControlArrayTarget::restartProc(const CmdProcess& p)
{
    // The fallback's virtual calls come back to launchProc and stopProc above.
    if (h_.restartProc)
        h_.restartProc(p.hwnd);
    else
        CommandTarget::restartProc(p);
}

void ControlArrayTarget::getTaskForToday()
{
    if (h_.getTaskForToday)
        h_.getTaskForToday();
}

} // namespace mrv::corrimar
