#pragma once
// A page the main window shows beside its page list: the assistant (page
// 0), the general settings (page 1), the input events (page 2) or the
// connect-and-transfer page (page 3).
#include <QWidget>

class QGridLayout;
class QLineEdit;

namespace mrv::kestrani {

class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // A page at work (the transfer) keeps the window from changing page or
    // closing.
    virtual bool Busy() const { return false; }

protected:
    // A captioned box in row `row` of `grid`, named `name` for the page's
    // lookups.
    static QLineEdit* addBox(QGridLayout* grid, int row, const QString& caption, const char* name, QWidget* parent);
};

} // namespace mrv::kestrani
