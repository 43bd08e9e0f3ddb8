/*
 * Edits the weekly periods of one program, a weekday at a time, directly in the program's own
 * lists. The tab bar picks the day, ShowPeriods lists it, and a clicked row fills the two time
 * pickers that Add and Save read. Rows and periods stay in the same order, because Del and Save
 * use a row's index as the index of its period. day_ counts from 1 and the tab index from 0.
 * Accepted changes are also written to the user log.
 */
#include "mrvscheduler/frmSem.h"

#include "mrvscheduler/C_Prog.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/TimePicker.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::scheduler {

using mrv::lang::mdl_ml::GetText;

namespace {
// Pads both parts to two digits, so 7 hours and 5 minutes give "07:05".
QString hhmm(std::int16_t code)
{
    return QStringLiteral("%1:%2").arg(codeHours(code), 2, 10, QLatin1Char('0')).arg(codeMinutes(code), 2, 10, QLatin1Char('0'));
}

QToolButton* imageButton(QWidget* parent, const char* name, const char* picture, const char* tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(mrv::windows::IconTable::icon(QString::fromLatin1(picture)));
    b->setToolTip(QString::fromLatin1(tip));
    b->setAutoRaise(true);
    return b;
}
} // namespace

frmSem::frmSem(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("frmSem"));
    auto* l = new QGridLayout(this);
    TabS = new QTabBar(this);
    TabS->setObjectName(QStringLiteral("TabS"));
    // Text numbers 251 to 257 stand for days 1 to 7; logText later takes the day's name from the
    // tab.
    for (int d = 0; d < 7; ++d)
        TabS->addTab(QString::number(251 + d));
    l->addWidget(TabS, 0, 0, 1, 2);
    Lvwperiods = new QTreeWidget(this);
    Lvwperiods->setObjectName(QStringLiteral("Lvwperiods"));
    Lvwperiods->setColumnCount(2);
    Lvwperiods->setHeaderLabels({QStringLiteral("258"), QStringLiteral("259")});
    Lvwperiods->setRootIsDecorated(false);
    Lvwperiods->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(Lvwperiods, 1, 0);
    auto* side = new QGridLayout;
    tmps = new mrv::player::TimePicker(this);
    tmps->setObjectName(QStringLiteral("tmps"));
    tmpe = new mrv::player::TimePicker(this);
    tmpe->setObjectName(QStringLiteral("tmpe"));
    side->addWidget(new QLabel(QStringLiteral("258:"), this), 0, 0);
    side->addWidget(tmps, 0, 1);
    side->addWidget(new QLabel(QStringLiteral("259:"), this), 1, 0);
    side->addWidget(tmpe, 1, 1);
    auto* keys = new QHBoxLayout;
    imgAdd = imageButton(this, "imgAdd", "arrowup", "354");
    imgSave = imageButton(this, "imgSave", "save", "355");
    imgDel = imageButton(this, "imgDel", "del", "353");
    for (auto* b : {imgAdd, imgSave, imgDel})
        keys->addWidget(b);
    side->addLayout(keys, 2, 0, 1, 2);
    side->setRowStretch(3, 1);
    l->addLayout(side, 1, 1);
    connect(TabS, &QTabBar::currentChanged, this, [this](int i) { selectDay(i + 1); });
    // The pickers follow clicks, not changes of the current row. Save depends on this: its Del may
    // make another row current, and the typed times must survive until Add reads them.
    connect(Lvwperiods, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        tmps->setTime(item->text(0));
        tmpe->setTime(item->text(1));
    });
    connect(imgAdd, &QToolButton::clicked, this, [this] { Add(); });
    connect(imgSave, &QToolButton::clicked, this, [this] { Save(); });
    connect(imgDel, &QToolButton::clicked, this, [this] { Del(); });
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmSem::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    selectDay(1);
}

