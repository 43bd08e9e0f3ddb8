#pragma once
// The search pane beside the recordings list while the find key is down.
#include <QPointer>
#include <QWidget>

class QTreeWidget;

namespace mrv::player {

// The search pane beside the list while the find key is down.
class frmSearch : public QWidget {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);
    void setParentForm(QWidget* form) { parentForm_ = form; }
    QWidget* ParentForm() const { return parentForm_; }
    // Fills the camera list.
    void LoadInfo();

    QTreeWidget* lvCams = nullptr;

private:
    QPointer<QWidget> parentForm_;
};

} // namespace mrv::player
