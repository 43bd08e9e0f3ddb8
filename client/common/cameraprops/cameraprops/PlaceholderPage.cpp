/*
 * Shows its name centred; binding fills no control, and collecting leaves camera and device
 * records as they were.
 */
#include "cameraprops/PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mrv::client {

PlaceholderPage::PlaceholderPage(const QString& name, QWidget* parent) : PropertyPage(parent)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace mrv::client
