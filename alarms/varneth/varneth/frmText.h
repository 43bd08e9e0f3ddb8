#pragma once
// The window of a text alarm: the alarm text beside its sensor picture,
// read aloud by a speech window of its own. Free-floating it reports its
// closing to the console; placed in the group window (AlarmCamViewer) it
// shows a close-alarm picture instead, which asks to remove its alarm.
#include "varneth/frmTTS.h"

#include "mrvwindows/ShellWindow.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>

class QLabel;
class QToolButton;

namespace mrv::varneth {

class frmText : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmText(QWidget* parent = nullptr);
    ~frmText() override;

    QString Text() const;
    void setText(const QString& text);
    // Chooses the sensor picture (a code without one leaves it as it was).
    void setSensor(std::uint8_t sensor);
    void SetImages(const QList<QPixmap>& images) { images_ = images; }
    std::int16_t AlarmIndex = 0;
    bool AlarmCamViewer() const { return alarmCamViewer_; }
    // True shows the close-alarm picture; false leaves it as it is.
    void setAlarmCamViewer(bool on);
    // Fits the window's height to the text.
    void Stretch();
    // Reads the text aloud (the speech window is made at the first call).
    void Talk();

    std::function<void(std::int32_t hwnd)> closeAlarmViewer;
    std::function<void(std::int32_t hwnd, std::int32_t newState)> closingViewer;

    QLabel* Img = nullptr;
    QLabel* lblText = nullptr;
    QToolButton* imgCloseAlarm = nullptr;
    // The picture number shown (0: none).
    int sensorImage() const { return imageIndex_; }
    frmTTS* speech() const { return tts_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void report();

    QList<QPixmap> images_;
    int imageIndex_ = 0;
    bool alarmCamViewer_ = false;
    QPointer<frmTTS> tts_;
};

} // namespace mrv::varneth
