/*
 * Lists supervision records of this computer's day files and lets the user filter, sort, open and
 * save them. RefreshMessages turns the criteria into a run of days, reads one day file at a time,
 * splits its items at "#" and hands those that match to addRow. The constructor starts a refresh,
 * and later ones come from the toolbar. Reading pumps window events, so m_refreshing bars a second
 * run while m_cancel, set on closing, ends the current one. The tag stored in column 0 of a row
 * ties the list to the report window and marks rows that have no report.
 */
#include "ombrisk/frmLog.h"

#include "ombrisk/LogItems.h"
#include "ombrisk/frmAdviseRep.h"
#include "ombrisk/frmSearch.h"
#include "ombrisk/mdl_main.h"

#include "C_Supfile.h"
#include "SupItem.h"

#include "mrvclient/ListHelpers.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"

#include "mrv/platform/Text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace mrv::ombrisk {
namespace {

using mrv::lang::mdl_ml::GetText;

constexpr int kTagRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;
const QString kNoShow = QStringLiteral("NOSHOW");

QIcon rowIcon(int icon)
{
    // The icon number is one-based and is forced into 1..3 first, so 0 gives the info picture and
    // 7 the error picture, and the index stays inside the table.
    static const char* icons[] = {"info", "ombrisk/warning", "ombrisk/error"};
    return mrv::windows::IconTable::icon(QString::fromLatin1(icons[std::clamp(icon, 1, 3) - 1]));
}

// A refresh ends wherever it stands when the window goes.
struct RefreshScope {
    // Holds a reference to the viewer's flag, so the scope must end before the viewer does; in
    // return the flag drops on each way out of the refresh, exceptions included.
    bool& flag;
    explicit RefreshScope(bool& f) : flag(f) { flag = true; }
    ~RefreshScope() { flag = false; }
};

} // namespace

