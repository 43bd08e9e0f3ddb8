#include "browser/frmMosaicPlayer.h"

#include "mrvuserlog/UserLogWriter.h"

#include "recording/CRecording.h"

#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QToolBar>

#include <algorithm>

namespace mrv::player {

frmMosaicPlayer::frmMosaicPlayer(QWidget* dock) : frmVideoPlayer(dock, Embedded{})
{
    setObjectName(QStringLiteral("frmMosaicPlayer"));
    setMinParent(dock);
    // Small keys: the dock is a narrow column.
    for (QToolBar* bar : {tlbFrameView, tlbPlayerButtons})
        bar->setIconSize(QSize(16, 16));
}

int frmMosaicPlayer::MinWidth() const
{
    // The time label widens to the first frame's date as the locale writes
    // it: make room for a long one from the start.
    lblframe->ensurePolished();
    const QString longest =
        QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat) + QStringLiteral(" 23:59:59");
    const int time = std::max(lblframe->width(), lblframe->fontMetrics().horizontalAdvance(longest) + 6);
    return std::max(tlbFrameView->sizeHint().width() - lblframe->width() + time, tlbPlayerButtons->sizeHint().width());
}

frmMosaicPlayer::~frmMosaicPlayer()
{
    if (undockedIn_)
        undockedIn_->removeEventFilter(this);
}

void frmMosaicPlayer::setRecDSC(mrv::brennix::CRecording& rec)
{
    bindRecording(nullptr, &rec);
}

void frmMosaicPlayer::setDocked(bool docked)
{
    if (docked == docked_)
        return;
    QWidget* target = docked ? MinParent() : MaxParent();
    if (!target)
        return;
    if (undockedIn_)
        undockedIn_->removeEventFilter(this);
    undockedIn_ = nullptr;
    setParent(target);
    docked_ = docked;
    if (!docked) {
        // Fills its host, and keeps filling it as the host is resized.
        undockedIn_ = target;
        target->installEventFilter(this);
        setGeometry(target->rect());
    }
    show();
    raise();
    emit DockChanged(docked_);
}

void frmMosaicPlayer::fitKey()
{
    setDocked(!docked_);
    mrv::userlog::gbl_funcs::WriteUserLog(5014, LogLabel());
}

bool frmMosaicPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == undockedIn_ && event->type() == QEvent::Resize)
        setGeometry(undockedIn_->rect());
    return frmVideoPlayer::eventFilter(watched, event);
}

} // namespace mrv::player
