/*
 * Builds one row of a form grid, label in column 0 and box in column 1, and hands back the box for
 * further setup.
 */
#include "kestraniui/Page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace mrv::kestrani {

QLineEdit* Page::addBox(QGridLayout* grid, int row, const QString& caption, const char* name, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

} // namespace mrv::kestrani
