#pragma once
// The window a viewer's toolbar goes to when it is detached.
#include <QPointer>
#include <QToolBar>
#include <QWidget>

namespace mrv::windows {

class frmToolbar : public QWidget {
    Q_OBJECT
public:
    explicit frmToolbar(QWidget* owner = nullptr);
    void setToolbar(QToolBar* toolbar);
    QToolBar* Toolbar() const { return toolbar_; }

signals:
    // The window is closing: its owner takes the toolbar back now, before
    // the window (and any toolbar still in it) is deleted.
    void QueryUnload();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QToolBar> toolbar_;
};

} // namespace mrv::windows
