#pragma once
// The small borderless window that shows one line of progress while the
// configuration is read from the device.
#include <QWidget>

class QLabel;
class QToolBar;

namespace mrv::kestrani {

class FrmMsg : public QWidget {
    Q_OBJECT
public:
    explicit FrmMsg(QWidget* owner);
    // Shows the text centred; the window widens for a longer text (its left
    // edge kept) and never narrows; the text is painted at once.
    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

// The common-controls version that decides the flat toolbar style. The
// desktop's toolkit draws every toolbar flat, so the check answers as a
// current system (6.0) does.
int ComCtlVersion();
// Byte form of a library version, major x 10 + minor; 0 when out of range.
int ComCtlVersionOf(int major, int minor);
void SetFlatToolbar(QToolBar* toolbar);

} // namespace mrv::kestrani
