/*
 * Builds a small tool window with two views in the same place, a mouse pad and nine arrow buttons,
 * above either a zoom bar or two zoom buttons. PTZMode sets from a mask what is enabled and which
 * view opens; the option buttons switch views afterwards. Dragging on the pad only stores speeds,
 * and a timer emits PadMove when they differ from the last ones sent. Arrow and zoom buttons emit
 * ArrowsClick directly, at moments that depend on hold mode.
 */
#include "liveviewer/PtzPadWindow.h"

#include "liveviewer/PtzPadArea.h"
#include "liveviewer/PtzPadSpeeds.h"
#include "liveviewer/PtzZoomBar.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace mrv::client {

namespace {
QString text(std::int32_t number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }

// The zoom area's label and its buttons' tooltips.
constexpr std::int32_t kTextZoom = 20506, kTextWide = 20111, kTextTele = 20112;

// Arrow captions by arrow code 0..8; the middle one is "home", a house:
// signs the fonts every installation has can draw.
const char16_t* const kArrowGlyphs[] = {u"\u2196", u"\u2191", u"\u2197", u"\u2190", u"\u2302",
                                        u"\u2192", u"\u2199", u"\u2193", u"\u2198"};
} // namespace

PtzPadWindow::PtzPadWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Designed at 2280 × 2565 twips.
    setFixedSize(152, 171);
    const QColor highlight = palette().color(QPalette::Highlight);

    frame1_ = new QFrame(this);
    frame1_->setFrameShape(QFrame::Box);
    frame1_->setGeometry(6, 4, 140, 77);
    pic_ = new PtzPadArea(highlight, highlight.darker(130), 1, frame1_);
    pic_->setGeometry(3, 4, 133, 69);
    pic_->setCursor(Qt::CrossCursor);
    connect(pic_, &PtzPadArea::pressed, this, [this](Qt::MouseButton b, QPointF) { padPressed(b); });
    connect(pic_, &PtzPadArea::moved, this, &PtzPadWindow::padMoved);
    connect(pic_, &PtzPadArea::released, this, [this](Qt::MouseButton) { padReleased(); });

    frame2_ = new QFrame(this);
    frame2_->setFrameShape(QFrame::Box);
    // Both frames share one place, so the view functions have to hide one whenever they show the
    // other.
    frame2_->setGeometry(frame1_->geometry());
    auto* picture1 = new QWidget(frame2_);
    picture1->setGeometry(3, 4, 133, 69);
    picture1->setAutoFillBackground(true);
    QPalette white = picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    picture1->setPalette(white);
    QFont arrows = font();
    arrows.setPointSize(12);
    for (int i = 0; i < 9; ++i) {
        auto* b = new QPushButton(QString::fromUtf16(kArrowGlyphs[i]), picture1);
        b->setFont(arrows);
        // Three columns 34 pixels apart and three rows 22 apart: code 5 is column 2, row 1, at x =
        // 17 + 68 = 85 and y = 2 + 22 = 24.
        b->setGeometry(17 + (i % 3) * 34, 2 + (i / 3) * 22, 32, 21);
        b->setFocusPolicy(Qt::NoFocus);
        const auto code = static_cast<std::int16_t>(i);
        // One click raises pressed, released and clicked in turn. All three are connected, and
        // m_HoldMode decides in the handlers which of them count.
        connect(b, &QPushButton::pressed, this, [this, code] { arrowDown(code); });
        // Home starts no held move, so its release passes 0, which arrowUp ignores; the other
        // arrows pass the stop code -1.
        connect(b, &QPushButton::released, this, [this, code] { arrowUp(code == 4 ? std::int16_t(0) : std::int16_t(-1)); });
        connect(b, &QPushButton::clicked, this, [this, code] { arrowClick(code); });
        dir_[static_cast<size_t>(i)] = b;
    }
    frame2_->hide();

    option1_ = new QRadioButton(QStringLiteral("171"), this);
    option1_->setGeometry(6, 84, 70, 18);
    option2_ = new QRadioButton(QStringLiteral("172"), this);
    option2_->setGeometry(78, 84, 70, 18);
    option1_->setChecked(true);
    // The clicked signal comes from the user's click and not from setChecked, so PTZMode can check
    // an option without switching and logging the view twice.
    connect(option1_, &QRadioButton::clicked, this, [this] {
        showPadView();
        logView(171);
    });
    connect(option2_, &QRadioButton::clicked, this, [this] {
        showArrowView();
        logView(172);
    });

    auto* line1 = new QFrame(this);
    line1->setGeometry(6, 108, 140, 1);
    line1->setAutoFillBackground(true);
    QPalette lineColour = line1->palette();
    lineColour.setColor(QPalette::Window, highlight);
    line1->setPalette(lineColour);
    auto* label1 = new QLabel(text(kTextZoom), this);
    label1->setGeometry(6, 111, 140, 16);

    picZoomButtons_ = new QWidget(this);
    picZoomButtons_->setGeometry(0, 134, 152, 37);
    cmdWide_ = new QPushButton(QString::fromUtf16(u"\u2212"), picZoomButtons_);
    cmdWide_->setToolTip(text(kTextWide));
    cmdWide_->setGeometry(26, 5, 40, 26);
    cmdTele_ = new QPushButton(QStringLiteral("+"), picZoomButtons_);
    cmdTele_->setToolTip(text(kTextTele));
    cmdTele_->setGeometry(86, 5, 40, 26);
    QFont zoomFont = font();
    zoomFont.setPointSize(14);
    zoomFont.setBold(true);
    for (QPushButton* b : {cmdWide_, cmdTele_}) {
        b->setFont(zoomFont);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(cmdWide_, &QPushButton::pressed, this, [this] { arrowDown(9); });
    // Zooming ends with -2 rather than -1: ViewerPtz holds that code back until the zoom's start
    // has been answered.
    connect(cmdWide_, &QPushButton::released, this, [this] { arrowUp(-2); });
    connect(cmdWide_, &QPushButton::clicked, this, [this] { arrowClick(9); });
    connect(cmdTele_, &QPushButton::pressed, this, [this] { arrowDown(10); });
    connect(cmdTele_, &QPushButton::released, this, [this] { arrowUp(-2); });
    connect(cmdTele_, &QPushButton::clicked, this, [this] { arrowClick(10); });

    picZoomBar_ = new QWidget(this);
    picZoomBar_->setGeometry(picZoomButtons_->geometry());
    image1_ = new PtzZoomBar(0, 1, picZoomBar_);
    image1_->setGeometry(6, 5, 140, 27);
    connect(image1_, &PtzZoomBar::clicked, this, &PtzPadWindow::ZoomClickRel);

    // Pad changes go out at most every 50 ms, and only when they change.
    tmrJoy_ = new QTimer(this);
    tmrJoy_->setInterval(50);
    connect(tmrJoy_, &QTimer::timeout, this, &PtzPadWindow::tick);
    tmrJoy_->start();
    // The null point is turned into the centre of the present size, so the pad must have its
    // geometry by now.
    pic_->setCursorAt({});
    mrv::lang::mdl_ml::TranslateForm(this);
}

