// mrvtool smartsearch: the zone search of a recording without its window:
// the motion level of each frame inside the zones (thousandths of the
// picture), here or by the motion filter of the publishing service that
// serves the recording.
#include "Command.h"

#include "smartsearch/ZoneSearch.h"

#include "recording/CRecording.h"

#include <cstdio>
#include <sstream>

namespace mrv::tool {
namespace {

using mrv::smartsearch::ZoneRect;
using mrv::smartsearch::ZoneSearch;

constexpr float kThreshold = 10;

bool parseZone(const std::string& text, ZoneRect& z)
{
    std::stringstream in(text);
    std::string part;
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!std::getline(in, part, ',') || !parseInt(part, -100000, 100000, v[i]))
            return false;
    }
    if (std::getline(in, part, ','))
        return false;
    z = {v[0], v[1], v[2], v[3]};
    return z.right >= z.left && z.bottom >= z.top;
}

int runSmartSearch(Args& args)
{
    bool missing = false;
    const auto file = takeOption(args, "file", &missing);
    const auto db = takeOption(args, "db", &missing);
    const auto recText = takeOption(args, "rec", &missing);
    const auto remote = takeOption(args, "remote", &missing);
    const auto password = takeOption(args, "password", &missing);
    const bool fast = takeFlag(args, "fast");
    std::vector<ZoneRect> zones;
    while (const auto z = takeOption(args, "zone", &missing)) {
        ZoneRect r;
        if (!parseZone(*z, r))
            return fail("--zone takes LEFT,TOP,RIGHT,BOTTOM in thousandths of the picture, got '" + *z + "'");
        zones.push_back(r);
    }
    if (missing || !args.empty() || file.has_value() == (db.has_value() || recText.has_value()) ||
        db.has_value() != recText.has_value() || remote.has_value() != password.has_value())
        return usage("smartsearch");
    if (zones.size() > static_cast<std::size_t>(mrv::smartsearch::kMaxZones))
        return fail("at most " + std::to_string(mrv::smartsearch::kMaxZones) + " zones can be searched");

    std::string base;
    if (file) {
        base = *file;
    } else {
        std::string error;
        const auto found = recordingBase(*db, *recText, &error);
        if (!found)
            return fail(error);
        base = *found;
    }

    mrv::brennix::CRecording rec;
    mrv::smartsearch::RemoteServer server;
    if (remote) {
        const auto address = parseHostPort(*remote);
        if (!address)
            return fail("--remote wants HOST:PORT");
        server = {QString::fromStdString(address->host), address->port, QString::fromStdString(*password)};
        rec.setRemote(true);
        rec.setRemoteHost(address->host);
        rec.setRemotePort(address->port);
        rec.setRemotePassword(*password);
    }
    if (rec.LoadRecording(base) != 0)
        return fail("cannot open the recording " + base + (remote ? " on " + *remote : std::string()));
    if (rec.TotalFrames() <= 0)
        return fail("the recording " + base + " has no frames");

    ZoneSearch search(rec);
    if (remote)
        search.setRemote(server);
    if (!search.Run(zones, fast, 0, rec.TotalFrames() - 1))
        return fail("the search stopped: " + search.Error().toStdString());
    const auto& results = search.Results();
    int hits = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        std::printf("frame=%zu result=%.2f\n", i + 1, static_cast<double>(results[i]));
        hits += results[i] >= kThreshold ? 1 : 0;
    }
    std::string sections;
    for (const auto& s : ZoneSearch::Sections(results, kThreshold))
        sections += (sections.empty() ? "" : ",") + std::to_string(s.first) + "-" + std::to_string(s.last);
    print("analysed", search.Analysed());
    print("hits", hits);
    print("sections", sections);
    return 0;
}

Registrar reg({"smartsearch",
               "smartsearch (--file BASE | --db PATH --rec ID) [--zone L,T,R,B]... [--fast] "
               "[--remote HOST:PORT --password -]",
               "the zone search of a recording: the motion level of each frame inside the zones (in thousandths "
               "of the picture; none: the whole picture), here or on a publishing service",
               runSmartSearch});

} // namespace
} // namespace mrv::tool
