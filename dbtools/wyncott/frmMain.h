#pragma once
// The import program's window: a toolbar with the open, convert and activate
// commands (one enabled at a time, as the session's state says), the list
// of what was done, and a status bar. The dialogs it opens are members so
// that they can be replaced where no person answers them.
#include "Activation.h"
#include "ImportSession.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QTreeWidget;
class QToolBar;

namespace mrv::wyncott {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(const QString& liveDatabase, QWidget* parent = nullptr);

    ImportSession& session() { return session_; }
    Activation& activation() { return activation_; }
    QTreeWidget* lvwProgress() const { return lvwProgress_; }
    QAction* action(const QString& key) const;

    std::function<QString()> openDialog;

    void runOpen();
    void runConvert();
    void runActivate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOutList();
    void addLine(const ImportSession::Line& line);
    void showState();

    ImportSession session_;
    Activation activation_;
    QToolBar* tlbMain_ = nullptr;
    QTreeWidget* lvwProgress_ = nullptr;
    QAction* open_ = nullptr;
    QAction* convert_ = nullptr;
    QAction* activate_ = nullptr;
};

} // namespace mrv::wyncott
