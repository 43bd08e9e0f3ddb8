/*
 * Edits the intervals of one action for the day chosen on the toolbar, with the model as the only
 * store. A sensor, a position and a day pick the list; FillGrd reads it afresh from the model and
 * numbers the rows with their place in it. Adding, deleting and pasting change the model first and
 * then call FillGrd, because those row numbers hold only until the day's list changes. Copied
 * intervals are kept by the dialog itself, so they survive a change of day, sensor or position
 * while the dialog lives.
 */
#include "kestraniui/FrmTT.h"

#include "kestraniui/FrmMsg.h"

#include "kestrani/DeviceTransfer.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"

#include "kestraniui/ActionEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace mrv::kestrani {
namespace {

// Pads with a zero to two digits, so 7 gives "07".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString timeText(const TimeOfDay& t)
{
    return two(t.hour) + QLatin1Char(':') + two(t.minute) + QLatin1Char(':') + two(t.second);
}

// Seconds since midnight, so that two times compare as plain numbers: 01:02:03 gives 3723.
int seconds(const TimeOfDay& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

} // namespace

FrmTT::FrmTT(AlarmAppModel& model, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), model_(model)
{
    setObjectName(QStringLiteral("FrmTT"));
    setWindowTitle(QStringLiteral("256"));
    setModal(true);
    FrameWithCloseBoxOnly(this);
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The group keeps one day checked at a time. DayButton finds a button by its place in this
    // group, so the buttons must be added in day order.
    days_ = new QActionGroup(this);
    days_->setExclusive(true);
    for (int d = 1; d <= 7; ++d) {
        QAction* a = toolbar_->addAction(QString::number(210 + d));
        a->setObjectName(QStringLiteral("Day%1").arg(d));
        a->setCheckable(true);
        a->setChecked(d == 1);
        days_->addAction(a);
        connect(a, &QAction::triggered, this, [this, d] { Toolbar1_DayClick(d); });
    }
    toolbar_->addSeparator();
    deleteButton_ = toolbar_->addAction(QStringLiteral("218"));
    deleteButton_->setObjectName(QStringLiteral("Delete"));
    connect(deleteButton_, &QAction::triggered, this, &FrmTT::Toolbar1_DeleteClick);
    top->addWidget(toolbar_);

    lst_ = new QTreeWidget(this);
    lst_->setObjectName(QStringLiteral("lst"));
    lst_->setHeaderLabels({QStringLiteral("257"), QStringLiteral("258")});
    lst_->setRootIsDecorated(false);
    lst_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lst_->setFixedSize(300, 160);
    lst_->header()->resizeSection(0, 140);
    // Key presses arrive at the list itself but mouse events at its viewport, so eventFilter has
    // to watch both.
    lst_->installEventFilter(this);
    lst_->viewport()->installEventFilter(this);
    top->addWidget(lst_);

    auto* grid = new QGridLayout;
    from_ = new TimeBox(this);
    from_->setObjectName(QStringLiteral("Txth_0"));
    to_ = new TimeBox(this);
    to_->setObjectName(QStringLiteral("Txth_1"));
    auto* fromLabel = new QLabel(QStringLiteral("219"), this);
    auto* toLabel = new QLabel(QStringLiteral("220"), this);
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    add_ = new QPushButton(QStringLiteral("302"), this);
    add_->setObjectName(QStringLiteral("cmdAdd"));
    // Without this, Enter in a time box could also press a button of the dialog; here Enter is
    // meant to reach cmdAdd_Click through enterPressed alone.
    add_->setAutoDefault(false);
    accept_ = new QPushButton(QStringLiteral("311"), this);
    accept_->setObjectName(QStringLiteral("cmdAccept"));
    accept_->setAutoDefault(false);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(toLabel, 0, 2);
    grid->addWidget(to_, 0, 3);
    grid->addWidget(add_, 0, 4);
    grid->setColumnStretch(5, 1);
    grid->addWidget(accept_, 1, 4);
    top->addLayout(grid);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("mnu"));
    copy_ = menu_->addAction(QStringLiteral("267"));
    copy_->setObjectName(QStringLiteral("mnu_copy"));
    paste_ = menu_->addAction(QStringLiteral("268"));
    paste_->setObjectName(QStringLiteral("mnu_paste"));
    pasteAll_ = menu_->addAction(QStringLiteral("269"));
    pasteAll_->setObjectName(QStringLiteral("mnu_pasteall"));
    connect(copy_, &QAction::triggered, this, &FrmTT::mnu_copy_Click);
    connect(paste_, &QAction::triggered, this, &FrmTT::mnu_paste_Click);
    connect(pasteAll_, &QAction::triggered, this, &FrmTT::mnu_pasteall_Click);

    connect(add_, &QPushButton::clicked, this, &FrmTT::cmdAdd_Click);
    connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
    connect(from_, &TimeBox::enterPressed, this, &FrmTT::cmdAdd_Click);
    connect(to_, &TimeBox::enterPressed, this, &FrmTT::cmdAdd_Click);

    // Runs once all the widgets exist and carry their numeric captions. adjustSize comes after it,
    // so that the window is measured with the texts this call leaves.
    mrv::lang::mdl_ml::TranslateForm(this);
    SetFlatToolbar(toolbar_);
    adjustSize();
    // Typing starts in the start box.
    from_->setFocus();
}

// Does not touch the position: until setActv is called the list shows the old position under the
// new sensor, or nothing if that sensor has no such action.
void FrmTT::setSen(std::int16_t sensor)
{
    sensor_ = sensor;
    FillGrd();
}

void FrmTT::setActv(std::uint8_t position)
{
    position_ = position;
    FillGrd();
}

