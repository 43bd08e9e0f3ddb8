#pragma once
// One alarm tile of the console's list: a rectangle coloured by how far the
// alarm was handled, its date on a white strip, a sensor picture, the
// description (and for an extended alarm a camera label) and a close image
// at the top right. A double click asks to open the alarm, a press on the
// close image to remove it; the tile lights up while the pointer is over it.
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace mrv::varneth {

class AlarmControl : public QWidget {
    Q_OBJECT
public:
    explicit AlarmControl(QWidget* parent = nullptr);

    std::int32_t CamID = 0;
    QString CamNm;
    std::int32_t AlarmID = 0;
    QString Description;
    QDateTime DateTime;
    std::uint8_t IOPopUp = 0;
    std::uint8_t PopUpEx = 0;
    bool OkClick = false;
    std::intptr_t CVHwnd = 0;
    std::intptr_t CVHwndB = 0;
    std::int32_t TmDelete = 0;
    std::int16_t timeout = 0;
    std::int16_t EndTimeOut = 0;

    std::uint8_t Sensor() const { return sensor_; }
    void setSensor(std::uint8_t sensor);
    std::uint8_t AlarmState() const { return state_; }
    void setAlarmState(std::uint8_t state);
    // Pictures by 1-based index, as the console's image lists hold them.
    void SetImages(const QList<QPixmap>& images) { images_ = images; }
    void CloseImgs(const QList<QPixmap>& images);

    void Refresh() { repaint(); }
    void RefreshPaint(const QString& label);

    // The picture index the sensor chose (0: none yet).
    int sensorImage() const { return imageIndex_; }
    QColor currentColor() const { return current_; }
    QRect okRect() const { return okRect_; }
    bool hovered() const { return current_ != normal_; }

    // The sensor picture for a sensor code, 0 where the code chooses none.
    static int ImageForSensor(std::uint8_t sensor, std::uint8_t ioPopUp);

signals:
    void Remove();
    void OpenAlarm();
    void MouseMove(int button, int shift, float x, float y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void setHover(bool on);
    void layoutRects();

    std::uint8_t sensor_ = 0;
    std::uint8_t state_ = 0;
    QColor normal_{0, 0, 0}, high_{0, 0, 0}, current_{0, 0, 0};
    QList<QPixmap> images_;
    QPixmap closeNormal_, closeHigh_;
    bool closeHighShown_ = false;
    QPixmap img_;
    int imageIndex_ = 0;
    QRect imgRect_{8, 24, 32, 32};
    QRect okRect_{0, 5, 16, 16};
    QRect dateRect_, descRect_, labelRect_;
};

} // namespace mrv::varneth
