/*
 * Builds the shared pieces of the progress windows from sizes given in twips. Fifteen twips make
 * one pixel and the division drops the remainder, so 100 twips become 6 pixels. The labels, bars
 * and buttons get the caller's widget as parent, which deletes them with itself.
 */
#include "mrvplayer/ProgressParts.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace mrv::player::progress {
namespace {

// The windows were laid out in twips; Qt places them in pixels.
constexpr int px(int twips) { return twips / 15; }

} // namespace

void setUp(QDialog* w, const char* name, int widthTwips, int heightTwips)
{
    w->setObjectName(QString::fromLatin1(name));
    // The children sit at absolute positions and would not follow a change of size.
    w->setFixedSize(px(widthTwips), px(heightTwips));
    w->setFont(QFont(QStringLiteral("Microsoft Sans Serif"), 8));
}

QLabel* bigLabel(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(px(x), px(y), px(w), px(h));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f(QStringLiteral("Microsoft Sans Serif"), 12);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QProgressBar* bar(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(px(x), px(y), px(w), px(h));
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

QPushButton* cancelButton(QWidget* parent, int x, int y)
{
    auto* b = new QPushButton(QStringLiteral("302"), parent);
    b->setObjectName(QStringLiteral("cmdCancel"));
    // The size is fixed at 80 by 27 pixels; only the position is the caller's choice.
    b->setGeometry(px(x), px(y), px(1200), px(405));
    return b;
}

void setIfInRange(QProgressBar* b, int value)
{
    if (value >= 0 && value <= 100)
        b->setValue(value);
}

} // namespace mrv::player::progress
