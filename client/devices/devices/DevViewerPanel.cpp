// The device viewer's activations: the panel under the toolbar's key and
// the hidden panel that runs an output's activation from the outputs menu.
#include "devices/frmDevViewer.h"

#include "Quillon/C_IODevice.h"

namespace mrv::client {

void frmDevViewer::ShowActivationsPanel() {}

void frmDevViewer::RunPanelActivation(const QString& text) { Q_UNUSED(text); }

void frmDevViewer::ActClick(const QString& actStr)
{
    if (!m_Dev)
        return;
    send(m_Dev->ActivationConnectionString(actStr));
    log(5073, this->text(texts_.activation) + QLatin1Char('\t'));
}

void frmDevViewer::closePanel() {}

} // namespace mrv::client
