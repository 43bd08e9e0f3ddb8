#include "playback/frmSlider.h"

#include <QCloseEvent>
#include <QSlider>

namespace mrv::player {

frmSlider::frmSlider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSlider"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setRange(0, 100);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setGeometry(1, 1, 140, 21);
    connect(Slider1, &QSlider::valueChanged, this,
            [this](int v) { emit SliderChanged(static_cast<std::int16_t>(v)); });
}

void frmSlider::setValue(int value)
{
    Slider1->setValue(value);
}

int frmSlider::value() const
{
    return Slider1->value();
}

void frmSlider::closeEvent(QCloseEvent* event)
{
    emit Unload();
    QWidget::closeEvent(event);
}

} // namespace mrv::player
