#include "FrmMsg.h"

#include "mrvlang/mdl_ml.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace mrv::marrowin {
namespace {

constexpr int kTwipsPerPixel = 15;
// "Cancelar" in the installation's language.
constexpr std::int32_t kCancelText = 29720;

} // namespace

FrmMsg::FrmMsg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(7290 / kTwipsPerPixel, 1605 / kTwipsPerPixel);
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(11.25);
    lblTitle->setFont(bold);
    lblText = new QLabel(this);
    QFont small = lblText->font();
    small.setPointSizeF(9);
    lblText->setFont(small);
    lblText->setStyleSheet(QStringLiteral("color: blue"));
    cmdCancel = new QPushButton(mrv::lang::mdl_ml::GetTextOrEnglish(kCancelText), this);
    cmdCancel->setCursor(Qt::ArrowCursor);
    layout->addWidget(lblTitle);
    layout->addWidget(lblText);
    layout->addWidget(cmdCancel, 0, Qt::AlignRight);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        emit cancelled();
        hide();
    });
}

void FrmMsg::setText(const QString& text)
{
    lblText->setText(text);
    QApplication::processEvents();
}

void FrmMsg::setText2(const QString& text)
{
    lblTitle->setText(text);
    QApplication::processEvents();
}

void FrmMsg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void FrmMsg::reject()
{
    emit cancelled();
    QDialog::reject();
}

} // namespace mrv::marrowin
