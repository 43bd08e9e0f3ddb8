#include "kestraniui/FrmMsg.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <qdrawutil.h>

namespace mrv::kestrani {

FrmMsg::FrmMsg(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("FrmMsg"));
    resize(185, 65);
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPointSizeF(9.75);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setFont(font);
    label_->move(9, 18);
    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
}

void FrmMsg::setText(const QString& text)
{
    label_->setText(text);
    label_->adjustSize();
    const int need = label_->width() + 40;
    if (width() < need)
        resize(need, height());
    label_->move((width() - label_->width()) / 2, (height() - label_->height()) / 2);
    update();
    QApplication::processEvents();
}

QString FrmMsg::text() const { return label_->text(); }

void FrmMsg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    qDrawShadeRect(&p, rect(), palette(), true, 1);
}

int ComCtlVersionOf(int major, int minor)
{
    const int v = major * 10 + minor;
    return v < 0 || v > 255 ? 0 : v;
}

int ComCtlVersion() { return ComCtlVersionOf(6, 0); }

void SetFlatToolbar(QToolBar* toolbar)
{
    // The toolkit draws its toolbars flat; the rule is kept as a property so
    // the windows that apply it can be checked.
    if (toolbar)
        toolbar->setProperty("flat", ComCtlVersion() >= 55);
}

} // namespace mrv::kestrani
