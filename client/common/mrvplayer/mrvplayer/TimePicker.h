#pragma once
// A time of day as hours and minutes ("hh:mm"). The text box never edits
// itself: the control keeps hours and minutes as numbers and rewrites the
// text from them. Input: a click selects the hours or the minutes, Left and
// Right switch between them, up to two digits typed replace the selected
// part (a value out of range starts it again at 0; two hour digits go on to
// the minutes), and the spinner steps
// the selected part round (below 0 to 23 or 59, past them to 0).
#include <QWidget>

#include <cstdint>

class QLineEdit;
class QSpinBox;

namespace mrv::player {

class TimePicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Time READ Time WRITE setTime)
public:
    explicit TimePicker(QWidget* parent = nullptr);

    QString Time() const;
    // Wide enough for "00:00" beside the spinner, in the control's font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A text of five characters with ":" in the middle sets hours and
    // minutes (each 0 when out of range); any other text sets 00:00. False,
    // with the time unchanged, when a part of such a text is no number.
    bool setTime(const QString& text);

    int hours() const { return hours_; }
    int minutes() const { return minutes_; }
    // 0 none, 1 hours, 2 minutes.
    int activePart() const { return part_; }

    QLineEdit* txtTime = nullptr;
    QSpinBox* updwnTime = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SelectPart(int part);
    void ShowTime();
    void reselect();
    void typeDigit(int digit);
    void spinnerChanged(int value);

    int part_ = 0;
    int digits_ = 0;
    std::uint8_t hours_ = 0;
    std::uint8_t minutes_ = 0;
};

} // namespace mrv::player
