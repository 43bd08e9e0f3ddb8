#include "mrvscheduler/frmprocs.h"

#include "mrvscheduler/main_mdl.h"

#include "mrvclient/ListHelpers.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "mrv/platform/NamedEvent.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

namespace mrv::scheduler {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

constexpr const char* kRefreshEvent = "Global\\ProcListRefresh";
constexpr int kDataRole = Qt::UserRole;      // process id
constexpr int kNextRole = Qt::UserRole + 1;  // next scheduled time

QString stateText(std::uint8_t state)
{
    switch (state) {
    case 0: return GetText(265);
    case 1: return GetText(263);
    case 2: return GetText(264);
    case 4: return GetText(262);
    default: return {};
    }
}

// A date-time as the list shows it: the date only when there is no time
// part, the time only when there is no day part.
QString dateTimeText(double day)
{
    const QDateTime t = mrv::brennix::fromDayNumber(day);
    if (!t.isValid())
        return {};
    const QLocale locale;
    if (day < 1)
        return t.time().toString(QStringLiteral("HH:mm:ss"));
    if (t.time() == QTime(0, 0))
        return locale.toString(t.date(), QLocale::ShortFormat);
    return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           t.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

frmprocs::frmprocs(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmprocs"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lvw->setHeaderLabels({QStringLiteral("267"), QStringLiteral("144"), QStringLiteral("184"),
                          QStringLiteral("258"), QStringLiteral("259"), QStringLiteral("268")});
    Lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    // The camera column takes the room the others leave, not the last one.
    Lvw->header()->setStretchLastSection(false);
    l->addWidget(Lvw);

    m_PUM = new QMenu(this);
    m_PUM->setObjectName(QStringLiteral("PROC"));
    struct Entry {
        const char* key;
        const char* text;
        const char* icon;
    };
    for (const Entry& e : {Entry{"ProcPause", "276", "procpause"}, Entry{"ProcStop", "277", "procstop"},
                           Entry{"ProcRestart", "278", "procrestart"}}) {
        QAction* a = m_PUM->addAction(mrv::windows::IconTable::icon(QString::fromLatin1(e.icon), QStringLiteral("scheduler")),
                                      QString::fromLatin1(e.text));
        a->setObjectName(QString::fromLatin1(e.key));
    }
    connect(m_PUM, &QMenu::triggered, this, [this](QAction* a) {
        const QString key = a->objectName().section(QLatin1Char('#'), 0, 0);
        if (key == QLatin1String("ProcPause"))
            PauseProcs();
        else if (key == QLatin1String("ProcStop"))
            StopProcs();
        else if (key == QLatin1String("ProcRestart"))
            RestartProcs();
    });
    connect(Lvw, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_PUM->popup(Lvw->viewport()->mapToGlobal(at)); });

    mrv::lang::mdl_ml::TranslateForm(this);

    connect(&list_, &QFutureWatcher<mrv::almpipe::SendResult>::finished, this, &frmprocs::listArrived);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &frmprocs::Timer1_Timer);
    tmrRefresh.setInterval(5000);
    connect(&tmrRefresh, &QTimer::timeout, this, &frmprocs::tmrRefresh_Timer);
    tmrRefresh.start();

    // The service sets the event after every change of a process's state;
    // without it the list would never learn of one.
    refresh_ = mrv::platform::NamedEvent::create(kRefreshEvent, mrv::platform::NamedEvent::Reset::Manual);
    if (refresh_)
        Timer1.start();
    requestList();
    mrv::client::mdl_lvback::SetListBackground(Lvw, main_mdl::ListBackgroundFile());
}

frmprocs::~frmprocs()
{
    Timer1.stop();
    tmrRefresh.stop();
    // A request on its way ends by itself; its answer is not read.
    list_.disconnect(this);
}

void frmprocs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

void frmprocs::fitColumns()
{
    // The dates are never cut while the row has room: each column but the
    // camera's is as wide as what it shows, and the camera column takes the
    // width the others leave, at least 100.
    for (int c = 0; c < Lvw->columnCount(); ++c)
        if (c != 1)
            Lvw->resizeColumnToContents(c);
    int others = 0;
    for (int c = 0; c < Lvw->columnCount(); ++c)
        if (c != 1)
            others += Lvw->columnWidth(c);
    Lvw->setColumnWidth(1, std::max(100, Lvw->viewport()->width() - others - 1));
}

std::vector<std::int32_t> frmprocs::GetSelectedProcs() const
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Lvw->topLevelItem(i);
        if (item->isSelected())
            ids.push_back(item->data(0, kDataRole).toInt());
    }
    return ids;
}

void frmprocs::PauseProcs() { PostProcCommand(mrv::almpipe::kPauseProcesses, GetSelectedProcs()); }
void frmprocs::StopProcs() { PostProcCommand(mrv::almpipe::kStopProcesses, GetSelectedProcs()); }
void frmprocs::RestartProcs() { PostProcCommand(mrv::almpipe::kRestartProcesses, GetSelectedProcs()); }

void frmprocs::PostProcCommand(std::uint8_t command, const std::vector<std::int32_t>& ids)
{
    // The service takes a command without ids as "every process" (pause) or
    // none; the list sends a command only for a selection.
    if (ids.empty())
        return;
    const QByteArray record = mrv::almpipe::buildRequest(command, ids);
    // What comes back changes nothing here: the service announces the new
    // states through the refresh event. A busy or missing service drops it.
    (void)QtConcurrent::run([record] { return mrv::almpipe::send(record); });
}