PtzPadWindow::~PtzPadWindow()
{
    // Covers a window destroyed without a close, for instance together with its parent.
    if (!unloaded_) {
        unloaded_ = true;
        emit Unload();
    }
}

void PtzPadWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && !unloaded_) {
        unloaded_ = true;
        // Deletion after a close is deferred, so a running timer could still emit PadMove after
        // Unload.
        tmrJoy_->stop();
        emit Unload();
    }
}

void PtzPadWindow::PTZMode(std::int32_t mask)
{
    m_PTZMode = mask;
    const bool pad = mask & PtzMaskPad;
    const bool arrows = mask & PtzMaskArrows;
    if (pad) {
        option1_->setEnabled(true);
        option2_->setEnabled(arrows);
        option1_->setChecked(true);
    } else {
        option1_->setEnabled(false);
        option2_->setEnabled(true);
        // Option buttons with the same parent exclude each other, so this also unchecks option1_,
        // which is what the choice of view below reads.
        option2_->setChecked(true);
    }
    pic_->setEnabled(pad);
    // Odd codes are the straight arrows and even ones the corners. Home, code 4, is in neither
    // list and stays enabled under any mask.
    for (int i : {1, 3, 5, 7})
        dir_[static_cast<size_t>(i)]->setEnabled(arrows);
    for (int i : {0, 2, 6, 8})
        dir_[static_cast<size_t>(i)]->setEnabled(mask & PtzMaskDiagonals);
    if (mask & PtzMaskZoomBar) {
        picZoomBar_->show();
        // The zoom bar appears in the pad view only, so that option must be selectable even for a
        // camera without the pad.
        option1_->setEnabled(true);
    } else {
        picZoomBar_->hide();
    }
    if (mask & PtzMaskZoomButtons) {
        picZoomButtons_->show();
        cmdTele_->setEnabled(true);
        cmdWide_->setEnabled(true);
    } else {
        picZoomButtons_->hide();
        cmdTele_->setEnabled(false);
        cmdWide_->setEnabled(false);
    }
    m_HoldMode = mask & PtzMaskHold;
    // Comes last because the view has the final say on the zoom controls: both may have been shown
    // above, though they share one place.
    if (option1_->isChecked()) {
        showPadView();
        logView(171);
    } else {
        showArrowView();
        logView(172);
    }
}

