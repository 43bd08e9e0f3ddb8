#pragma once
// The up-down arrows of the console settings window's deletion delay.
#include <QWidget>

namespace mrv::varneth {

// The up-down arrows bound to the delay box (1 to 60).
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    int value() const { return value_; }
    void setValue(int value);
    int minimum() const { return 1; }
    int maximum() const { return 60; }
    void stepBy(int steps) { setValue(value_ + steps); }
signals:
    void valueChanged(int value);

private:
    int value_ = 1;
};

} // namespace mrv::varneth
