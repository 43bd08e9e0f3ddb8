/*
 * Shows an enlarged piece of a camera picture and keeps the operator's choice of factor and
 * stretching. The factor sets how many picture pixels RefreshFrom asks the control for; ShowRegion
 * stores them in dib_, and paintEvent stretches them over the whole window, which is what enlarges
 * them. Menu choices arrive in m_PUM_Click, which changes the state, moves the check marks and
 * stores the menu for the next right click.
 */
#include "liveviewer/frmZoom.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace mrv::client {
namespace {

QString ml(std::int32_t number)
{
    return mrv::lang::mdl_ml::GetTextOrEnglish(number);
}

constexpr int kSide = 256; // 3840 twips

// The picture of each menu image number.
const char* const kImages[] = {"zoom/normal", "zoom/soft", "zoom/2x", "zoom/4x", "zoom/8x", "zoom/stretch", "zoom/12x"};

// Ties a menu key to its enlargement. The keys must match those given to AddItem in the
// constructor, or a choice is ignored as unknown.
struct Factor {
    const char* key;
    std::int16_t factor;
};
constexpr Factor kFactors[] = {{"Zoom2X", 2}, {"Zoom4X", 4}, {"Zoom8X", 8}, {"Zoom12X", 12}};

// The division is done in double so that lrint sees the fraction: 256 / 12 = 21.33 gives 21. In
// the default rounding mode halves go to the even number, so 2.5 gives 2 and 3.5 gives 4.
std::int32_t divideToEven(int pixels, int factor)
{
    return static_cast<std::int32_t>(std::lrint(static_cast<double>(pixels) / factor));
}

} // namespace

frmZoom::frmZoom(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmZoom"));
    // No minimise or maximise button and a size that does not change.
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setFixedSize(kSide, kSide);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(p);

    m_PUM = new PopupMenu(this);
    m_PUM->setOwner(this);
    QList<QIcon> images;
    for (const char* key : kImages)
        images << mrv::windows::IconTable::icon(QString::fromLatin1(key));
    m_PUM->setImageList(images);
    // The fourth argument is the number of the parent entry (0 at the top), the fifth the
    // picture's position in kImages, so the order of that list matters. The two parent entries
    // have no key, and m_PUM_Click ignores them.
    const int stretch = m_PUM->AddItem(ml(498), {}, 0, 0, 5, false, true, {});
    m_PUM->AddItem(ml(357), {}, 0, stretch, 0, true, true, QStringLiteral("BltModeNormal"));
    m_PUM->AddItem(ml(499), {}, 0, stretch, 1, false, true, QStringLiteral("BltModeSoft"));
    const int zoom = m_PUM->AddItem(ml(20506), {}, 0, 0, 3, false, true, {});
    m_PUM->AddItem(QStringLiteral("2X"), {}, 0, zoom, 2, true, true, QStringLiteral("Zoom2X"));
    m_PUM->AddItem(QStringLiteral("4X"), {}, 0, zoom, 3, false, true, QStringLiteral("Zoom4X"));
    m_PUM->AddItem(QStringLiteral("8X"), {}, 0, zoom, 4, false, true, QStringLiteral("Zoom8X"));
    m_PUM->AddItem(QStringLiteral("12X"), {}, 0, zoom, 6, false, true, QStringLiteral("Zoom12X"));
    m_PUM->StoreMenu(QStringLiteral("ZOOM"));
    // Called directly, as the signal is connected further down; this sets the first check marks
    // and stores the menu.
    m_PUM_Click(m_PUM->FindItem(QStringLiteral("BltModeNormal")));
    m_PUM_Click(m_PUM->FindItem(QStringLiteral("Zoom2X")));
    factor_ = 2;
    m_StretchMode = COLORONCOLOR;
    connect(m_PUM, &PopupMenu::Click, this, &frmZoom::m_PUM_Click);
}

frmZoom::~frmZoom() = default;

std::int32_t frmZoom::ZoomAreaWidth() const
{
    return divideToEven(width(), factor_);
}

std::int32_t frmZoom::ZoomAreaHeight() const
{
    return divideToEven(height(), factor_);
}

void frmZoom::m_PUM_Click(int ItemNumber)
{
    if (ItemNumber == 0)
        return;
    // What follows a '#' in the key is cut off before comparing; a key without one stays whole.
    const QString key = m_PUM->ItemKey(ItemNumber).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("BltModeNormal") || key == QLatin1String("BltModeSoft")) {
        const bool soft = key == QLatin1String("BltModeSoft");
        m_StretchMode = soft ? HALFTONE : COLORONCOLOR;
        m_PUM->CheckItem(QStringLiteral("BltModeNormal"), !soft);
        m_PUM->CheckItem(QStringLiteral("BltModeSoft"), soft);
    } else {
        const Factor* chosen = nullptr;
        for (const Factor& f : kFactors)
            if (key == QLatin1String(f.key))
                chosen = &f;
        if (chosen == nullptr)
            return;
        factor_ = chosen->factor;
        // Checks the chosen factor and unchecks the others, so the entries act as one group.
        for (const Factor& f : kFactors)
            m_PUM->CheckItem(QString::fromLatin1(f.key), &f == chosen);
    }
    m_PUM->StoreMenu(QStringLiteral("ZOOM"));
    // Repaints the stored picture with the new stretching. A new factor shows once the next region
    // has been read, because dib_ still holds the old one.
    update();
}

bool frmZoom::ShowRegion(const QByteArray& bitmap)
{
    // Tested before CleanUp, so that refused bytes leave the picture shown so far in place.
    if (!CMRVM4Dib::Accepts(bitmap))
        return false;
    dib_.CleanUp();
    dib_.CreateDC();
    dib_.CreateDIB(bitmap);
    update();
    return true;
}

bool frmZoom::RefreshFrom(mrv::camctrl::CMorvaneCamCtrl& control, QPoint centre)
{
    const int w = ZoomAreaWidth(), h = ZoomAreaHeight();
    QVariant bytes;
    long size = 0;
    // The region starts half its size left of and above the centre, but not below 0. At factor 4
    // it is 64 x 64: centre (20, 100) gives the corner (0, 68), so near those edges the centre is
    // no longer in the middle. A result other than 0 leaves the old picture.
    if (control.GetCurrentImageRegion(1, &bytes, &size, std::max(0, centre.x() - w / 2), std::max(0, centre.y() - h / 2),
                                      w, h) != 0)
        return false;
    return ShowRegion(bytes.toByteArray());
}

QPoint frmZoom::PicturePoint(QPoint inControl, QSize shown, QSize picture)
{
    if (shown.isEmpty() || picture.isEmpty())
        return inControl;
    // Multiplied before dividing, in 64 bits, to keep precision without overflow: x 100 in a
    // control 320 wide showing a picture 1280 wide gives 400. Fractions are cut off.
    return {static_cast<int>(static_cast<long long>(inControl.x()) * picture.width() / shown.width()),
            static_cast<int>(static_cast<long long>(inControl.y()) * picture.height() / shown.height())};
}

void frmZoom::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit Closed();
}

void frmZoom::paintEvent(QPaintEvent*)
{
    const QImage* picture = dib_.hDC();
    if (picture == nullptr || picture->isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_StretchMode == HALFTONE);
    p.drawImage(rect(), *picture);
}

void frmZoom::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    // Loads the menu as last stored, so the check marks match the current choices.
    m_PUM->LoadMenu(QStringLiteral("ZOOM"));
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

} // namespace mrv::client