void PtzPadWindow::showPadView()
{
    // Without the pad the arrows stay in view, and choosing this option merely exchanges the zoom
    // buttons for the bar.
    if (m_PTZMode & PtzMaskPad) {
        frame2_->hide();
        frame1_->show();
    }
    if (m_PTZMode & PtzMaskZoomBar) {
        picZoomBar_->show();
        picZoomButtons_->hide();
    }
}

void PtzPadWindow::showArrowView()
{
    frame2_->show();
    frame1_->hide();
    // Shown whatever the mask says; without PtzMaskZoomButtons they are greyed, as PTZMode has
    // disabled them.
    picZoomButtons_->show();
    picZoomBar_->hide();
}

void PtzPadWindow::logView(std::int32_t captionText)
{
    if (writeUserLog)
        writeUserLog(5077, text(captionText) + QLatin1Char('\t') + text(cameraKindText) + QLatin1Char('\t') + m_CamName);
}

void PtzPadWindow::padPressed(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // The pointer jumps to the centre, so a press anywhere on the pad starts from rest and only
    // the drag that follows gives a speed.
    QCursor::setPos(pic_->mapToGlobal(pic_->rect().center()));
    pic_->setCursorAt({});
    // The pad keeps the mouse until the button is released.
    pic_->grabMouse();
}

void PtzPadWindow::padMoved(Qt::MouseButtons buttons, QPointF pos)
{
    if (!(buttons & Qt::LeftButton))
        return;
    // The mouse is held inside the pad while the button is down.
    const QPointF inside(std::clamp(pos.x(), 0.0, double(pic_->width())), std::clamp(pos.y(), 0.0, double(pic_->height())));
    if (inside != pos)
        QCursor::setPos(pic_->mapToGlobal(inside.toPoint()));
    pic_->setCursorAt(inside.toPoint());
    // On the 133 × 69 pad, x = 100 gives 50.4, so 50, and y = 20 gives -42, negated to 42: up is
    // positive. At x = 66 or 67 the rounded value is -1 or 1, which the dead zone makes 0.
    m_PadX = PadDeadZoneClamp(PadRound(PadRaw(inside.x(), pic_->width())));
    m_PadY = PadDeadZoneClamp(-PadRound(PadRaw(inside.y(), pic_->height())));
}

// Nothing is emitted here. The zeros differ from the speeds last sent if the camera was moving, so
// the next tick sends the stop.
void PtzPadWindow::padReleased()
{
    pic_->releaseMouse();
    m_PadX = 0;
    m_PadY = 0;
    pic_->setCursorAt({});
}

void PtzPadWindow::tick()
{
    // Positions between two ticks are skipped: 10, 20 and 30 within one interval send just 30, and
    // a speed that is back at its sent value sends nothing.
    if (m_PadX == m_SentX && m_PadY == m_SentY)
        return;
    m_SentX = m_PadX;
    m_SentY = m_PadY;
    emit PadMove(m_PadX, m_PadY);
}

// Without hold mode a click is one step; in hold mode pressing starts the
// move and releasing stops it. Home is a click in both.
void PtzPadWindow::arrowDown(std::int16_t code)
{
    // Holding the left arrow emits 3 here and -1 from arrowUp; the click that follows is dropped
    // in arrowClick.
    if (m_HoldMode && code != 4)
        emit ArrowsClick(code);
}

void PtzPadWindow::arrowUp(std::int16_t stopCode)
{
    if (m_HoldMode && stopCode != 0)
        emit ArrowsClick(stopCode);
}

void PtzPadWindow::arrowClick(std::int16_t code)
{
    // A click needs the release to be over the button, so without hold mode sliding off before
    // letting go cancels the step.
    if (!m_HoldMode || code == 4)
        emit ArrowsClick(code);
}

} // namespace mrv::client
