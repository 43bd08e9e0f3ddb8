/*
 * Builds a frameless dialog of fixed size from a picture, a version text and a button that accepts
 * it, and masks the window to the picture's middle.
 */
#include "mrvwindows/FrmAbout.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace mrv::windows {

QString BuildText()
{
    // The arg() calls bind to the literal alone, so a "%1" in the translated text stays untouched;
    // 1, 2, 3 gives "Build 1.02.03".
    return mrv::lang::mdl_ml::GetTextOrEnglish(20040) + QStringLiteral("\r\nBuild %1.%2.%3")
                      .arg(mrv::client::kVersionMajor)
                      .arg(mrv::client::kVersionMinor, 2, 10, QLatin1Char('0'))
                      .arg(mrv::client::kVersionRevision, 2, 10, QLatin1Char('0'));
}

QRegion RoundedMask()
{
    // Both corner points belong to a QRect: this row is 543 pixels wide, the block below 545, so
    // each corner lacks one pixel.
    QRegion r(QRect(QPoint(124, 141), QPoint(666, 141)));
    r += QRect(QPoint(123, 142), QPoint(667, 303));
    r += QRect(QPoint(124, 304), QPoint(666, 304));
    return r;
}

FrmAbout::FrmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(800, 443);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(QPixmap(QStringLiteral(":/jpg/ABOUT.jpg")));
    image->setGeometry(0, 0, 800, 443);
    // Children are clipped too: what they show must stay within x 123 to 667 and y 141 to 304.
    setMask(RoundedMask());
    LblText = new QLabel(BuildText(), this);
    LblText->setAlignment(Qt::AlignCenter);
    LblText->setStyleSheet(QStringLiteral("color: #c0c0c0; font-weight: bold; background: transparent;"));
    LblText->setGeometry(140, 200, 510, 50);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setGeometry(355, 262, 90, 28);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    mrv::lang::mdl_ml::TranslateForm(this);
}

} // namespace mrv::windows