// Day 1 is entry 0 of the group; a day outside the group gives null.
QAction* FrmTT::DayButton(int day) const
{
    const QList<QAction*> all = days_->actions();
    return day >= 1 && day <= all.size() ? all.at(day - 1) : nullptr;
}

// Guards each read and change of the model here, since the setters take values unchecked. The
// sensor is signed and needs both bounds; the position is unsigned and needs just the upper one:
// with an ActionCount of 3, positions 0 to 2 exist.
bool FrmTT::actionExists() const
{
    return sensor_ >= 0 && sensor_ < kSensorCount && position_ < model_.sensor(sensor_).ActionCount;
}

void FrmTT::FillGrd()
{
    lst_->clear();
    if (!actionExists())
        return;
    const std::vector<Interval> intervals = model_.GetDayIntervals(sensor_, position_, day_);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        auto* row = new QTreeWidgetItem(lst_);
        row->setText(0, timeText(intervals[i].start));
        row->setText(1, timeText(intervals[i].end));
        // The interval's index in the model's list for this day, which lst_Delete and
        // mnu_copy_Click read back to find the interval behind a row.
        row->setData(0, Qt::UserRole, static_cast<int>(i));
    }
}

void FrmTT::Toolbar1_DayClick(int day)
{
    if (day < 1 || day > 7)
        return;
    day_ = day;
    // Needed when the day is set from code; after a click the button is checked already.
    // setChecked does not emit triggered, so this does not call the method again.
    DayButton(day)->setChecked(true);
    FillGrd();
}

void FrmTT::cmdAdd_Click()
{
    if (!actionExists())
        return;
    const std::optional<TimeOfDay> start = from_->time();
    const std::optional<TimeOfDay> end = to_->time();
    const auto refuse = [this](int text) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), Text(text), QMessageBox::Ok);
    };
    // A box whose content gives no time returns an empty optional, which must be caught before the
    // values are dereferenced below.
    if (!start || !end) {
        refuse(826);
        return;
    }
    // The device file keeps hours and minutes: an interval that would end
    // where it starts once the seconds are dropped is refused here, saying
    // so, rather than stored and lost.
    if (seconds(*end) <= seconds(*start) || end->hour * 60 + end->minute <= start->hour * 60 + start->minute) {
        // 08:00:10 to 08:00:50 is refused: 28850 is later than 28810, but both fall in minute 480.
        // 22:00 to 06:00 is refused as well, so an interval cannot run past midnight.
        refuse(827);
        return;
    }
    model_.AppendDayIntervals(sensor_, position_, day_, {Interval{*start, *end}});
    FillGrd();
    // Back to the start box, ready for the next interval to be typed.
    from_->setFocus();
}

// Removes one row per call: the current row if it is selected, otherwise the first of the selected
// ones. The current row can be unselected, for instance after a Ctrl click, and is then passed
// over. With nothing selected nothing happens.
void FrmTT::lst_Delete()
{
    QTreeWidgetItem* row = lst_->currentItem();
    if (!row || !row->isSelected()) {
        const QList<QTreeWidgetItem*> selected = lst_->selectedItems();
        row = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!row || !actionExists())
        return;
    model_.RemoveDayInterval(sensor_, position_, day_, row->data(0, Qt::UserRole).toInt());
    // The intervals behind the removed one have moved down by one, so the rows must be numbered
    // again before another delete or copy.
    FillGrd();
}

// Unlike the Delete key, the button works without a selection: it then selects the first row and
// deletes that one.
void FrmTT::Toolbar1_DeleteClick()
{
    if (lst_->topLevelItemCount() == 0)
        return;
    if (lst_->selectedItems().isEmpty()) {
        lst_->setCurrentItem(lst_->topLevelItem(0));
        lst_->topLevelItem(0)->setSelected(true);
    }
    lst_Delete();
}

void FrmTT::ShowListMenu(const QPoint& globalPos)
{
    copy_->setEnabled(!lst_->selectedItems().isEmpty());
    paste_->setEnabled(!buffer_.empty());
    pasteAll_->setEnabled(!buffer_.empty());
    menu_->popup(globalPos);
}

void FrmTT::mnu_copy_Click()
{
    if (!actionExists())
        return;
    const std::vector<Interval> intervals = model_.GetDayIntervals(sensor_, position_, day_);
    for (int i = 0; i < lst_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lst_->topLevelItem(i);
        const int at = row->data(0, Qt::UserRole).toInt();
        // The index is checked against the list just read from the model, so a row that no longer
        // matches an interval is skipped.
        if (row->isSelected() && at >= 0 && at < static_cast<int>(intervals.size()))
            buffer_.push_back(intervals[static_cast<std::size_t>(at)]);
    }
    copyDay_ = day_;
}

// Adds the copied intervals after those the day already has; nothing is replaced.
void FrmTT::mnu_paste_Click()
{
    if (buffer_.empty() || !actionExists())
        return;
    model_.AppendDayIntervals(sensor_, position_, day_, buffer_);
    FillGrd();
}

void FrmTT::mnu_pasteall_Click()
{
    if (buffer_.empty() || !actionExists())
        return;
    // Leaves out the day the copy was made on, which already holds these intervals, and not the
    // day shown. After a copy on day 3 the days 1, 2 and 4 to 7 receive them, even if day 5 is on
    // display now.
    for (int d = 1; d <= 7; ++d)
        if (d != copyDay_)
            model_.AppendDayIntervals(sensor_, position_, d, buffer_);
    FillGrd();
}

bool FrmTT::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lst_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        lst_Delete();
        return true;
    }
    // The menu opens on release because the press has then already gone through to the list and
    // updated the selection, on which the copy entry depends.
    if (watched == lst_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowListMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mrv::kestrani