frmLog::SaveDialog& frmLog::saveDialog()
{
    // One dialog function serves the whole process and is handed out by reference, so assigning to
    // the result replaces it for later saves. Cancelling gives an empty path, which SaveMessagesAs
    // takes as nothing to do.
    static SaveDialog dialog = [](QWidget* parent, const QString& title, const QString& filter,
                                  const QString& suffix) {
        QFileDialog d(parent, title, QString(), filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(suffix);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    return dialog;
}

std::function<void(frmLog*, QTreeWidgetItem*)>& frmLog::reportOpener()
{
    // A new report window for every request, modal over the viewer; the
    // viewer waits until it is closed.
    static std::function<void(frmLog*, QTreeWidgetItem*)> opener = [](frmLog* viewer, QTreeWidgetItem* row) {
        // The viewer is the report's parent and may be destroyed while exec() runs, taking the
        // report along. The QPointer is then null and the delete below does nothing instead of
        // freeing it twice.
        QPointer<frmAdviseRep> report = new frmAdviseRep(viewer);
        report->setListItm(row, row->data(0, kTagRole).toString());
        report->Load();
        report->exec();
        delete report.data();
    };
    return opener;
}

frmLog::frmLog(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // The captions are set as text numbers, so TranslateForm has to come after the toolbar, the
    // headers and the title exist. The first refresh comes last because it needs the list, its
    // column tag and the layout.
    setObjectName(QStringLiteral("frmLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("565"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    tlbMain = new QToolBar(this);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    using mrv::windows::IconTable::icon;
    actSearch = tlbMain->addAction(icon(QStringLiteral("find")), QStringLiteral("322"));
    actSearch->setObjectName(QStringLiteral("search"));
    actSearch->setCheckable(true);
    actRefresh = tlbMain->addAction(icon(QStringLiteral("refresh")), QStringLiteral("566"));
    actRefresh->setObjectName(QStringLiteral("refresh"));
    actSaveAs = tlbMain->addAction(icon(QStringLiteral("download")), QStringLiteral("6231"));
    actSaveAs->setObjectName(QStringLiteral("saveas"));
    connect(actSearch, &QAction::triggered, this, [this](bool on) { ToolbarClick(QStringLiteral("search"), on); });
    connect(actRefresh, &QAction::triggered, this, [this] { ToolbarClick(QStringLiteral("refresh")); });
    connect(actSaveAs, &QAction::triggered, this, [this] { ToolbarClick(QStringLiteral("saveas")); });

    lvw = new QTreeWidget(this);
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setRootIsDecorated(false);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvw->setAllColumnsShowFocus(true);
    lvw->setHeaderLabels({"204", "567", "115", "220", "228"});
    lvw->header()->setSectionsClickable(true);
    for (const auto& [column, width] : {std::pair{0, 110}, {1, 150}, {2, 320}, {3, 140}, {4, 260}})
        lvw->setColumnWidth(column, width);
    connect(lvw->header(), &QHeaderView::sectionClicked, this, &frmLog::ColumnClick);
    connect(lvw, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { DoubleClick(row); });

    // Load.
    mrv::lang::mdl_ml::TranslateForm(this);
    // Display form|sort form of the time column (the display is day first).
    mrv::client::modLVSorting::SetColumnTag(lvw, 3, QStringLiteral("yyyy/mm/dd hh:nn:ss|dd/mm/yyyy hh:nn:ss"));
    layoutPanel();
    RefreshMessages();
}

frmLog::~frmLog()
{
    // Destruction can come without a close event, for instance when the owner deletes the viewer.
    // m_closed tells the two ways apart, so the 5069 entry is written once for a window.
    m_cancel = true;
    if (m_frmSearch)
        delete m_frmSearch.data();
    if (!m_closed)
        mdl_main::WriteUserLog(5069, GetText(565));
}

void frmLog::closeEvent(QCloseEvent* event)
{
    // Cancelling comes before the question whether to put the close off, so a refresh in progress
    // stops at its next check. When the close is put off, nothing is logged and the panel stays.
    m_cancel = true;
    if (mrv::windows::WindowLoop::PutOffClose(this, event))
        return;
    if (m_frmSearch)
        m_frmSearch->close();
    if (!m_closed) {
        m_closed = true;
        mdl_main::WriteUserLog(5069, GetText(565));
    }
    event->accept();
}

void frmLog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

void frmLog::layoutPanel()
{
    // The toolbar takes its preferred height and the panel its preferred width; the list gets the
    // rest. In a window 900 wide with a panel of 250, the list starts at 250 and is 650 wide. The
    // lower bound of 0 covers a window smaller than the panel or the toolbar.
    const int top = tlbMain->sizeHint().height();
    tlbMain->setGeometry(0, 0, width(), top);
    int left = 0;
    if (m_frmSearch) {
        const int w = m_frmSearch->sizeHint().width();
        m_frmSearch->setGeometry(0, top, w, std::max(0, height() - top));
        left = w;
    }
    lvw->setGeometry(left, top, std::max(0, width() - left), std::max(0, height() - top));
}

void frmLog::addRow(const QStringList& fields)
{
    const LogItems::Row r = LogItems::MakeRow(fields);
    auto* row = new QTreeWidgetItem({r.kind, r.monitor, r.desc, r.time, r.details});
    row->setIcon(0, rowIcon(r.icon));
    row->setData(0, kIconRole, r.icon);
    // The tag goes on column 0, where DoubleClick and the report opener look for it whichever cell
    // was clicked.
    row->setData(0, kTagRole, r.tag);
    lvw->addTopLevelItem(row);
}

void frmLog::addNoDayRow()
{
    // Stands in for a day whose file could not be opened, stamped with the current time, not with
    // that day. The NOSHOW tag keeps a double click from opening a report on it.
    auto* row = new QTreeWidgetItem({mdl_main::MessageTypeName(2), QString(), GetText(705),
                                     QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                     QString()});
    row->setIcon(0, rowIcon(3));
    row->setData(0, kIconRole, 3);
    row->setData(0, kTagRole, kNoShow);
    lvw->addTopLevelItem(row);
}

void frmLog::RefreshMessages()
{
    // Events are handled during the reading, so a click on refresh can arrive here again; it is
    // dropped, since clearing the list now would mix two runs.
    if (m_refreshing)
        return;
    RefreshScope scope(m_refreshing);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cancel = false;
    lvw->setVisible(false);
    lvw->clear();
    repaint();
    const QDate today = QDate::currentDate();
    // Taken once for the whole run: a panel that closes during the reading does not change which
    // rows this refresh accepts.
    const bool filtered = !m_frmSearch.isNull();
    LogItems::Criteria criteria;
    if (filtered) {
        criteria = LogItems::ReadCriteria(ProcSearch, TypeSearch, InitTimeSearch, EndTimeSearch, today);
    } else {
        // Without a panel both ends are today's midnight, so the range is the current day, and its
        // rows are added without calling Matches.
        criteria.start = mrv::supervision::DateTimeToOleDate(QDateTime(today, QTime(0, 0)));
        criteria.end = criteria.start;
    }
    // Declared outside the try block so that a day file still held when an exception strikes can
    // be unlocked after the catch.
    std::unique_ptr<mrv::supervision::C_Supfile> file;
    // Closing the log (or the console) meanwhile ends the reading first.
    mrv::windows::WindowLoop loop(this);
    try {
        for (const QString& day : LogItems::Days(criteria.start, criteria.end)) {
            if (m_cancel)
                break;
            file = std::make_unique<mrv::supervision::C_Supfile>();
            // A day that fails to open is dropped before going on, so the unlock at the end is not
            // called for it, and the remaining days are still read.
            if (file->InitFileToLog(day) != 0) {
                file.reset();
                addNoDayRow();
                continue;
            }
            // The day is read whole, then its lock goes at once: the monitors
            // wait for it to write their findings, and a long day must not
            // hold them while the rows are added.
            QStringList items;
            // LogReturnItmSz is used as the last index, not as a count, hence the inclusive bound:
            // a value of 4 means items 0 to 4.
            if (!file->FileEOF() && file->ReadFileToLog() == 0)
                for (qint32 i = 0; i <= file->LogReturnItmSz(); ++i)
                    items << file->ReturnLogItm(i);
            file->UnLockFile();
            file.reset();
            for (qsizetype i = 0; i < items.size() && !m_cancel; ++i) {
                const QStringList fields = items.at(i).split(QLatin1Char('#'));
                if (!filtered || LogItems::Matches(fields, criteria))
                    addRow(fields);
                // Pumping after each item keeps the window responsive through a long day and lets
                // a cancel take effect; a false result is treated as a cancel too.
                if (!loop.pump())
                    m_cancel = true;
            }
            if (!loop.pump())
                m_cancel = true;
        }
        if (!m_cancel && lvw->topLevelItemCount() > 0)
            lvw->setCurrentItem(lvw->topLevelItem(0));
    } catch (const std::exception& e) {
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), QString::fromUtf8(e.what()),
                                        QMessageBox::Ok);
        // A failure leaves an empty list rather than a partial one that could pass for the full
        // result.
        lvw->clear();
    }
    if (file)
        file->UnLockFile();
    // Override cursors stack, so this must match the one set at the start or the wait cursor would
    // stay on.
    QApplication::restoreOverrideCursor();
    lvw->setVisible(true);
    // During the constructor's refresh the window is not on screen yet, so the focus is left
    // alone.
    if (lvw->isVisible())
        lvw->setFocus();
}

void frmLog::ToolbarClick(const QString& key, bool pressed)
{
    if (key == QLatin1String("search")) {
        // Brings the button in line when the call did not come from a click. setChecked does not
        // emit triggered, so this does not call ToolbarClick again.
        if (actSearch->isChecked() != pressed)
            actSearch->setChecked(pressed);
        if (pressed && !m_frmSearch) {
            auto* panel = new frmSearch(this);
            m_frmSearch = panel;
            connect(panel, &frmSearch::Unload, this, &frmLog::SearchUnloaded);
            panel->setParentForm(this);
            panel->LoadInfo();
            panel->show();
        } else if (!pressed && m_frmSearch) {
            delete m_frmSearch.data();
        }
        layoutPanel();
    } else if (key == QLatin1String("refresh")) {
        RefreshMessages();
        mdl_main::WriteUserLog(5072, GetText(565) + QStringLiteral(": ") + GetText(566));
    } else if (key == QLatin1String("saveas")) {
        SaveMessagesAs();
    }
}

void frmLog::SearchUnloaded()
{
    // Clears the criteria but leaves the rows shown; the next refresh lists today again. The
    // pointer is reset by hand because the panel may still exist while it signals, and layoutPanel
    // would go on reserving its width.
    ServersSearch.clear();
    ProcSearch.clear();
    TypeSearch.clear();
    InitTimeSearch = 0;
    EndTimeSearch = 0;
    m_frmSearch = nullptr;
    if (actSearch->isChecked())
        actSearch->setChecked(false);
    layoutPanel();
}

void frmLog::ColumnClick(int column)
{
    // The first click on a column sorts ascending, the second descending, the third ascending
    // again. Clicking column 3 twice and then column 1 gives ascending, descending, ascending.
    Qt::SortOrder order = Qt::AscendingOrder;
    if (column == m_sortColumn && m_nextDescending) {
        order = Qt::DescendingOrder;
        m_nextDescending = false;
    } else {
        m_nextDescending = true;
    }
    m_sortColumn = column;
    try {
        // The call with 0 puts the column into its sortable form and the call with 1 puts the
        // display form back. Sorted as displayed, 01/12 would come before 02/01, since the day
        // stands first.
        mrv::client::modLVSorting::PrepareColumnSort(lvw, column, 0);
        lvw->sortItems(column, order);
        mrv::client::modLVSorting::PrepareColumnSort(lvw, column, 1);
    } catch (const std::exception&) {
        // A cell that is no date (a day that could not be read) leaves the
        // column as it stands.
    }
    if (lvw->topLevelItemCount() > 0)
        lvw->setCurrentItem(lvw->topLevelItem(0));
}

void frmLog::DoubleClick(QTreeWidgetItem* row)
{
    if (!row || row->data(0, kTagRole).toString() == kNoShow)
        return;
    if (reportOpener())
        reportOpener()(this, row);
}

void frmLog::SaveMessagesAs()
{
    const QString path = saveDialog()(this, windowTitle(), QStringLiteral("LOG Files (*.log)"), QStringLiteral("slg"));
    if (path.isEmpty())
        return;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Writes the rows in their present order, so a filter or a sort shows in the file.
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvw->topLevelItem(i);
        QStringList columns;
        for (int c = 0; c < 5; ++c)
            columns << row->text(c);
        // The file is Windows-1252, one byte a character, so the comparison below counts converted
        // bytes, not characters. A short write ends the save at that row, without the 5118 entry.
        const std::string bytes = mrv::platform::utf8ToCp1252(LogItems::SaveLine(columns).toStdString());
        if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            return;
    }
    out.close();
    mdl_main::WriteUserLog(5118, path);
}

} // namespace mrv::ombrisk
