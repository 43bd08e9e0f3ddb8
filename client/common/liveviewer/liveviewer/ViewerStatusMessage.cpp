/*
 * Draws one short text as coloured letters on a label and lets a timer blink it. The recording's
 * state and a snapshot's outcome share mode_, the label and the timer; snapshotTicks_ tells which
 * of them owns the label. snapshotTaking has to run before snapshotTaken, because it saves the
 * mode and blinking that tick puts back.
 */
#include "liveviewer/ViewerStatusMessage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace mrv::client {

ViewerStatusMessage::ViewerStatusMessage(QWidget& window, std::function<Place()> place,
                                         std::function<bool()> recording)
    : QObject(&window), place_(std::move(place)), recording_(std::move(recording))
{
    label_ = new QLabel(&window);
    label_->hide();
    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    connect(blink_, &QTimer::timeout, this, [this] { tick(); });
}

bool ViewerStatusMessage::shown() const { return !label_->isHidden(); }

bool ViewerStatusMessage::blinking() const { return blink_->isActive(); }

void ViewerStatusMessage::recordingStarted()
{
    mode_ = kStatusRec;
    // Ends a snapshot's message still showing; otherwise tick would later put the old savedMode_
    // over "REC".
    snapshotTicks_ = -1;
    draw();
    blink_->start();
}

bool ViewerStatusMessage::pausePressed(bool paused)
{
    if (snapshotTicks_ >= 0) {
        // The snapshot's message stays; the recording's resumes afterwards
        // in the state chosen now.
        paused = !paused;
        // Only the saved mode changes, so the draw below repeats the snapshot's text and tick
        // brings up the new choice.
        savedMode_ = paused ? kStatusPause : kStatusRec;
    } else if (mode_ == kStatusRec) {
        paused = true;
        mode_ = kStatusPause;
    } else {
        paused = false;
        mode_ = kStatusRec;
    }
    draw();
    return paused;
}

void ViewerStatusMessage::stop()
{
    blink_->stop();
    snapshotTicks_ = -1;
    label_->hide();
}

void ViewerStatusMessage::showSteady(Mode mode)
{
    mode_ = mode;
    draw();
    label_->show();
}

void ViewerStatusMessage::snapshotTaking()
{
    // The message of the snapshot covers the recording's for four seconds.
    if (snapshotTicks_ < 0) {
        // A second snapshot during the first one's message must not save "SNAPSHOT OK" as the mode
        // to return to.
        savedMode_ = mode_;
        savedBlink_ = blink_->isActive();
    }
}

void ViewerStatusMessage::snapshotTaken(bool ok)
{
    mode_ = ok ? kStatusSnapshotOk : kStatusSnapshotError;
    draw();
    snapshotTicks_ = 0;
    blink_->start();
}

void ViewerStatusMessage::draw()
{
    static const char* const kTexts[] = {"REC", "PAUSE", "SNAPSHOT OK", "SNAPSHOT ERROR", "REC TOO LARGE"};
    const QString text = QString::fromLatin1(kTexts[std::min<int>(mode_, kStatusRecTooLarge)]);
    const QColor colour =
        (mode_ == kStatusPause || mode_ == kStatusSnapshotOk) ? QColor(0, 128, 0) : QColor(224, 3, 3);
    const Place place = place_();
    QFont font(QStringLiteral("SF Digital Readout"));
    font.setBold(true);
    // A picture 288 high gives 25 pixels; below a height of 89 the minimum of 8 takes over.
    font.setPixelSize(std::max(8, static_cast<int>(0.09 * place.pictureHeight)));
    const QFontMetrics metrics(font);
    const QSize box(std::max(1, metrics.horizontalAdvance(text)), std::max(1, metrics.height()));
    // The letters alone show, in the message's colour, over the picture.
    QPixmap picture(box);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is used for the label.
        QPainter p(&picture);
        QPainterPath path;
        path.addText(0, metrics.ascent(), font, text);
        p.fillPath(path, colour);
    }
    label_->setPixmap(picture);
    label_->setMask(picture.mask());
    label_->setToolTip(text);
    label_->setGeometry(2, place.bottom - box.height() - 2, box.width(), box.height());
    label_->raise();
}

void ViewerStatusMessage::tick()
{
    label_->setVisible(label_->isHidden());
    if (snapshotTicks_ < 0)
        return;
    // The count starts at 0 and ends on the eighth tick: 8 times 500 ms makes the four seconds.
    if (++snapshotTicks_ < kSnapshotTicks)
        return;
    snapshotTicks_ = -1;
    label_->hide();
    mode_ = savedMode_;
    // The recording may have ended under the snapshot's message, so the saved blinking alone is
    // not enough.
    if (savedBlink_ && recording_())
        blink_->start();
    else
        blink_->stop();
    draw();
}

} // namespace mrv::client
