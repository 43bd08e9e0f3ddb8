/*
 * Lists the scheduler's log lines for a range of days, read from one file per day on this machine
 * or on a remote server. The range lives in first_ and last_, which the two date boxes and
 * setRange change before calling LoadLogDays. That empties the list, opens each day's file in turn
 * and hands every line to addLine, which filters it, splits it and adds a row.
 */
#include "mrvscheduler/frmlog.h"

#include "mrvscheduler/main_mdl.h"

#include "mrvlang/TranslateForm.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "app/C_App.h"
#include "files/C_File.h"
#include "mrv/platform/InstallationFolder.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::scheduler {
namespace {

// A template because C_App and C_File take the same connection settings without a shared type
// being needed here. LoadLogDays calls it on each new object before using it.
template <class Channel>
void remoteFromState(Channel& c)
{
    const auto& st = main_mdl::State();
    c.setRemote(st.RemoteMode);
    c.setRemoteHost(st.RemoteSrvHost);
    c.setRemotePort(st.RemoteSrvPort);
    c.setRemotePassword(st.RemoteSrvPassword);
}

} // namespace

frmlog::frmlog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmlog"));
    auto* l = new QVBoxLayout(this);
    Frame1 = new QGroupBox(QStringLiteral("24075"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(Frame1);
    cmb0 = new QDateEdit(Frame1);
    cmb0->setObjectName(QStringLiteral("cmb0"));
    cmb1 = new QDateEdit(Frame1);
    cmb1->setObjectName(QStringLiteral("cmb1"));
    for (QDateEdit* box : {cmb0, cmb1}) {
        box->setCalendarPopup(true);
        box->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    }
    imgRefresh = new QToolButton(Frame1);
    imgRefresh->setObjectName(QStringLiteral("imgRefresh"));
    imgRefresh->setIcon(mrv::windows::IconTable::icon(QStringLiteral("refresh")));
    g->addWidget(new QLabel(QStringLiteral("236:"), Frame1), 0, 0);
    g->addWidget(cmb0, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("237:"), Frame1), 0, 2);
    g->addWidget(cmb1, 0, 3);
    g->addWidget(imgRefresh, 0, 4);
    g->setColumnStretch(5, 1);
    l->addWidget(Frame1);
    lvw = new QTreeWidget(this);
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setRootIsDecorated(false);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvw->setHeaderLabels({QStringLiteral("24076"), QStringLiteral("818")});
    lvw->setColumnWidth(0, 160);
    lvw->header()->setStretchLastSection(true);
    l->addWidget(lvw, 1);
    mrv::lang::mdl_ml::TranslateForm(this);

    const QDate today = QDate::currentDate();
    // The boxes are set before their signals are connected, so building the form loads the log
    // once, at the end.
    cmb0->setDate(today);
    cmb1->setDate(today);
    first_ = last_ = today;
    // A picked day reloads at once.
    connect(cmb0, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (loading_)
            return;
        first_ = d;
        LoadLogDays();
    });
    connect(cmb1, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (loading_)
            return;
        last_ = d;
        LoadLogDays();
    });
    connect(imgRefresh, &QToolButton::clicked, this, [this] {
        LoadLogDays();
        // Of the ways to reload, this button alone writes a user log entry: the two dates as
        // displayed, each followed by a tab.
        mrv::userlog::gbl_funcs::WriteUserLog(5113, cmb0->text() + QLatin1Char('\t') + cmb1->text() +
                                                        QLatin1Char('\t'));
    });
    LoadLogDays();
}

// loading_ silences both boxes while they are set; otherwise each changed box would load the log
// by itself, the first time with a half-changed range.
void frmlog::setRange(const QDate& first, const QDate& last)
{
    loading_ = true;
    cmb0->setDate(first);
    cmb1->setDate(last);
    loading_ = false;
    first_ = first;
    last_ = last;
    LoadLogDays();
}

// The separator is added here, so installation is expected without one at its end.
QString frmlog::LogFile(const QString& installation, bool slashPaths, const QDate& day)
{
    // The service names its files in lower case; the file system tells case
    // apart.
    return installation + (slashPaths ? QStringLiteral("/log/") : QStringLiteral("\\log\\")) +
           day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

// Expects a time, a tab and a message; fields after a second tab are dropped, as are lines without
// a message.
void frmlog::addLine(const QString& text, bool dateTest)
{
    QString line = text;
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        return;
    if (dateTest) {
        // Lines of the last day's file outside the range (or without a
        // readable date) are left out.
        const QDate d(line.mid(0, 4).toInt(), line.mid(5, 2).toInt(), line.mid(8, 2).toInt());
        // Year, month and day are read from positions 0, 5 and 8, whatever separates them. A line
        // too short for that yields zeros, hence an invalid date.
        if (!d.isValid() || d < first_ || d > last_)
            return;
    }
    const QStringList parts = line.split(QLatin1Char('\t'));
    if (parts.size() < 2 || parts.at(1).isEmpty())
        return;
    auto* item = new QTreeWidgetItem(lvw);
    item->setText(0, parts.at(0));
    // A leading character with code 1 marks an error; it is cut from the shown text and kept as
    // the icon and as the value 2 in the row's data.
    const bool error = parts.at(1).at(0) == QChar(1);
    item->setText(1, error ? parts.at(1).mid(1) : parts.at(1));
    item->setIcon(0, mrv::windows::IconTable::icon(error ? QStringLiteral("logerror") : QStringLiteral("logline"),
                                                   QStringLiteral("scheduler")));
    item->setData(0, Qt::UserRole, error ? 2 : 1);
}

void frmlog::LoadLogDays()
{
    mrv::brennix::C_App app;
    remoteFromState(app);
    lvw->hide();
    lvw->clear();
    // An end before the start is raised to it, so a range from the 10th to the 5th loads the 10th
    // alone.
    if (last_ < first_)
        last_ = first_;
    const auto& st = main_mdl::State();
    // Local paths take forward slashes; a remote machine gets them when RemoteSingleRoot is set,
    // and backslashes otherwise.
    const bool slash = !st.RemoteMode || st.RemoteSingleRoot;
    // This machine's log lies in the installation folder; a server names
    // its own.
    const QString installation =
        st.RemoteMode ? app.Path() : QString::fromStdString(mrv::platform::InstallationFolder::root().string());
    for (QDate day = first_; day <= last_; day = day.addDays(1)) {
        mrv::brennix::C_File file;
        remoteFromState(file);
        // A day whose file cannot be opened is passed over, and the remaining days still load.
        if (file.FileOpen(LogFile(installation, slash, day).toStdString(), mrv::brennix::AMINPUT) == -1)
            continue;
        while (!file.FileEOF()) {
            QString line;
            file.FileInputLine(line);
            // For a single day the first file is also the last, so its lines are tested too; files
            // of earlier days are taken whole.
            addLine(line, day == last_);
        }
        file.FileClose();
    }
    lvw->show();
}

} // namespace mrv::scheduler
