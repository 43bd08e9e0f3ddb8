#include "camerapages/PositionsPad.h"

#include "liveviewer/PtzPadWindow.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/WorkArea.h"

#include "Quillon/C_Cam.h"

#include <QWidget>

namespace mrv::client {

using mrv::lang::mdl_ml::GetText;

PositionsPad::PositionsPad(QWidget& page, const QWidget& list, const QWidget& picture, Camera camera)
    : page_(page), list_(list), picture_(picture), camera_(std::move(camera))
{
}

PositionsPad::~PositionsPad()
{
    if (pad_)
        pad_->close();
    delete pad_.data();
}

void PositionsPad::place(QWidget& pad) const
{
    // Beside the properties window where the work area has room for it,
    // else beside the positions list (over the picture's edge), so that it
    // never hides the positions the operator recalls while steering. Its
    // frame is taken to be as wide as the window's.
    const QWidget* host = page_.window();
    const QRect available = mrv::windows::WorkAreaOf(host);
    const QSize outer = pad.size() + (host->frameGeometry().size() - host->size());
    const QRect list(list_.mapToGlobal(QPoint(0, 0)), list_.size());
    QRect at = mrv::windows::PlaceClearOf(outer, host->frameGeometry(), available);
    if (at.isNull())
        at = mrv::windows::PlaceClearOf(outer, list, available);
    pad.move(at.isNull() ? picture_.mapToGlobal(QPoint(picture_.width(), 0)) : at.topLeft());
    mrv::windows::FitIntoWorkArea(&pad);
}

void PositionsPad::Close()
{
    if (!pad_)
        return;
    PtzPadWindow* pad = pad_;
    pad_ = nullptr;
    pad->close();
    pad->deleteLater();
}

void PositionsPad::Open(std::int16_t mode)
{
    auto* pad = new PtzPadWindow(&page_);
    pad->setWindowFlag(Qt::Tool);
    pad->setAttribute(Qt::WA_DeleteOnClose);
    if (camera_.name) {
        pad->setWindowTitle(camera_.name());
        pad->CamNm(camera_.name());
    }
    pad->PTZMode(mode);
    place(*pad);
    pad_ = pad;
    static const char* kWords[] = {"upleft", "up",   "upright",   "left", "home", "right",
                                   "downleft", "down", "downright", "wide", "tele"};
    QObject::connect(pad, &PtzPadWindow::ArrowsClick, &page_, [this](std::int16_t arrow) {
        const QString word = arrow >= 0 && arrow <= 10 ? QLatin1String(kWords[arrow])
                             : (arrow == -1 || arrow == -2) ? QStringLiteral("move stop,zoom,motor")
                                                            : QString();
        // A code the make has no request for (the release of an arrow that
        // steps) sends nothing, so the step it follows goes on its way; a
        // zoom key's stop waits for the answer to its start.
        const QString url = camera_.driver().PTZMoveDir(arrow).toString();
        if (!url.isEmpty())
            camera_.send(url, arrow == -2);
        camera_.log(5058, {GetText(5079), word});
    });
    QObject::connect(pad, &PtzPadWindow::PadMove, &page_, [this](std::int16_t pan, std::int16_t tilt) {
        camera_.send(camera_.driver().PTZContinuous(pan, tilt, 0).toString(), false);
        camera_.log(5058, {GetText(5079), QStringLiteral("Pan:%1 Tilt:%2").arg(pan).arg(tilt)});
    });
    QObject::connect(pad, &PtzPadWindow::ZoomClickRel, &page_, [this](std::int16_t x, std::int16_t w) {
        try {
            camera_.send(camera_.driver().PTZZoomRel(x, w), false);
        } catch (const std::exception&) {
        }
        camera_.log(5082, {QStringLiteral("Zoom"), QStringLiteral("x:%1 w:%2").arg(x).arg(w)});
    });
    QObject::connect(pad, &PtzPadWindow::Unload, &page_, [this] {
        pad_ = nullptr;
        camera_.log(5081, {GetText(5080)});
    });
    pad->show();
    camera_.log(5062, {GetText(5080)});
}

} // namespace mrv::client
