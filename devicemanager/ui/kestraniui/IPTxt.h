#pragma once
// An IPv4 address typed into four boxes of up to three digits that behave
// as one field: a dot, a space or a fourth digit moves on to the next box,
// the arrows move between boxes, and no box takes a number above 255.
#include <QWidget>

class QFrame;
class QLineEdit;

namespace mrv::kestrani {

class IPTxt : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledBoxes)
public:
    static constexpr int kWidth = 105;
    static constexpr int kHeight = 22;

    explicit IPTxt(QWidget* parent = nullptr);

    // The four numbers joined by "." (an empty box counts 0, leading zeros
    // go).
    QString IPtext() const;
    // Cuts the text at its dots into the four boxes. A text without three
    // dots empties all four boxes rather than leaving a mix of old and new.
    void setIPtext(const QString& text);

    bool Enabled() const { return enabled_; }
    // Enables or disables the four boxes together; disabled boxes take the
    // button face colour.
    void setEnabledBoxes(bool enabled);

    QLineEdit* TxtIp(int index) const { return boxes_[index]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBoxes();
    bool typed(int index, const QString& text);

    QLineEdit* boxes_[4];
    QFrame* frame_;
    bool enabled_ = true;
};

} // namespace mrv::kestrani
