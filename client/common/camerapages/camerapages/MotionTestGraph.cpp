/*
 * Draws the motion test's level graph and lets the user drag the threshold line across it.
 * ShowLevel takes one measurement, compares it with threshold_, colours the marker, beeps when the
 * level is higher and adds a bar to the bars_ image, which paintEvent lays over the frame.
 * PicGraph_MouseMove turns a line position into a threshold, and placeThresholdLine does the
 * reverse. Both use the same scale as the bars, so a bar's height can be compared with the line.
 */
#include "camerapages/MotionTestGraph.h"

#include "camerapages/MotionProfile.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::client {

namespace {

constexpr int kGraphBorder = 2;

// A 50 ms tone of 500 Hz for the level beep, as a WAV file's bytes.
QByteArray beepWave()
{
    // A twentieth of a second at 8000 samples per second is 400 samples, and one period of the
    // tone takes 16 of them.
    const int rate = 8000, samples = rate / 20;
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 500 * i / rate));
        pcm.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
    }
    auto le = [](std::uint32_t v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return b;
    };
    // The RIFF size counts everything after its own field: 36 header bytes plus 800 bytes of
    // samples make 836. The format fields say PCM, one channel, 16 bits.
    return "RIFF" + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(pcm.size(), 4) + pcm;
}

} // namespace

MotionTestGraph::MotionTestGraph(QWidget* parent, const QRect& geometry) : QFrame(parent)
{
    setObjectName(QStringLiteral("PicGraph"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kGraphBorder);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    setGeometry(geometry);

    const QRect inner = contentsRect();
    Sh = new QFrame(this);
    Sh->setObjectName(QStringLiteral("Sh"));
    Sh->setAutoFillBackground(true);
    QPalette line = Sh->palette();
    line.setColor(QPalette::Window, QColor(255, 128, 0));
    Sh->setPalette(line);
    Sh->setGeometry(0, inner.height() / 2, inner.width(), 1);
    Shape2 = new QLabel(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    // In twips of the window's layout, 15 to the pixel.
    Shape2->setGeometry(1185 / 15, 60 / 15, 270 / 15, 255 / 15);
    markerRed_ = true; // so that the first colour is set
    ShowLevel({});
    graphX_ = 0;
    clearBars();

    // The sound plays from a file: one made new under a name nobody can
    // guess, the graph's own, removed with it.
    sound_ = new QSoundEffect(this);
    beepFile_ = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("mrv-beep-XXXXXX.wav")));
    if (beepFile_->open() && beepFile_->write(beepWave()) > 0 && beepFile_->flush())
        sound_->setSource(QUrl::fromLocalFile(beepFile_->fileName()));
}

MotionTestGraph::~MotionTestGraph()
{
    delete sound_; // before its file goes
}

void MotionTestGraph::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    clearBars();
}

// Makes a transparent image of the widget's present size, so the bars fit after a resize; the
// frame and background show through it.
void MotionTestGraph::clearBars()
{
    bars_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    bars_.fill(Qt::transparent);
    update();
}

void MotionTestGraph::Restart()
{
    clearBars();
    graphX_ = 0;
}

void MotionTestGraph::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(0, 0, bars_);
}

void MotionTestGraph::mousePressEvent(QMouseEvent* event)
{
    PicGraph_MouseMove(event->buttons(), static_cast<int>(event->position().y()));
}

void MotionTestGraph::mouseMoveEvent(QMouseEvent* event)
{
    PicGraph_MouseMove(event->buttons(), static_cast<int>(event->position().y()));
}

// The count goes up even when the sound cannot play.
void MotionTestGraph::beep()
{
    ++beeps_;
    if (sound_ && sound_->status() != QSoundEffect::Error)
        sound_->play();
}

// The level is a float in the block's first four bytes, in tenths: 50 means 5. Empty data sets the
// marker back to its idle colour and adds no bar; one to three bytes count as level 0.
void MotionTestGraph::ShowLevel(const QByteArray& data)
{
    float raw = 0;
    if (data.size() >= 4)
        std::memcpy(&raw, data.constData(), 4);
    const double level = raw / 10.0;
    const bool red = !data.isEmpty() && level > threshold_;
    if (red)
        beep();
    // The dot is painted again only when its colour changes or when there is none yet, not for
    // each measurement.
    if (red != markerRed_ || Shape2->pixmap().isNull()) {
        markerRed_ = red;
        QPixmap dot(Shape2->size());
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(red ? QColor(224, 3, 3) : QColor(120, 149, 197));
        p.drawEllipse(dot.rect().adjusted(0, 0, -1, -1));
        Shape2->setPixmap(dot);
    }
    if (data.isEmpty())
        return;
    const QRect inner = contentsRect();
    const int G = height();
    const int h = inner.height();
    const int w = inner.width();
    ++graphX_;
    // The inner height stands for the full scale of 25: level 5 in a height of 100 gives 20
    // pixels, to which the drawing adds a base of 5 so that level 0 still shows.
    const int b = motion::RoundEven(h * level / motion::kThresholdScale);
    {
        QPainter p(&bars_);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawLine(graphX_, G, graphX_, G - 5 - b);
    }
    update();
    // At the right edge the graph is wiped and starts again from the left.
    if (graphX_ >= w) {
        graphX_ = 0;
        clearBars();
    }
}

// Reacts only while the left button alone is held. The position is clamped first, so dragging
// outside the widget stops the line at its limits.
void MotionTestGraph::PicGraph_MouseMove(Qt::MouseButtons buttons, int y)
{
    if (buttons != Qt::LeftButton)
        return;
    const int G = height();
    const int h = contentsRect().height();
    if (y < 0)
        y = 0;
    if (y > h - 5)
        y = h - 5;
    Sh->move(0, y);
    // The base of 5 pixels is taken off as for the bars: height 104 and y 47 give 52 * 25 / 104,
    // which is 12.5.
    threshold_ = static_cast<float>((G - y - 5) * motion::kThresholdScale / G);
}

// Moves the line only and leaves threshold_ as it is. A threshold of 12.5 in a height of 104 puts
// it at 104 - 5 - 52, which is 47; values off the scale end at the nearest limit.
void MotionTestGraph::placeThresholdLine(float threshold)
{
    const int G = height();
    const int h = contentsRect().height();
    const int y = static_cast<int>(G - 5 - G * threshold / motion::kThresholdScale);
    Sh->move(0, std::clamp(y, 0, h - 5));
}

} // namespace mrv::client
