// mrvtool navigator: the navigator's levels of a recording without its
// window: the cells of the whole recording, then of each cell zoomed into,
// and the picture of the last level.
#include "ClientSession.h"
#include "Command.h"

#include "navigator/NavigatorModel.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "recording/CRecording.h"

#include <QApplication>

#include <climits>

namespace mrv::tool {
namespace {

// The grid of a full-HD screen without the description panel's width.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080, kFrame = 16, kToolbar = 40, kPanel = 220;

void printLevel(const mrv::navigator::NavigatorModel& m)
{
    const auto level = m.Level();
    print("level", std::to_string(level.first) + "-" + std::to_string(level.second));
    long long visible = 0;
    for (const auto& c : m.Cells())
        visible += c.visible ? 1 : 0;
    print("cells", visible);
    print("step", m.Plan().step);
}

int runNavigator(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto recText = takeOption(args, "rec", &missing);
    const auto png = takeOption(args, "png", &missing);
    std::vector<int> zooms;
    while (const auto z = takeOption(args, "zoom", &missing)) {
        int cell = 0;
        if (!parseInt(*z, 0, 149, cell))
            return fail("--zoom takes a cell number from 0 to 149, got '" + *z + "'");
        zooms.push_back(cell);
    }
    if (missing || !db || !recText || !args.empty())
        return usage("navigator");
    std::string error;
    const auto found = recordingBase(*db, *recText, &error);
    if (!found)
        return fail(error);
    const std::string base = *found;
    mrv::brennix::CRecording rec;
    if (rec.LoadRecording(base) != 0)
        return fail("cannot open the recording " + base);
    if (rec.TotalFrames() <= 0)
        return fail("the recording " + base + " has no frames");
    // Text in the picture needs a font database.
    auto app = offscreenApplication();
    mrv::navigator::NavigatorModel model(rec);
    model.InitThumbDecoder();
    model.setGrid(mrv::navigator::LayoutCells(QSize(kScreenWidth, kScreenHeight), QSize(kFrame, kFrame), kToolbar,
                                              kPanel, model.Reader().InvertAspectRatio()));
    if (!model.Bind())
        return fail("the level cannot be shown: " + model.Error().toStdString());
    printLevel(model);
    for (int cell : zooms) {
        if (!model.Zoom(cell)) {
            if (!model.Error().isEmpty())
                return fail("the level cannot be shown: " + model.Error().toStdString());
            return fail("cell " + std::to_string(cell) + " stands for a single frame or shows none");
        }
        printLevel(model);
    }
    if (png) {
        const QImage picture = model.Picture(QSize(kScreenWidth - kFrame / 2, kScreenHeight - kFrame - kToolbar - 32));
        if (!picture.save(QString::fromStdString(*png), "PNG"))
            return fail("cannot write " + *png);
    }
    return 0;
}

Registrar reg({"navigator", "navigator --db PATH --rec ID [--zoom CELL]... [--png FILE]",
               "the navigator's thumbnail levels of a recording and their picture", runNavigator});

} // namespace
} // namespace mrv::tool
