#pragma once
// The volume slider of a playback window: a small borderless strip with one
// horizontal slider (0 to 100) that the window places above its volume key.
// It reports every change of the slider's value, and its closing.
#include <QWidget>

#include <cstdint>

class QSlider;

namespace mrv::player {

class frmSlider : public QWidget {
    Q_OBJECT
public:
    // 2130 x 345 twips: the strip's size in pixels.
    static constexpr int kWidth = 142;
    static constexpr int kHeight = 23;

    explicit frmSlider(QWidget* parent = nullptr);
    void setValue(int value);
    int value() const;

    QSlider* Slider1 = nullptr;

signals:
    void SliderChanged(std::int16_t value);
    void Unload();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace mrv::player
