#pragma once
// The program list: the recording programs the logged-in user may see
// (their objpriv row of type 7, else the role, holds 0x4000), each with the
// picture of its type. A double click opens one (0x10000), the main
// window's delete key deletes the selected one (0x8000) after a question.
#include "records/c_UserPriv.h"

#include <QHash>
#include <QWidget>

class QListWidget;

namespace mrv::scheduler {

class frmNewProg;

class frmproglist : public QWidget {
    Q_OBJECT
public:
    explicit frmproglist(QWidget* parent = nullptr);

    QListWidget* Lvw = nullptr;

    void LoadProgList();
    void DeleteItm();
    // Opens the selected program (the list's double click).
    void OpenSelected();
    frmNewProg* dialog() const { return dialog_; }

private:
    // The user's mask on each program, kept from the list's first load.
    QHash<int, mrv::brennix::c_UserPriv> ProgCol;
    frmNewProg* dialog_ = nullptr;
};

} // namespace mrv::scheduler
