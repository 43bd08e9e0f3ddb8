#pragma once
// The actions of one sensor: the list, a toolbar that adds an action of each
// kind through its editor, and a pop-up menu that copies, pastes and deletes
// the selected actions. Every change goes into the model at once.
#include "kestrani/AlarmAppModel.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {
class PopupMenu;
}

namespace mrv::kestrani {

class FrmSens : public QDialog {
    Q_OBJECT
public:
    static constexpr int kButtons = 12;

    explicit FrmSens(AlarmAppModel& model, QWidget* owner = nullptr);
    ~FrmSens() override;

    // The sensor edited; set before Load().
    std::int16_t ClaveSens = 0;
    // Captions, toolbar states, the menu and the list.
    void Load();
    void FillGrd();

    // Toolbar button 1 to 12 (button n adds an action of kind n - 1).
    void Toolbar2_ButtonClick(int button);
    // The editor of `kind` for the action at `position` (-1: a new one); kinds
    // without an editor open nothing. The list is refilled afterwards.
    void OpenActionEditor(int position, int kind);
    // The list's double click: the selected row's action.
    void Lst_DblClick();
    void DeleteSelectedActions();
    void CopyActions();
    void PasteActions();
    // The menu's entries enabled for the selection and the clipboard (what
    // is done before each showing).
    void PrepareActionsMenu();
    // The menu's choice by item number (0: nothing chosen).
    void RunMenuCommand(int item);

    QTreeWidget* Lst() const { return lst_; }
    QToolButton* Toolbar2(int button) const { return buttons_[button - 1]; }
    QLabel* Heading() const { return heading_; }
    mrv::client::PopupMenu* Menu() const { return menu_; }

    // The action clipboard of the whole run: values of the actions copied,
    // shared by every sensor editor.
    static std::vector<ActionRecord>& Clipboard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected rows' positions, in list order.
    std::vector<int> selectedPositions() const;

    AlarmAppModel& model_;
    QLabel* heading_;
    QToolButton* buttons_[kButtons];
    QTreeWidget* lst_;
    mrv::client::PopupMenu* menu_;
};

} // namespace mrv::kestrani
