#include "mrvplayer/frmprogress.h"

#include "mrvlang/TranslateForm.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace mrv::player {
namespace {

// The windows were laid out in twips; Qt places them in pixels.
constexpr int px(int twips) { return twips / 15; }

constexpr Qt::WindowFlags kFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

void setUp(QDialog* w, const char* name, int widthTwips, int heightTwips)
{
    w->setObjectName(QString::fromLatin1(name));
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
    b->setGeometry(px(x), px(y), px(1200), px(405));
    return b;
}

void setIfInRange(QProgressBar* b, int value)
{
    if (value >= 0 && value <= 100)
        b->setValue(value);
}

} // namespace

frmprogress::frmprogress(QWidget* owner) : QDialog(owner, kFlags)
{
    setUp(this, "frmprogress", 4740, 1275);
    Label1 = bigLabel(this, "Label1", 75, 120, 4545, 525);
    Pb = bar(this, "Pb", 60, 825, 4590, 330);
}

void frmprogress::setMsg(const QString& text) { Label1->setText(text); }

void frmprogress::SetVal(int value) { setIfInRange(Pb, value); }

frmProgresBar::frmProgresBar(QWidget* owner) : QDialog(owner, kFlags)
{
    setUp(this, "frmProgresBar", 4740, 2025);
    Label1 = bigLabel(this, "Label1", 75, 240, 4545, 525);
    Label1->setText(QStringLiteral("424"));
    Label2 = bigLabel(this, "Label2", 2730, 450, 2085, 360);
    pgbDetect = bar(this, "pgbDetect", 60, 900, 4590, 330);
    cmdCancel = cancelButton(this, 1680, 1440);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancel_ = true; });
    mrv::lang::mdl_ml::TranslateForm(this);
}

frmProgresBar2::frmProgresBar2(QWidget* owner) : QDialog(owner, kFlags)
{
    setUp(this, "frmProgresBar2", 4740, 2100);
    Label1 = bigLabel(this, "Label1", 75, 240, 4545, 525);
    Label2 = bigLabel(this, "Label2", 2730, 450, 2085, 360);
    pbPartial = bar(this, "pbPartial", 60, 780, 4590, 255);
    pbTotal = bar(this, "pbTotal", 60, 1170, 4590, 255);
    cmdCancel = cancelButton(this, 1770, 1545);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        emit Cancelled();
    });
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmProgresBar2::setMsg(const QString& text) { Label1->setText(text); }

void frmProgresBar2::SetValPartial(int value) { setIfInRange(pbPartial, value); }

void frmProgresBar2::SetValTotal(int value) { setIfInRange(pbTotal, value); }

} // namespace mrv::player
