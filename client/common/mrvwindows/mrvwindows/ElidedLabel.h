#pragma once
// A one-line label that shows as much of its text as its width holds: a
// text too long for it is cut at its end, marked with an ellipsis, so that
// it still reads from its first word whatever the label's alignment; the
// whole text is then the label's tool tip.
#include <QLabel>
#include <QString>

namespace mrv::windows {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setWholeText(const QString& text);
    const QString& wholeText() const { return whole_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();
    QString whole_;
    bool wholeSet_ = false;
};

} // namespace mrv::windows
