#pragma once
// The motion test's level graph: one bar per level the motion filter
// reports, from the left edge on and cleared when it reaches the right; the
// threshold line, dragged with the left button, sets the threshold; the
// marker turns red, with a short tone, while a level is above it.
#include <QFrame>
#include <QImage>

#include <memory>

class QLabel;
class QSoundEffect;
class QTemporaryFile;

namespace mrv::client {

class MotionTestGraph : public QFrame {
    Q_OBJECT
public:
    // The graph at `geometry` on `parent`, its line in the middle.
    MotionTestGraph(QWidget* parent, const QRect& geometry);
    ~MotionTestGraph() override;

    QFrame* Sh = nullptr;     // threshold line
    QLabel* Shape2 = nullptr; // level marker

    QImage& bars() { return bars_; }
    void clearBars();
    // A fresh graph for a new test: no bars, the cursor at the left.
    void Restart();

    float threshold() const { return threshold_; }
    // The stored threshold; the line stays where it is.
    void setThreshold(float threshold) { threshold_ = threshold; }
    // Only the line moves: a stored threshold stays exactly as stored until
    // the operator drags the line (the line's steps are coarser than the
    // stored text).
    void placeThresholdLine(float threshold);
    // The line dragged to `y`: the threshold follows it.
    void PicGraph_MouseMove(Qt::MouseButtons buttons, int y);

    // One level report of the filter (the level times ten as a float in the
    // first four bytes); an empty one only sets the marker.
    void ShowLevel(const QByteArray& data);
    int graphCursor() const { return graphX_; }
    bool markerRed() const { return markerRed_; }
    int beeps() const { return beeps_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void beep();

    QImage bars_;
    float threshold_ = 0;
    int graphX_ = 0;
    bool markerRed_ = false;
    int beeps_ = 0;
    QSoundEffect* sound_ = nullptr;
    std::unique_ptr<QTemporaryFile> beepFile_; // what sound_ plays
};

} // namespace mrv::client
