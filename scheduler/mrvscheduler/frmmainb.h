#pragma once
// The scheduler's main window: the toolbar Tb and the panel under it. The
// keys add (the new-program wizard), del (the listed program), graph (the
// month graph), procs (the recording service's processes), proglist (the
// program list), log (the recording service's log) and service (the
// service dialog). One panel at a time, made anew by each key.
#include "mrvscheduler/frmNewProg.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QToolBar;
class QAction;

namespace mrv::scheduler {


class frmmainb : public QMainWindow {
    Q_OBJECT
public:
    explicit frmmainb(QWidget* parent = nullptr);
    ~frmmainb() override;

    QToolBar* Tb = nullptr;
    QAction* button(const QString& key) const;

    // Reloads the hosted program list (after a program was stored).
    void RefreshData();
    // Runs a toolbar key as a click does.
    void ButtonClick(const QString& key);

    // Flat keys (raised only under the pointer) where the common controls
    // draw them; disabled keys always show their greyed picture.
    void SetToolbarStyle();

    QWidget* panel() const { return panel_; }
    frmNewProg* wizard() const { return wizard_; }

    // The windows of the recording service's keys: the process list and the
    // log viewer (panels) and the service dialog (modal); tests may replace
    // them.
    struct ServiceWindows {
        std::function<QWidget*(QWidget* parent)> procs;
        std::function<QWidget*(QWidget* parent)> log;
        std::function<void(QWidget* owner)> service;
    };
    static ServiceWindows& serviceWindows();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPanel(QWidget* form);
    void setEditKeys(bool enabled);

    QPointer<QWidget> panel_;
    QPointer<frmNewProg> wizard_;
    bool closed_ = false;
};

} // namespace mrv::scheduler