// Setting the tab emits currentChanged, which calls this method again with the same day.
// selectDay(3) sets index 2, the nested call finds the index already right, and the recursion ends
// there.
void frmSem::selectDay(int d)
{
    day_ = d;
    if (TabS->currentIndex() != d - 1)
        TabS->setCurrentIndex(d - 1); // lists the day through its signal
    ShowPeriods();
}

// Appends the rows in the order of the day's periods, which keeps row index and period index
// equal. Without a program the list stays empty.
void frmSem::ShowPeriods()
{
    Lvwperiods->clear();
    if (!prog_)
        return;
    for (const C_DayInterval& p : prog_->day(day_).periods)
        new QTreeWidgetItem(Lvwperiods, {hhmm(p.hs), hhmm(p.he)});
}

// Uses prog_ unchecked, so callers must have made sure that a program is set. The program's name
// is added when its DbCod is not negative.
QString frmSem::logText(const QString& start, const QString& end) const
{
    QString text = GetText(2108) + QLatin1Char('\t') + TabS->tabText(day_ - 1) + QLatin1Char(' ') + GetText(258) +
                   QLatin1Char(':') + start + QLatin1Char(' ') + GetText(259) + QLatin1Char(':') + end;
    if (prog_->DbCod >= 0)
        text += QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') + prog_->nm;
    return text;
}

// The event number depends on both the action and whether the program is stored: adding gives 5057
// or 5095, removing 5059 or 5060, the stored case first.
void frmSem::writeLog(bool added, const QString& start, const QString& end) const
{
    const bool stored = prog_->DbCod >= 0;
    mrv::userlog::gbl_funcs::WriteUserLog(added ? (stored ? 5057 : 5095) : (stored ? 5059 : 5060), logText(start, end));
}

bool frmSem::Add()
{
    if (!prog_)
        return false;
    const std::int16_t s = timeCode(tmps->hours(), tmps->minutes());
    const std::int16_t e = timeCode(tmpe->hours(), tmpe->minutes());
    auto& periods = prog_->day(day_).periods;
    if (!WeeklyPeriodFits(periods, s, e))
        return false;
    // The row and the period both go to the end of their lists, so their indexes still match.
    new QTreeWidgetItem(Lvwperiods, {hhmm(s), hhmm(e)});
    periods.append({s, e, {}, {}});
    writeLog(true, hhmm(s), hhmm(e));
    return true;
}

bool frmSem::Del()
{
    QTreeWidgetItem* item = Lvwperiods->currentItem();
    if (!prog_ || !item)
        return false;
    const int i = Lvwperiods->indexOfTopLevelItem(item);
    auto& periods = prog_->day(day_).periods;
    if (i < 0 || i >= periods.size())
        return false;
    periods.removeAt(i);
    writeLog(false, item->text(0), item->text(1));
    // Deleting the item also takes it out of the tree. It must come last, as the log entry above
    // still reads its texts.
    delete item;
    return true;
}

// Replaces the current row's period with the times in the pickers; without a current row it simply
// adds them. A replaced period moves to the end of the list and is logged as a removal and an
// addition.
bool frmSem::Save()
{
    if (!prog_)
        return false;
    QTreeWidgetItem* item = Lvwperiods->currentItem();
    if (!item)
        return Add();
    // The new times are checked against the other periods first, so that a
    // refused change keeps the period it was to replace.
    QList<C_DayInterval> others = prog_->day(day_).periods;
    const int i = Lvwperiods->indexOfTopLevelItem(item);
    if (i >= 0 && i < others.size())
        others.removeAt(i);
    // The replaced period is left out of this check, otherwise changing 08:00-10:00 to 08:00-11:00
    // would collide with itself.
    if (!WeeklyPeriodFits(others, timeCode(tmps->hours(), tmps->minutes()), timeCode(tmpe->hours(), tmpe->minutes())))
        return false;
    Del();
    return Add();
}

} // namespace mrv::scheduler
