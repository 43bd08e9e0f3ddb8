#pragma once
// The PTZ pad window: a pad steered with the mouse, nine arrow buttons, a
// zoom bar and two zoom buttons, shown or hidden by the camera's capability
// mask. It talks to no camera: it raises events that the viewer that opened
// it turns into camera requests.
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace mrv::client {

class PtzPadArea;
class PtzZoomBar;

// Capability mask bits of PTZMode.
enum PtzModeBits : std::int32_t {
    PtzMaskPad = 1,
    PtzMaskArrows = 2,
    PtzMaskZoomBar = 4,
    PtzMaskZoomButtons = 8,
    PtzMaskDiagonals = 16,
    PtzMaskHold = 32,
};

class PtzPadWindow : public QWidget {
    Q_OBJECT
public:
    explicit PtzPadWindow(QWidget* parent = nullptr);
    ~PtzPadWindow() override;

    // Applies a capability mask (PtzModeBits): what is enabled and shown,
    // which view is chosen, press-and-hold mode; logs the chosen view.
    void PTZMode(std::int32_t mask);
    void CamNm(const QString& name) { m_CamName = name; }
    // Writes the user-log entries of the view switch (event, text); the text
    // number naming the camera kind (144 here, 6 in the alarm console).
    std::function<void(std::int32_t, const QString&)> writeUserLog;
    std::int32_t cameraKindText = 144;

    std::int32_t ptzMode() const { return m_PTZMode; }
    bool holdMode() const { return m_HoldMode; }
    std::int16_t padX() const { return m_PadX; }
    std::int16_t padY() const { return m_PadY; }

    // The parts, for the viewer's placement and for tests.
    QRadioButton* option1() const { return option1_; }
    QRadioButton* option2() const { return option2_; }
    QFrame* padFrame() const { return frame1_; }
    QFrame* arrowFrame() const { return frame2_; }
    PtzPadArea* pad() const { return pic_; }
    QPushButton* dir(int index) const { return dir_.at(static_cast<size_t>(index)); }
    QPushButton* wideButton() const { return cmdWide_; }
    QPushButton* teleButton() const { return cmdTele_; }
    QWidget* zoomButtons() const { return picZoomButtons_; }
    QWidget* zoomBarBox() const { return picZoomBar_; }
    PtzZoomBar* zoomBar() const { return image1_; }

signals:
    void Unload();
    void ZoomClickRel(std::int16_t x, std::int16_t barWidth);
    void ArrowsClick(std::int16_t code);
    void PadMove(std::int16_t pan, std::int16_t tilt);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPadView();
    void showArrowView();
    void logView(std::int32_t captionText);
    void padPressed(Qt::MouseButton button);
    void padMoved(Qt::MouseButtons buttons, QPointF pos);
    void padReleased();
    void tick();
    void arrowDown(std::int16_t code);
    // stopCode 0: the button raises nothing on release (home).
    void arrowUp(std::int16_t stopCode);
    void arrowClick(std::int16_t code);

    std::int32_t m_PTZMode = 0;
    bool m_HoldMode = false;
    QString m_CamName;
    std::int16_t m_PadX = 0;
    std::int16_t m_PadY = 0;
    std::int16_t m_SentX = 0;
    std::int16_t m_SentY = 0;
    bool unloaded_ = false;

    QRadioButton* option1_ = nullptr;
    QRadioButton* option2_ = nullptr;
    QFrame* frame1_ = nullptr;
    PtzPadArea* pic_ = nullptr;
    QFrame* frame2_ = nullptr;
    std::array<QPushButton*, 9> dir_{};
    QWidget* picZoomButtons_ = nullptr;
    QPushButton* cmdWide_ = nullptr;
    QPushButton* cmdTele_ = nullptr;
    QWidget* picZoomBar_ = nullptr;
    PtzZoomBar* image1_ = nullptr;
    QTimer* tmrJoy_ = nullptr;
};

} // namespace mrv::client
