/*
 * Two arrow buttons step a bounded number and announce each change through a signal.
 */
#include "varneth/UpDown.h"

#include <QToolButton>

#include <algorithm>

namespace mrv::varneth {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
{
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setGeometry(0, 0, 17, 11);
    down->setGeometry(0, 11, 17, 11);
    resize(17, 22);
    connect(up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::setValue(int value)
{
    // At 60, the up arrow asks for 61, which is clamped back to 60; that equals the current value,
    // so no signal goes out.
    value = std::clamp(value, minimum(), maximum());
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value_);
}

} // namespace mrv::varneth
