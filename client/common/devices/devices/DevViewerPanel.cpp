// The device viewer's activations: the panel under the toolbar's key and
// the hidden panel that runs an output's activation from the outputs menu.
#include "devices/frmDevViewer.h"

#include "camerapages/frmActivations.h"
#include "mrvlang/mdl_ml.h"

#include "Falloway/CCamQuery.h"
#include "Quillon/C_IODevice.h"

#include <QAction>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>

namespace mrv::client {

namespace {
// How long the command query of a closed viewer lives on to send what its
// panel raised while it closed (a pulse's second half).
constexpr int kLastRequestMs = 20000;
} // namespace

frmActivations* frmDevViewer::newPanel()
{
    auto* panel = new frmActivations(this);
    connect(panel, &frmActivations::ActClick, this,
            [this](const QString& actStr, const QString& entryText) { ActClick(actStr, entryText); });
    connect(panel, &frmActivations::FrmUnload, this, [this] { m_Activations = nullptr; });
    m_Activations = panel;
    return panel;
}

void frmDevViewer::ShowActivationsPanel()
{
    // A second press, or a press while a menu's hidden panel runs, closes it.
    if (m_Activations) {
        m_Activations->Unload();
        return;
    }
    frmActivations* panel = newPanel();
    panel->DBDev(&m_DBDev);
    QAction* key = button(QStringLiteral("activations"));
    QWidget* w = key ? Tlb->widgetForAction(key) : nullptr;
    panel->popUpAt(w ? w->mapToGlobal(QPoint(w->rect().left() + 2, w->rect().bottom() + 2))
                     : Tlb->mapToGlobal(QPoint(2, 2)));
}

void frmDevViewer::RunPanelActivation(const QString& text)
{
    if (text.isEmpty())
        return;
    frmActivations* panel = m_Activations ? m_Activations.data() : newPanel();
    panel->DBDev(&m_DBDev);
    panel->LoadActivations();
    panel->RunActivation(text);
}

void frmDevViewer::ActClick(const QString& actStr, const QString& entryText)
{
    if (!m_Dev)
        return;
    send(m_Dev->ActivationConnectionString(actStr));
    log(5073, text(texts_.activation) + QLatin1Char('\t') + entryText);
}

void frmDevViewer::closePanel()
{
    if (!m_Activations)
        return;
    // A pulse under way raises its second half as the panel closes; the
    // query object outlives the viewer long enough to send it.
    m_Activations->Unload();
    if (m_CamQuery) {
        auto* query = m_CamQuery.release();
        query->setParent(nullptr);
        QTimer::singleShot(kLastRequestMs, query, &QObject::deleteLater);
    }
}

} // namespace mrv::client
