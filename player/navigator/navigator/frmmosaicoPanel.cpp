// The description panel docked at the navigator's left edge: what the
// navigator tells it, the commands it raises, and what the navigator
// forwards to the panel's player (the time to go to, the master role).
#include "navigator/frmmosaico.h"

#include "navigator/MosaicPicture.h"

#include "browser/frmMosaicPlayer.h"
#include "browser/frmrecdesc.h"

#include "recording/CRecording.h"

#include <QAction>
#include <QToolBar>

namespace mrv::navigator {

using mrv::player::frmrecdesc;

// Creates the description panel as a child of the window and wires its signals to the window's own
// slots, so a press in the panel runs the navigator's command. fillPanel then hands over the
// recording's details, and the forwarding methods reach the player through the panel. They test
// their pointers first, so calls that come before createPanel or before a recording is set do
// nothing.
void frmmosaico::createPanel()
{
    auto* desc = new frmrecdesc(this);
    desc->setObjectName(QStringLiteral("frmrecdesc"));
    m_frmdesc = desc;
    desc->button(QStringLiteral("back"))->setEnabled(false);
    connect(desc, &frmrecdesc::Back, this, &frmmosaico::Back);
    connect(desc, &frmrecdesc::Home, this, &frmmosaico::Home);
    connect(desc, &frmrecdesc::AviIni, this, &frmmosaico::AviIni);
    connect(desc, &frmrecdesc::AviFin, this, &frmmosaico::AviFin);
    connect(desc, &frmrecdesc::ExportToAvi, this, &frmmosaico::ExportToAvi);
    connect(desc, &frmrecdesc::CheckWm, this, &frmmosaico::CheckWm);
    desc->show();
    layoutPanel();
}

// Without a panel the class's default width is returned, so the space for it can be reckoned
// before it exists.
int frmmosaico::panelWidth() const
{
    const frmrecdesc* desc = m_frmdesc;
    return desc ? desc->width() : frmrecdesc::kWidth;
}

void frmmosaico::fillPanel(const QString& brand, const QString& model)
{
    frmrecdesc* desc = m_frmdesc;
    if (!desc || !rec_)
        return;
    desc->setId(RecID);
    desc->setInvertAspectRatio(m_InvertAspectRatio);
    desc->setCameraName(m_CameraName);
    // The model's picture needs the brand first.
    desc->setCameraBrand(brand);
    desc->setCameraModel(model);
    desc->setRectype(m_RecType);
    desc->setCadTime(CadTimeText);
    desc->setWm(WatermarkOn);
    // The panel gets the recording by reference while rec_ stays with the window, which is why
    // deletePanel has to run before rec_ is released.
    desc->setRecDSC(*rec_);
    desc->setFrames(rec_->TotalFrames());
    layoutPanel();
}

void frmmosaico::deletePanel()
{
    // Its player shows the recording: the panel goes before the recording.
    delete m_frmdesc.data();
}

void frmmosaico::layoutPanel()
{
    frmrecdesc* desc = m_frmdesc;
    if (!desc)
        return;
    const int tb = tlbPlayMode->height();
    // The panel keeps its width and fills the height below the toolbar: a 600 pixel window with a
    // 40 pixel toolbar gives y 40 and height 560. A window lower than its toolbar gives height 0,
    // not a negative one.
    desc->setGeometry(0, tb, desc->width(), std::max(0, height() - tb));
    desc->raise();
}

void frmmosaico::setPanelBackEnabled(bool enabled)
{
    if (frmrecdesc* desc = m_frmdesc)
        desc->button(QStringLiteral("back"))->setEnabled(enabled);
}

void frmmosaico::panelGotoFrame(std::int32_t frame)
{
    if (frmrecdesc* desc = m_frmdesc; desc && desc->RecDSC())
        desc->GotoFrame(frame);
}

void frmmosaico::panelGoToDate(std::int64_t fileTime, bool utc)
{
    frmrecdesc* desc = m_frmdesc;
    if (!desc || !desc->m_RecVideoPlayer || !desc->RecDSC())
        return;
    if (utc)
        desc->m_RecVideoPlayer->GoToDateUTC(fileTime);
    else
        desc->m_RecVideoPlayer->GoToDate(fileTime);
}

// With no panel or no player the answer is false, the same as for a player that is not master.
bool frmmosaico::SyncMaster() const
{
    const frmrecdesc* desc = m_frmdesc;
    return desc && desc->m_RecVideoPlayer && desc->m_RecVideoPlayer->SyncMaster();
}

void frmmosaico::setSyncMaster(bool on)
{
    if (frmrecdesc* desc = m_frmdesc; desc && desc->m_RecVideoPlayer)
        desc->m_RecVideoPlayer->setSyncMaster(on);
}

} // namespace mrv::navigator
