#pragma once
// The week time table of one action: the intervals of each day, in the order
// they were added. Every change goes into the model at once; the window has
// no cancel. Seconds are shown and kept in memory, but the device file keeps
// hours and minutes only, so an interval whose end would not be later than
// its start without the seconds is refused.
#include "kestraniui/TimeBox.h"

#include "kestrani/AlarmAppModel.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeWidget;

namespace mrv::kestrani {

class FrmTT : public QDialog {
    Q_OBJECT
public:
    explicit FrmTT(AlarmAppModel& model, QWidget* owner = nullptr);

    // Each sets its value and refills the list.
    void setSen(std::int16_t sensor);
    void setActv(std::uint8_t position);
    // The list for the current day; empty when the action does not exist.
    void FillGrd();

    int currentDay() const { return day_; }
    // Day button 1 (Monday) to 7.
    void Toolbar1_DayClick(int day);
    // The toolbar's delete button.
    void Toolbar1_DeleteClick();
    void cmdAdd_Click();
    // The Delete key on the list.
    void lst_Delete();
    // The list's pop-up menu, its entries enabled for the selection and the
    // copy buffer, shown at `globalPos` (not waiting for the choice).
    void ShowListMenu(const QPoint& globalPos);
    void mnu_copy_Click();
    void mnu_paste_Click();
    void mnu_pasteall_Click();

    QToolBar* Toolbar1() const { return toolbar_; }
    QAction* DayButton(int day) const;
    QAction* DeleteButton() const { return deleteButton_; }
    QTreeWidget* lst() const { return lst_; }
    TimeBox* Txth(int index) const { return index == 0 ? from_ : to_; }
    QPushButton* cmdAdd() const { return add_; }
    QPushButton* cmdAccept() const { return accept_; }
    QMenu* ListMenu() const { return menu_; }
    QAction* mnu_copy() const { return copy_; }
    QAction* mnu_paste() const { return paste_; }
    QAction* mnu_pasteall() const { return pasteAll_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool actionExists() const;

    AlarmAppModel& model_;
    std::int16_t sensor_ = 0;
    std::uint8_t position_ = 0;
    int day_ = 1;
    std::vector<Interval> buffer_;
    int copyDay_ = 1;
    QToolBar* toolbar_;
    QActionGroup* days_;
    QAction* deleteButton_;
    QTreeWidget* lst_;
    TimeBox* from_;
    TimeBox* to_;
    QPushButton* add_;
    QPushButton* accept_;
    QMenu* menu_;
    QAction* copy_;
    QAction* paste_;
    QAction* pasteAll_;
};

} // namespace mrv::kestrani