void frmprocs::requestList()
{
    if (listInFlight_) {
        listAgain_ = true;
        return;
    }
    listInFlight_ = true;
    const QByteArray record = mrv::almpipe::buildRequest(mrv::almpipe::kListProcesses, {});
    list_.setFuture(QtConcurrent::run([record] { return mrv::almpipe::send(record); }));
}

void frmprocs::listArrived()
{
    listInFlight_ = false;
    ++listsTaken_;
    const mrv::almpipe::SendResult r = list_.result();
    std::vector<mrv::almpipe::ProcessRecord> records;
    if (r.ok && r.replied)
        if (auto parsed = mrv::almpipe::parseProcessList(r.reply))
            records = std::move(*parsed);
    // No service, a busy one or a reply that cannot be read: an empty list.
    ShowProcs(records);
    if (listAgain_) {
        listAgain_ = false;
        requestList();
    }
    emit listChanged();
}

void frmprocs::Timer1_Timer()
{
    if (refresh_ && refresh_->isSet()) {
        refresh_->reset();
        requestList();
    }
}

void frmprocs::ShowProcs(const std::vector<mrv::almpipe::ProcessRecord>& records)
{
    // The list is rebuilt at every refresh: the processes the operator chose
    // stay chosen, so a command taken from the menu a moment later still
    // reaches them.
    const std::vector<std::int32_t> selected = GetSelectedProcs();
    const QTreeWidgetItem* current = Lvw->currentItem();
    const QVariant currentId = current ? current->data(0, kDataRole) : QVariant();
    Lvw->clear();
    if (records.empty())
        return;
    // The programs of the records, one bound value per distinct code.
    std::map<std::int16_t, std::pair<int, QString>> progs; // code -> type, name
    std::vector<std::int16_t> codes;
    for (const auto& rec : records)
        if (std::find(codes.begin(), codes.end(), rec.prog) == codes.end())
            codes.push_back(rec.prog);
    QString marks;
    for (size_t i = 0; i < codes.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    Sql query(QStringLiteral("select cod,tpe,nm from prog where cod in (%1)").arg(marks));
    for (std::int16_t c : codes)
        query << static_cast<int>(c);
    C_Rcd r;
    if (r.OpenRcd(query, main_mdl::Db()) == 0)
        for (; !r.RECEOF(); r.MoveNext())
            progs[static_cast<std::int16_t>(r.Values(0).toInt())] = {r.Values(1).toInt(), r.Values(2).toString()};
    r.CloseRcd();

    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& rec : records) {
        auto* item = new QTreeWidgetItem(Lvw);
        const auto prog = progs.find(rec.prog);
        // A program deleted since the service loaded it is named like a
        // deleted camera; its process still shows.
        if (prog != progs.end()) {
            item->setText(0, prog->second.second);
            item->setIcon(0, mrv::windows::IconTable::icon(QStringLiteral("prog%1").arg(prog->second.first),
                                                           QStringLiteral("scheduler")));
        } else {
            item->setText(0, GetText(706));
        }
        C_Rcd cam;
        if (cam.OpenRcd(Sql(QStringLiteral("select nm from ref where cod=?")) << rec.camera, main_mdl::Db()) == 0 &&
            !cam.RECEOF())
            item->setText(1, cam.Values(0).toString());
        else
            item->setText(1, GetText(706));
        cam.CloseRcd();
        item->setText(2, stateText(rec.state));
        item->setText(3, dateTimeText(rec.startTime));
        if (rec.nextStop != 0) {
            const QDateTime next = mrv::brennix::fromDayNumber(rec.nextStop);
            item->setData(4, kNextRole, next);
            item->setText(4, dateTimeText(rec.nextStop));
            item->setText(5, TimeLeft(now, next));
        }
        item->setData(0, kDataRole, rec.hwnd);
        if (currentId.isValid() && currentId.toInt() == rec.hwnd)
            Lvw->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        if (std::find(selected.begin(), selected.end(), rec.hwnd) != selected.end())
            item->setSelected(true);
    }
    fitColumns();
}

QString frmprocs::TimeLeft(const QDateTime& now, const QDateTime& next)
{
    const qint64 secs = std::max<qint64>(0, now.secsTo(next));
    const qint64 days = secs / 86400;
    const qint64 rest = secs % 86400;
    const QString hms = QStringLiteral("%1:%2:%3")
                            .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                            .arg((rest / 60) % 60, 2, 10, QLatin1Char('0'))
                            .arg(rest % 60, 2, 10, QLatin1Char('0'));
    return days ? QStringLiteral("%1 %2").arg(days).arg(hms) : hms;
}

void frmprocs::tmrRefresh_Timer()
{
    // A service that ended without a word does not leave its processes
    // listed.
    if (Lvw->topLevelItemCount() > 0)
        requestList();
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Lvw->topLevelItem(i);
        const QDateTime next = item->data(4, kNextRole).toDateTime();
        if (next.isValid())
            item->setText(5, TimeLeft(now, next));
    }
}

} // namespace mrv::scheduler
