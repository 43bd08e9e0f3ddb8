#include "mrvwindows/frmSkinAux.h"

#include "mrvwindows/IconTable.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>

namespace mrv::windows {
namespace {
QPointer<frmSkinAux> gSkin;
} // namespace

frmSkinAux::frmSkinAux()
{
    setWindowTitle(QStringLiteral("SkinAux"));
    const QString file =
        QString::fromStdString(mrv::platform::InstallationFolder::path("\\morvane.skn").string());
    QFile skin(file);
    if (skin.open(QIODevice::ReadOnly)) {
        skin_ = QString::fromUtf8(skin.readAll());
        if (qApp)
            qApp->setStyleSheet(skin_);
    }
}

void frmSkinAux::Load()
{
    if (!gSkin)
        gSkin = new frmSkinAux;
}

void frmSkinAux::Unload() { delete gSkin.data(); }

frmSkinAux* frmSkinAux::instance() { return gSkin; }

const QStringList& frmSkinAux::ImageKeys()
{
    static const QStringList keys{"arrowdown", "arrowleft", "arrowright", "arrowup", "del",  "save",
                                  "find",      "car",       "barcode",    "iv",      "plaintext", "binarytext",
                                  "rec",       "cam",       "alarm",      "sched",   "sup",  "user"};
    return keys;
}

QIcon frmSkinAux::imlImages(const QString& key) const
{
    if (!ImageKeys().contains(key))
        return {};
    return IconTable::icon(key);
}

QString BuildText()
{
    return mrv::lang::mdl_ml::GetTextOrEnglish(20040) + QStringLiteral("\r\nBuild %1.%2.%3")
                      .arg(mrv::client::kVersionMajor)
                      .arg(mrv::client::kVersionMinor, 2, 10, QLatin1Char('0'))
                      .arg(mrv::client::kVersionRevision, 2, 10, QLatin1Char('0'));
}

QRegion RoundedMask()
{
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

namespace modAnimWindow {
void HookAnimWindow(QWidget* panel)
{
    if (!panel || panel->property("ExAnimWndProc").isValid())
        return;
    panel->setProperty("ExAnimWndProc", panel->autoFillBackground());
    panel->setProperty("ExAnimWndPtr", QVariant::fromValue<QObject*>(panel));
    panel->setAutoFillBackground(true);
}

void UnhookAnimWindow(QWidget* panel)
{
    if (!panel || !panel->property("ExAnimWndProc").isValid())
        return;
    panel->setAutoFillBackground(panel->property("ExAnimWndProc").toBool());
    panel->setProperty("ExAnimWndProc", QVariant());
    panel->setProperty("ExAnimWndPtr", QVariant());
}

bool IsHooked(QWidget* panel) { return panel && panel->property("ExAnimWndProc").isValid(); }

namespace {
const QString kSlideName = QStringLiteral("modAnimWindowSlide");

QVariantAnimation* slideOf(const QWidget* panel)
{
    return panel ? panel->findChild<QVariantAnimation*>(kSlideName, Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

void Slide(QWidget* panel, bool show, int ms)
{
    if (!panel)
        return;
    const int h = panel->height();
    // How many of the panel's lines show, counted from its lower edge.
    int from = show ? 0 : h;
    int rest = panel->y();
    if (QVariantAnimation* running = slideOf(panel)) {
        from = running->currentValue().toInt();
        rest = running->property("rest").toInt();
        running->disconnect();
        running->stop();
        running->setObjectName(QString());
        running->deleteLater();
    } else if (show == !panel->isHidden()) {
        from = show ? h : 0;
    }
    const int to = show ? h : 0;
    const auto place = [panel, rest, h](int shown) {
        panel->move(panel->x(), rest - (h - shown));
        // The part above the resting top stays behind the edge (an empty
        // region would unmask the whole panel).
        panel->setMask(shown > 0 ? QRegion(0, h - shown, panel->width(), shown) : QRegion(-1, -1, 1, 1));
    };
    const auto finish = [panel, rest, show] {
        panel->clearMask();
        panel->move(panel->x(), rest);
        panel->setVisible(show);
    };
    if (ms <= 0 || h <= 0 || from == to) {
        finish();
        return;
    }
    auto* slide = new QVariantAnimation(panel);
    slide->setObjectName(kSlideName);
    slide->setProperty("rest", rest);
    slide->setProperty("showing", show);
    slide->setStartValue(from);
    slide->setEndValue(to);
    // A slide that turns round takes only its share of the time.
    slide->setDuration(std::max(1, ms * std::abs(to - from) / h));
    QObject::connect(slide, &QVariantAnimation::valueChanged, panel, [place](const QVariant& v) { place(v.toInt()); });
    QObject::connect(slide, &QVariantAnimation::finished, panel, [slide, finish] {
        slide->setObjectName(QString());
        finish();
        slide->deleteLater();
    });
    place(from);
    panel->show();
    slide->start();
}

bool Showing(const QWidget* panel)
{
    if (const QVariantAnimation* running = slideOf(panel))
        return running->property("showing").toBool();
    return panel && !panel->isHidden();
}

bool Sliding(const QWidget* panel) { return slideOf(panel) != nullptr; }
} // namespace modAnimWindow

frmToolbar::frmToolbar(QWidget* owner)
    : QWidget(owner, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Toolbar"));
}

void frmToolbar::setToolbar(QToolBar* toolbar)
{
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->setParent(this);
        toolbar->setGeometry(rect());
        toolbar->show();
    }
}

void frmToolbar::closeEvent(QCloseEvent* event)
{
    emit QueryUnload();
    QWidget::closeEvent(event);
}

void frmToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (toolbar_)
        toolbar_->setGeometry(rect());
}

} // namespace mrv::windows
