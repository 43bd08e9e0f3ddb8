#pragma once
// The recordings kept on cameras. Listing and downloading them come with
// the edge storage's own issue; the members here are the ones the programs
// call.
#include <QDialog>

namespace mrv::player {

// The recordings kept on cameras.
class frmEdgeStorage : public QDialog {
    Q_OBJECT
public:
    explicit frmEdgeStorage(QWidget* parent = nullptr);
    bool UpdatePending() const { return updatePending_; }

private:
    bool updatePending_ = false;
};

} // namespace mrv::player
