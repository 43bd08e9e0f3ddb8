#pragma once
// The time-of-day box of the week time table, typed over in place.
#include "kestrani/AlarmAppModel.h"

#include <QLineEdit>

#include <optional>

namespace mrv::kestrani {

// A time of day as "hh:mm:ss", typed over in place: digits overwrite (a
// caret before a colon skips it), Enter adds the interval, nothing else
// edits it. Leaving it with an hour above 23 or a minute or second above 59
// sets it back to "00:00:00".
class TimeBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeBox(QWidget* parent = nullptr);
    // The time it holds, if it is a valid time of day.
    std::optional<TimeOfDay> time() const;

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace mrv::kestrani
