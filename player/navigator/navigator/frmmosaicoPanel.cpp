// The description panel docked at the navigator's left edge: what the
// navigator tells it and what it forwards to the panel's player.
//
// DOCKING HOOK: the description panel (frmrecdesc) and its embedded player
// are made by the recording browser's library; until it offers them the
// navigator keeps a column of the panel's width free and these calls do
// nothing.
#include "navigator/frmmosaico.h"

namespace mrv::navigator {

namespace {
// The panel's own width, which the cells leave free.
constexpr int kPanelWidth = 319;
} // namespace

void frmmosaico::createPanel() {}

int frmmosaico::panelWidth() const
{
    return kPanelWidth;
}

void frmmosaico::fillPanel(const QString&, const QString&) {}

void frmmosaico::releasePanelRecording() {}

void frmmosaico::deletePanel() {}

void frmmosaico::layoutPanel() {}

void frmmosaico::setPanelBackEnabled(bool) {}

void frmmosaico::panelGotoFrame(std::int32_t) {}

void frmmosaico::panelGoToDate(std::int64_t, bool) {}

bool frmmosaico::SyncMaster() const
{
    return false;
}

void frmmosaico::setSyncMaster(bool) {}

} // namespace mrv::navigator
