/*
 * Edits the dated periods of a program directly in prog_->Days, with a tree list that mirrors them
 * row by row. Add, Save and Del take the pending period from the date and time fields or the
 * current row, change list and program together, and write a user log entry. Row i of the list
 * stands for Days[i], so both must change in step. Nothing can be edited until setDbProg has
 * handed over a program.
 */
#include "mrvscheduler/FrmAnual.h"

#include "mrvscheduler/C_Prog.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/TimePicker.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::scheduler {

using mrv::lang::mdl_ml::GetText;

namespace {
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

// Returns a reference so that the clock itself can be replaced. The constructor reads it once, so
// a replacement affects only pages built afterwards.
std::function<QDate()>& FrmAnual::today()
{
    static std::function<QDate()> clock = [] { return QDate::currentDate(); };
    return clock;
}

QString FrmAnual::PeriodText(const QDateTime& t)
{
    const QLocale locale;
    return locale.toString(t.date(), QStringLiteral("dddd")) + QLatin1Char(' ') +
           locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + t.time().toString(QStringLiteral("hh:mm"));
}

FrmAnual::FrmAnual(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("FrmAnual"));
    auto* l = new QGridLayout(this);
    Lvwperiods = new QTreeWidget(this);
    Lvwperiods->setObjectName(QStringLiteral("Lvwperiods"));
    Lvwperiods->setColumnCount(2);
    Lvwperiods->setHeaderLabels({QStringLiteral("232"), QStringLiteral("233")});
    Lvwperiods->setRootIsDecorated(false);
    Lvwperiods->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(Lvwperiods, 0, 0, 1, 3);
    cboDate1 = new DateField(this);
    cboDate1->setObjectName(QStringLiteral("cboDate1"));
    cboDate2 = new DateField(this);
    cboDate2->setObjectName(QStringLiteral("cboDate2"));
    cal_.Attach(this, cboDate1, cboDate2);
    tmps = new mrv::player::TimePicker(this);
    tmps->setObjectName(QStringLiteral("tmps"));
    tmpe = new mrv::player::TimePicker(this);
    tmpe->setObjectName(QStringLiteral("tmpe"));
    auto* label4 = new QLabel(QStringLiteral("191:"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    auto* label2 = new QLabel(QStringLiteral("192:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    l->addWidget(label4, 1, 0);
    l->addWidget(cboDate1, 1, 1);
    l->addWidget(tmps, 1, 2);
    l->addWidget(label2, 2, 0);
    l->addWidget(cboDate2, 2, 1);
    l->addWidget(tmpe, 2, 2);
    auto* keys = new QHBoxLayout;
    imgAdd = imageButton(this, "imgAdd", "arrowup", "354");
    imgSave = imageButton(this, "imgSave", "save", "355");
    imgDel = imageButton(this, "imgDel", "del", "353");
    for (auto* b : {imgAdd, imgSave, imgDel})
        keys->addWidget(b);
    keys->addStretch(1);
    l->addLayout(keys, 3, 0, 1, 3);
    const QDate now = today()();
    cboDate1->setDate(now);
    cboDate2->setDate(now);
    connect(imgAdd, &QToolButton::clicked, this, [this] { Add(); });
    connect(imgSave, &QToolButton::clicked, this, [this] { Save(); });
    connect(imgDel, &QToolButton::clicked, this, [this] { Del(); });
    // Runs last, once the list headers, labels and tooltips with numeric captions exist.
    mrv::lang::mdl_ml::TranslateForm(this);
}

void FrmAnual::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    list();
}

void FrmAnual::list()
{
    Lvwperiods->clear();
    if (!prog_)
        return;
    // Rows follow the order of Days; Del and Save use the row number as an index into it.
    for (const C_DayInterval& p : prog_->Days)
        new QTreeWidgetItem(Lvwperiods, {PeriodText(p.Ds), PeriodText(p.De)});
}

// Seconds are zero, since only hours and minutes are taken. Monday 22:00 to Wednesday 02:00 gives
// one period of 28 hours, not a window repeated daily.
void FrmAnual::pending(QDateTime* s, QDateTime* e) const
{
    *s = QDateTime(cboDate1->date(), QTime(tmps->hours(), tmps->minutes()));
    *e = QDateTime(cboDate2->date(), QTime(tmpe->hours(), tmpe->minutes()));
}

// Needs a program: prog_ is read without a check, which the callers make first. The program's name
// is added only when DbCod is 0 or more.
QString FrmAnual::logText(const QString& start, const QString& end) const
{
    QString text = GetText(2104) + QLatin1Char('\t') + GetText(232) + QLatin1Char(':') + start + QLatin1Char(' ') +
                   GetText(233) + QLatin1Char(':') + end;
    if (prog_->DbCod >= 0)
        text += QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') + prog_->nm;
    return text;
}

// The id depends on both the action and whether the program is stored: adding to a stored one logs
// 5057, to a new one 5095.
void FrmAnual::writeLog(bool added, const QString& start, const QString& end) const
{
    const bool stored = prog_->DbCod >= 0;
    mrv::userlog::gbl_funcs::WriteUserLog(added ? (stored ? 5057 : 5095) : (stored ? 5059 : 5060), logText(start, end));
}

bool FrmAnual::Add()
{
    if (!prog_)
        return false;
    QDateTime s, e;
    pending(&s, &e);
    if (!DatedPeriodFits(prog_->Days, s, e))
        return false;
    new QTreeWidgetItem(Lvwperiods, {PeriodText(s), PeriodText(e)});
    C_DayInterval p;
    p.Ds = s;
    p.De = e;
    prog_->Days.append(p);
    writeLog(true, PeriodText(s), PeriodText(e));
    return true;
}

bool FrmAnual::Del()
{
    QTreeWidgetItem* item = Lvwperiods->currentItem();
    if (!prog_ || !item)
        return false;
    const int i = Lvwperiods->indexOfTopLevelItem(item);
    if (i < 0 || i >= prog_->Days.size())
        return false;
    prog_->Days.removeAt(i);
    // The row's texts go into the log, so the row is deleted only after this call.
    writeLog(false, item->text(0), item->text(1));
    delete item;
    return true;
}

bool FrmAnual::Save()
{
    if (!prog_)
        return false;
    QTreeWidgetItem* item = Lvwperiods->currentItem();
    // With no current row there is nothing to replace, so saving acts as adding.
    if (!item)
        return Add();
    // Checked against the other periods first: a refused change keeps the
    // period it was to replace.
    QList<C_DayInterval> others = prog_->Days;
    const int i = Lvwperiods->indexOfTopLevelItem(item);
    if (i >= 0 && i < others.size())
        others.removeAt(i);
    QDateTime s, e;
    pending(&s, &e);
    if (!DatedPeriodFits(others, s, e))
        return false;
    // Replacing is a delete followed by an add: the changed period moves to the end of the list
    // and of Days, and two log entries are written. The add checks against the same periods as
    // above, as the fields have not changed in between.
    Del();
    return Add();
}

} // namespace mrv::scheduler
