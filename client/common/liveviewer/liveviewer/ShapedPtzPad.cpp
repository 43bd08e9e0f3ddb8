/*
 * Builds a small frameless pad window whose mouse drags become pan and tilt values and whose zoom
 * bar clicks are passed on unchanged. A press centres and grabs the mouse, moves store the latest
 * values and start a one-shot timer, and its timeout emits them. A release cancels the timer and
 * emits zero, so no older movement can follow the stop. Closing and destruction share one flag, so
 * Unload goes out once. The window's outline is parsed from a resource block of rectangles.
 */
#include "liveviewer/ShapedPtzPad.h"

#include "liveviewer/PtzPadArea.h"
#include "liveviewer/PtzPadSpeeds.h"
#include "liveviewer/PtzZoomBar.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace mrv::client {

QRegion RegionFromData(const QByteArray& data)
{
    constexpr qsizetype header = 32;
    if (data.size() < header)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const auto word = [bytes](qsizetype at) { return qFromLittleEndian<qint32>(bytes + at); };
    const qint32 size = word(0);
    const qint32 type = word(4);
    const qint32 count = word(8);
    // Dividing the remaining bytes by 16 bounds the count without a multiplication that could
    // overflow: a 64-byte block has room for (64 - 32) / 16 = 2 rectangles, so a count of 3 gives
    // an empty region.
    if (size != header || type != 1 || count < 0 || count > (data.size() - header) / 16)
        return {};
    QRegion region;
    for (qint32 i = 0; i < count; ++i) {
        const qsizetype at = header + qsizetype(i) * 16;
        const qint32 left = word(at), top = word(at + 4), right = word(at + 8), bottom = word(at + 12);
        // An empty, inverted or oversized rectangle is skipped and the rest still count.
        if (right > left && bottom > top && right - left <= 65535 && bottom - top <= 65535)
            region += QRect(left, top, right - left, bottom - top);
    }
    return region;
}

QByteArray PadMaskData()
{
    QFile file(QStringLiteral(":/liveviewer/padmask.rgn"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ShapedPtzPad::ShapedPtzPad(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Designed at 2205 × 1515 twips.
    resize(147, 101);
    setAutoFillBackground(true);
    const QColor window = palette().color(QPalette::Base);
    QPalette own = palette();
    own.setColor(QPalette::Window, window);
    setPalette(own);

    auto* frame1 = new QFrame(this);
    frame1->setGeometry(7, 7, 132, 87);
    pic_ = new PtzPadArea(window, QColor(), 3, frame1);
    pic_->setGeometry(0, 0, 132, 68);
    connect(pic_, &PtzPadArea::pressed, this, [this](Qt::MouseButton b, QPointF) { padPressed(b); });
    connect(pic_, &PtzPadArea::moved, this, &ShapedPtzPad::padMoved);
    connect(pic_, &PtzPadArea::released, this, [this](Qt::MouseButton) { padReleased(); });
    // The circle marks the centre; it does not follow the mouse.
    auto* circle = new QFrame(pic_);
    circle->setGeometry(pic_->width() / 2 - 8, pic_->height() / 2 - 8, 17, 17);
    circle->setStyleSheet(QStringLiteral("background: palette(highlight); border-radius: 8px;"));
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);

    image1_ = new PtzZoomBar(-1, 3, frame1);
    image1_->setGeometry(0, 72, 132, 8);
    connect(image1_, &PtzZoomBar::clicked, this, &ShapedPtzPad::ZoomClickRel);
    connect(image1_, &PtzZoomBar::released, this, [this] { unsetCursor(); });

    // The outline; a window without one stays rectangular.
    const QRegion outline = RegionFromData(PadMaskData());
    if (!outline.isEmpty())
        setMask(outline);

    // Moves go out at most once per 100 ms, with the latest values.
    tmrJoy_ = new QTimer(this);
    tmrJoy_->setInterval(100);
    tmrJoy_->setSingleShot(true);
    connect(tmrJoy_, &QTimer::timeout, this, [this] { emit PadMove(m_PadX, m_PadY); });
}

ShapedPtzPad::~ShapedPtzPad()
{
    // Covers destruction without an accepted close, such as by the parent. Connections to other
    // objects still work here, because the QObject base is destroyed later.
    if (!unloaded_) {
        unloaded_ = true;
        emit Unload();
    }
}

void ShapedPtzPad::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // An accepted close also deletes the window through WA_DeleteOnClose, so the flag keeps the
    // destructor from emitting again. An ignored close leaves the pad running.
    if (event->isAccepted() && !unloaded_) {
        unloaded_ = true;
        tmrJoy_->stop();
        emit Unload();
    }
}

void ShapedPtzPad::padPressed(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    pic_->setCursor(Qt::CrossCursor);
    // The drag starts from the middle, so speed depends on the distance from the centre and not on
    // where the button went down.
    QCursor::setPos(pic_->mapToGlobal(pic_->rect().center()));
    pic_->grabMouse();
}

void ShapedPtzPad::padMoved(Qt::MouseButtons buttons, QPointF pos)
{
    if (!(buttons & Qt::LeftButton))
        return;
    // A running timer keeps its count: the first move of a burst sets the
    // time of the next report.
    if (!tmrJoy_->isActive())
        tmrJoy_->start();
    const QPointF inside(std::clamp(pos.x(), 0.0, double(pic_->width())), std::clamp(pos.y(), 0.0, double(pic_->height())));
    // The cursor is pulled back to the edge, so reversing direction takes effect immediately. On
    // the 132-wide pad, x = 150 is handled as 132.
    if (inside != pos)
        QCursor::setPos(pic_->mapToGlobal(inside.toPoint()));
    m_PadX = PadDeadZoneClamp(PadCurve(PadRound(PadRaw(inside.x(), pic_->width()))));
    // Widget y grows downwards; the minus sign turns the vertical axis round before the curve is
    // applied.
    m_PadY = PadDeadZoneClamp(PadCurve(static_cast<std::int16_t>(-PadRound(PadRaw(inside.y(), pic_->height())))));
}

void ShapedPtzPad::padReleased()
{
    pic_->unsetCursor();
    pic_->releaseMouse();
    // The stop goes at once; a report still due would only repeat it.
    tmrJoy_->stop();
    m_PadX = 0;
    m_PadY = 0;
    emit PadMove(0, 0);
}

} // namespace mrv::client
