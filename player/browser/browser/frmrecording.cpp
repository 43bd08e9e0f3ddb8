// The recordings list in one file: filling and sorting the list, and the
// commands on its selected rows (open, lock, expiry, delete, download, the
// time line and the properties) all work on the list's rows and the rights
// of the user on them. What stands on its own is apart: the query
// (RecordingQuery), the rights (RecordingRights), the time line's model
// (TimeLineModel) and each dialog a command opens.
#include "browser/frmrecording.h"

#include "browser/RecordingRights.h"
#include "browser/frmChangeExpiration.h"
#include "browser/frmRecInfo.h"
#include "browser/frmSearch.h"
#include "browser/TimeLineModel.h"
#include "browser/frmTimeLine.h"
#include "browser/frmrecprops.h"

#include "downloads/CRecDownload.h"
#include "downloads/frmDownloadProps.h"
#include "mrvrecovery/CRecImport.h"
#include "playback/PlaybackWindows.h"
#include "playback/frmVideoPlayer.h"

#include "mrvclient/ListHelpers.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/frmProgresBar2.h"
#include "mrvplayer/frmprogress.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/WindowLoop.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/PrmSettings.h"
#include "recording/CRecording.h"
#include "recording/RecordingRoots.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QStorageInfo>
#include <QTreeWidget>

#include <cmath>

namespace mrv::player {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

// Sorts by the column's sort value when it has one, else by its text.
class RecItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Lets dates and frame counts sort as numbers while the cells show formatted text. Columns
    // filled with text alone, such as the duration, compare as strings. When just one of two cells
    // has a sort value, the one without it is the smaller.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, frmrecording::kSortRole);
        const QVariant b = other.data(column, frmrecording::kSortRole);
        if (a.isValid() && b.isValid())
            return a.toDouble() < b.toDouble();
        if (a.isValid() != b.isValid())
            return !a.isValid(); // empty cells first
        return text(column) < other.text(column);
    }
};

// A stored date as local day number: negative values are UTC.
std::optional<double> localDate(const QVariant& value)
{
    // No date gives nullopt, which callers must test before use. A stored -45000.5 is the UTC day
    // 45000.5 and is converted to local time; a stored 45000.5 is already local and comes back
    // unchanged.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    const double v = value.toDouble();
    return v < 0 ? mrv::brennix::modTimeZones::UTCToLocal(-v) : v;
}

// The number holds hours, minutes and seconds in steps of 256: 66051 is 1*65536 + 2*256 + 3 and
// gives "01:02:03". Two digits are a minimum, so longer hours are written in full.
QString durationText(std::int64_t packed)
{
    return QStringLiteral("%1:%2:%3")
        .arg(packed / 65536, 2, 10, QLatin1Char('0'))
        .arg((packed / 256) % 256, 2, 10, QLatin1Char('0'))
        .arg(packed % 256, 2, 10, QLatin1Char('0'));
}


} // namespace

frmrecording::frmrecording(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmrecording"));
    lvw = new QTreeWidget(this);
    // Both names point to the same list widget.
    lvRecs = lvw;
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setRootIsDecorated(false);
    lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvw->setUniformRowHeights(true);
    lvw->setIconSize(QSize(16, 16));
    QStringList headers;
    // The order must match the Col... numbers, which index headers and cells alike. The 0 marks
    // the one column whose header is the fixed text "WM" instead of a numbered text.
    for (int text : {20006, 20001, 20007, 20008, 28101, 20009, 0, 28102, 28103, 28104})
        headers << (text ? GetTextOrEnglish(text) : QStringLiteral("WM"));
    lvw->setHeaderLabels(headers);
    lvw->headerItem()->setTextAlignment(ColDuration, Qt::AlignRight);
    lvw->headerItem()->setTextAlignment(ColFrames, Qt::AlignRight);
    lvw->headerItem()->setTextAlignment(ColWm, Qt::AlignHCenter);
    lvw->header()->setSectionsClickable(true);
    lvw->header()->setSortIndicatorShown(true);
    // Header clicks go through sortBy, because Qt's own sorting stays off and the direction is
    // kept in this class.
    connect(lvw->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortBy(column, true); });
    connect(lvw, &QTreeWidget::itemDoubleClicked, this, [this] { OpenCurrent(); });
    m_PUM = new mrv::client::PopupMenu(this);
    m_PUM->setOwner(this);
    m_PUM->Clear();
    // The last argument is the key RunMenuCommand compares, so a key renamed here must be renamed
    // there too.
    m_PUM->AddItem(GetTextOrEnglish(28129), QString(), 0, 0, 0, false, true, QStringLiteral("RecLock"));
    m_PUM->AddItem(GetTextOrEnglish(28130), QString(), 0, 0, 1, false, true, QStringLiteral("RecUnlock"));
    m_PUM->AddItem(GetTextOrEnglish(28131), QString(), 0, 0, 2, false, true, QStringLiteral("RecChangeExpiration"));
    // Per-recording privileges exist from version 70, and only root with
    // logins in use edits them.
    if (rights::IsRoot() && mrv::login::g_UsersOn && mrv::brennix::CGlobal::version() >= 70)
        m_PUM->AddItem(GetTextOrEnglish(366), QString(), 0, 0, 10, false, true, QStringLiteral("RecPropGen"));
    // The menu is stored under a name and loaded again by that name before it is shown; if the
    // load fails, nothing pops up.
    m_PUM->StoreMenu(QStringLiteral("RECORDING"));
    connect(m_PUM, &mrv::client::PopupMenu::Click, this, &frmrecording::RunMenuCommand);
    lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvw, &QWidget::customContextMenuRequested, this, [this] {
        if (m_PUM->LoadMenu(QStringLiteral("RECORDING")))
            m_PUM->Show(mrv::client::PopupMenu::kAtPointer, mrv::client::PopupMenu::kAtPointer);
    });
    mrv::client::mdl_lvback::SetListBackground(
        lvw, QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string()) +
                 QLatin1Char('/') + session::State().ListBackPicture);
}

frmrecording::~frmrecording()
{
    // The time line is created without a parent, so Qt does not delete it along with the list. Its
    // end clears the pointer, which keeps this from deleting it twice.
    if (m_TimeLine)
        delete m_TimeLine.data();
}

void frmrecording::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lvw->setGeometry(rect());
    fitColumns();
}

void frmrecording::fitColumns()
{
    // Every column as wide as its header and texts; the camera column
    // also takes what the others leave.
    int others = 0;
    for (int c = 0; c < lvw->columnCount(); ++c) {
        lvw->resizeColumnToContents(c);
        if (c != ColCam)
            others += lvw->columnWidth(c);
    }
    // With a viewport of 1000 and 700 used by the other columns, the camera column gets 299. If
    // its own contents need 350 it keeps 350, and the columns together are then wider than the
    // viewport.
    lvw->setColumnWidth(ColCam, std::max(lvw->columnWidth(ColCam), lvw->viewport()->width() - others - 1));
}

// While the search pane is open and a search has been made, that search is repeated and the select
// argument is ignored. Otherwise the stored search is dropped, and an empty select falls back to
// the session's filter. The pane is looked for among the direct children of the list's parent.
void frmrecording::RefreshRecordings(const QString& select)
{
    // The last search again while its pane is open.
    const bool paneOpen = parentWidget() && parentWidget()->findChild<frmSearch*>(QString(), Qt::FindDirectChildrenOnly);
    if (lastSearch_ && paneOpen) {
        fill(RecordingQuery(*lastSearch_));
        return;
    }
    lastSearch_.reset();
    RecordingFilter filter;
    filter.select = select.isEmpty() ? session::State().SelectFilter : select;
    fill(RecordingQuery(filter));
}

void frmrecording::RefreshRecordings(const RecordingFilter& search)
{
    // Kept so that a later plain refresh, such as the one after an expiry change or an import,
    // repeats this search instead of dropping it.
    lastSearch_ = search;
    fill(RecordingQuery(search));
}

// Rebuilds the list from nothing, so item pointers taken before are dead afterwards. The masks in
// recCol_ outlive the refill: a recording's mask is worked out at its first appearance and reused
// by later fills, RecPriv and RecMask.
void frmrecording::fill(const RecordingQuery& query)
{
    // With sorting on, Qt could move rows while their cells are being set; the list is sorted once
    // at the end.
    lvw->setSortingEnabled(false);
    lvw->clear();
    const bool root = rights::IsRoot();
    const bool withPriv = RecordingQuery::carriesPriv();
    // Where a row opens: at its event, else at the moment or interval
    // start searched for.
    const std::optional<double> openAt = query.filter().around ? query.filter().around : query.filter().from;
    eventSearch_ = query.eventSearch();
    const int eventColumn = query.eventTextColumn();
    rights::CameraListing cameraListed;
    C_Rcd rcd;
    if (rcd.OpenRcd(query.sql(), session::Db(), 3) == 0) {
        int n = 0;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const std::int32_t id = rcd.Values(RecordingQuery::Id).toInt();
            if (!root) {
                auto cached = recCol_.constFind(id);
                if (cached == recCol_.constEnd()) {
                    // Stays empty when the query carries no privilege column or the row has a null
                    // there, so that listMask can tell "none given" from a privilege of 0.
                    std::optional<std::int32_t> rowPriv;
                    if (withPriv && !rcd.Values(RecordingQuery::Priv).isNull())
                        rowPriv = rcd.Values(RecordingQuery::Priv).toInt();
                    cached = recCol_.insert(id, rights::listMask(rowPriv));
                }
                // Both bits are needed: a mask with just one of them leaves the recording out, as
                // does a camera that is not listed. Rows left out do not count in n, so the stored
                // row numbers have no gaps.
                if (!(*cached & (1 << rights::kListedA)) || !(*cached & (1 << rights::kListedB)))
                    continue;
                // The search pane and the time line leave out a camera the
                // user may not see: so do its recordings here.
                if (!cameraListed(rcd.Values(RecordingQuery::CamId).toInt()))
                    continue;
            }
            ++n;
            auto* item = new RecItem(lvw);
            item->setData(0, kIdRole, id);
            item->setData(0, kRowRole, n);
            const QVariant typeValue = rcd.Values(RecordingQuery::RecType);
            // A null type becomes -1, which gets no icon here and which DeleteRecordings refuses
            // for users other than root.
            const int type = typeValue.isNull() ? -1 : typeValue.toInt();
            QString typeName = session::RecTypeName(static_cast<std::int16_t>(type));
            const QString camera = rcd.Values(RecordingQuery::CamName).toString();
            const QString name = rcd.Values(RecordingQuery::Nmx).toString();
            // For type 3 the recording's own name takes the place of the camera's. For other types
            // it follows the type in brackets, as "Type [name]", and the camera column keeps the
            // camera. An empty name changes nothing.
            if (name.isEmpty()) {
                item->setText(ColCam, camera);
            } else if (type == 3) {
                item->setText(ColCam, name);
            } else {
                typeName += QStringLiteral(" [") + name + QLatin1Char(']');
                item->setText(ColCam, camera);
            }
            item->setText(ColType, typeName);
            if (type >= 0 && type <= 3)
                item->setIcon(ColType, TimeLineModel::typeIcon(type));
            item->setData(0, kTypeRole, type);
            // The cell shows the formatted date, but the sort value is the local day number. Rows
            // stored in UTC and rows stored in local time therefore sort together correctly.
            if (const auto start = localDate(rcd.Values(RecordingQuery::InitTime))) {
                item->setText(ColInit, StoredDateText(rcd.Values(RecordingQuery::InitTime)));
                item->setData(ColInit, kSortRole, *start);
            }
            if (const auto end = localDate(rcd.Values(RecordingQuery::EndTime))) {
                item->setText(ColEnd, StoredDateText(rcd.Values(RecordingQuery::EndTime)));
                item->setData(ColEnd, kSortRole, *end);
            }
            item->setText(ColDuration, StoredDurationText(rcd.Values(RecordingQuery::Duration)));
            item->setTextAlignment(ColDuration, Qt::AlignRight | Qt::AlignVCenter);
            if (const QVariant f = rcd.Values(RecordingQuery::Frames); !f.isNull()) {
                item->setText(ColFrames, QString::number(f.toLongLong()));
                item->setData(ColFrames, kSortRole, f.toDouble());
            }
            item->setTextAlignment(ColFrames, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(ColWm, GetTextOrEnglish(rcd.Values(RecordingQuery::Wm).toInt() != 0 ? 226 : 227));
            item->setTextAlignment(ColWm, Qt::AlignHCenter | Qt::AlignVCenter);
            const QVariant cad = rcd.Values(RecordingQuery::CadTime);
            // Null and 0 both mean no expiry and leave the two expiry columns empty. Past this
            // test the value is not null, so localDate can be read without a check.
            if (!cad.isNull() && cad.toDouble() != 0) {
                const double expiry = *localDate(cad);
                item->setText(ColCadDate, frmrecording::DateText(expiry));
                item->setData(ColCadDate, kSortRole, expiry);
                const QString location = rcd.Values(RecordingQuery::ArchName).toString();
                // From version 40 on, a recording with an archive name shows that name in this
                // column; otherwise it shows text 28105.
                const bool moved = mrv::brennix::CGlobal::version() >= 40 && !location.isEmpty();
                item->setText(ColExpired, moved ? location : GetTextOrEnglish(28105));
            }
            // Only a lock of 1 locks: a recording never locked has none, and
            // the information window and the expiry read it so too.
            item->setText(ColLock, GetTextOrEnglish(rcd.Values(RecordingQuery::Lock).toInt() == 1 ? 226 : 227));
            // Kept for OpenCurrent, which asks users other than root for a password when this text
            // is not empty and logins are in use.
            item->setData(0, kTagRole, rcd.Values(RecordingQuery::Rs).toString());
            // The query puts the event's time in the column right after its text. The text becomes
            // the tooltip of the whole row, and the time becomes the moment at which OpenCurrent
            // opens the recording.
            if (eventSearch_) {
                const QString event = rcd.Values(eventColumn).toString();
                item->setData(0, kEventRole, event);
                for (int c = 0; c < lvw->columnCount(); ++c)
                    item->setToolTip(c, event);
                if (const auto at = localDate(rcd.Values(eventColumn + 1)))
                    item->setData(0, kDateRole, *at);
            } else if (openAt) {
                item->setData(0, kDateRole, *openAt);
            }
        }
    }
    rcd.CloseRcd();
    // Each fill goes back to sorting by start time, whichever column was sorted before.
    sortBy(ColInit, false);
    fitColumns();
    // The first row is made selected and current, because some commands work on the selection and
    // others on the current row.
    if (lvw->topLevelItemCount() > 0) {
        lvw->topLevelItem(0)->setSelected(true);
        lvw->setCurrentItem(lvw->topLevelItem(0));
    }
}

// The first click on a column sorts it ascending, a second click descending, a third ascending
// again. A refill passes false and keeps the direction the header shows, except that it sorts
// ascending when the last sorted column was column 0.
void frmrecording::sortBy(int column, bool byClick)
{
    Qt::SortOrder order = lvw->header()->sortIndicatorOrder();
    if (byClick) {
        order = (column == sortColumn_ && ascending_) ? Qt::DescendingOrder : Qt::AscendingOrder;
        ascending_ = order == Qt::AscendingOrder;
    } else if (sortColumn_ == 0) {
        order = Qt::AscendingOrder;
    }
    sortColumn_ = column;
    lvw->sortItems(column, order);
    lvw->header()->setSortIndicator(column, order);
}

QString frmrecording::DateText(double day)
{
    // The list and the user log write a time the same way.
    return mrv::userlog::TimeText(mrv::brennix::fromDayNumber(day));
}

QString frmrecording::StoredDateText(const QVariant& stored)
{
    const auto day = localDate(stored);
    return day ? DateText(*day) : QString();
}

QString frmrecording::StoredDurationText(const QVariant& packed)
{
    return packed.isNull() || !packed.isValid() ? QString() : durationText(static_cast<std::int64_t>(packed.toDouble()));
}

std::int32_t frmrecording::itemId(const QTreeWidgetItem* item) { return item->data(0, kIdRole).toInt(); }

// In the order the rows are shown at the moment, without the recordings that fill left out.
QList<std::int32_t> frmrecording::ids() const
{
    QList<std::int32_t> out;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i)
        out << itemId(lvw->topLevelItem(i));
    return out;
}

// Answers just from what is known: -1, which has all bits set, for root when the recording is
// listed, otherwise the cached mask. An empty result means the recording is unknown here, and
// OpenCurrent treats that as a refusal.
std::optional<std::int32_t> frmrecording::RecPriv(std::int32_t id) const
{
    if (rights::IsRoot())
        return ids().contains(id) ? std::optional<std::int32_t>(-1) : std::nullopt;
    if (const auto cached = recCol_.constFind(id); cached != recCol_.constEnd())
        return *cached;
    return std::nullopt;
}

// Unlike RecPriv this gives a mask in every case: a recording not in the cache is looked up by its
// object rights, and that answer is not cached. Root's -1 passes any test of a single bit.
std::int32_t frmrecording::RecMask(std::int32_t id)
{
    if (rights::IsRoot())
        return -1;
    if (const auto cached = recCol_.constFind(id); cached != recCol_.constEnd())
        return *cached;
    return rights::objectMask(id, mrv::brennix::modObjTypes::otRecording);
}

// Runs one update over the selected recordings the user may lock and sorts the ids into done and
// refused, each id once. The assignments go into the statement as text, so they must be fixed SQL
// with a "?" for each value. Without a current row nothing happens, even if rows are selected.
frmrecording::LockResult frmrecording::applyToSelected(const QString& assignments, const QList<QVariant>& values,
                                                      int refusedText)
{
    LockResult result;
    if (!lvw->currentItem())
        return result;
    for (QTreeWidgetItem* item : lvw->selectedItems()) {
        const std::int32_t id = itemId(item);
        if (rights::Allows(RecMask(id), rights::kLock)) {
            if (!result.done.contains(id))
                result.done << id;
        } else if (!result.refused.contains(id)) {
            result.refused << id;
        }
    }
    if (!result.done.isEmpty()) {
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStringList marks;
        for (qsizetype i = 0; i < result.done.size(); ++i)
            marks << QStringLiteral("?");
        // For a lock on two recordings the statement reads: update recs set "lock"=? where id in
        // (?,?). The values are bound first and the ids after them, in the order of the marks.
        Sql sql(QStringLiteral("update recs set %1 where id in (%2)").arg(assignments, marks.join(QLatin1Char(','))));
        for (const QVariant& v : values)
            sql << v;
        for (auto id : result.done)
            sql << id;
        result.failed = session::Db().Execute(sql) != 0;
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        if (result.failed) {
            // The update is one statement, so a failure counts against all of its recordings: done
            // is emptied into refused. The user then sees the error alone, without the list of
            // refused ids.
            result.refused += result.done;
            result.done.clear();
            mrv::login::MsgError(this, window()->windowTitle(), GetTextOrEnglish(28108));
        }
    }
    if (!result.failed && !result.refused.isEmpty()) {
        QStringList list;
        for (auto id : result.refused)
            list << QString::number(id);
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, window()->windowTitle(),
                                        GetTextOrEnglish(refusedText) + QStringLiteral("\n") +
                                            list.join(QStringLiteral(", ")),
                                        QMessageBox::Ok);
    }
    return result;
}

frmrecording::LockResult frmrecording::SetRecordingsLock(bool lock)
{
    // The column name is quoted in the SQL. Since the change is a single cell, the rows are
    // corrected in place and the list keeps its selection and scroll position.
    const LockResult result = applyToSelected(QStringLiteral("\"lock\"=?"), {lock ? 1 : 0}, 28106);
    for (QTreeWidgetItem* item : lvw->selectedItems())
        if (result.done.contains(itemId(item)))
            item->setText(ColLock, GetTextOrEnglish(lock ? 226 : 227));
    return result;
}

// Either argument may be missing, and a missing one leaves its column untouched. With both missing
// no statement runs and the result is empty. The right to lock also governs the expiry, since
// applyToSelected tests that one.
frmrecording::LockResult frmrecording::SetRecordingsExpiry(std::optional<double> expiry, std::optional<int> whenExpired)
{
    QStringList assignments;
    QList<QVariant> values;
    if (expiry) {
        // A recording stored in UTC keeps its expiry in UTC too.
        assignments << QStringLiteral("cadtime=case when inittime<0 then ? else ? end");
        // The first value is the negated UTC time, for rows whose start is negative; the second is
        // the local time, for the others. The order has to follow the two marks in the case
        // expression.
        values << -mrv::brennix::modTimeZones::LocalToUTC(*expiry) << *expiry;
    }
    if (whenExpired) {
        assignments << QStringLiteral("whenexpired=?");
        values << *whenExpired;
    }
    if (assignments.isEmpty())
        return {};
    return applyToSelected(assignments.join(QLatin1Char(',')), values, 28128);
}

void frmrecording::RunMenuCommand(int itemNumber)
{
    if (itemNumber == 0)
        return;
    // The part of the key from a "#" on is cut off, so "RecLock#2" still runs RecLock. Keys not
    // listed below do nothing.
    const QString key = m_PUM->ItemKey(itemNumber).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("RecLock"))
        SetRecordingsLock(true);
    else if (key == QLatin1String("RecUnlock"))
        SetRecordingsLock(false);
    else if (key == QLatin1String("RecChangeExpiration"))
        RecChangeExpiration();
    else if (key == QLatin1String("RecPropGen"))
        ShowRecProps();
}

void frmrecording::RecChangeExpiration()
{
    if (lvw->selectedItems().isEmpty())
        return;
    frmChangeExpiration dialog(this);
    dialog.exec();
    if (dialog.Cancelled)
        return;
    SetRecordingsExpiry(dialog.ExpDate, dialog.WhenExpired());
    // The expiry columns are not corrected in place as the lock is, so the list is read again; the
    // first row is selected afterwards.
    RefreshRecordings();
}

// Opens the current row in the player window the settings ask for. Rights and password come first,
// then the moment to open at, then the kind of window; a step that fails ends the call before a
// window is created.
void frmrecording::OpenCurrent(double openDate)
{
    QTreeWidgetItem* item = lvw->currentItem();
    if (!item)
        return;
    const std::int32_t id = itemId(item);
    if (!rights::IsRoot()) {
        const auto priv = RecPriv(id);
        if (!priv || !(*priv & (1 << rights::kOpen))) {
            mrv::login::messageBoxes().show(this, QMessageBox::Information, GetTextOrEnglish(110),
                                            GetTextOrEnglish(28107), QMessageBox::Ok);
            return;
        }
        const QString password = item->data(0, kTagRole).toString();
        if (mrv::login::g_UsersOn && !password.isEmpty()) {
            mrv::login::frmPassword prompt(this);
            prompt.setMsg(item->text(ColCam));
            prompt.exec();
            if (!rights::SamePassword(prompt.Password(), password)) {
                // Repeated wrong passwords are worth the log's attention.
                if (++passwordFailures_ > 1)
                    mrv::userlog::gbl_funcs::WriteUserLog(
                        5033, QStringList{item->text(ColCam), item->text(ColType), item->text(ColInit),
                                          item->text(ColEnd)}
                                  .join(QLatin1Char('\t')));
                return;
            }
        }
    }
    // A date passed in comes before the pending one left by the time line, and the pending one is
    // used up here. A row with a moment of its own, from an event or an interval search, overrides
    // both.
    if (openDate == 0)
        openDate = PendingOpenDate;
    PendingOpenDate = 0;
    double goTo = item->data(0, kDateRole).isValid() ? item->data(0, kDateRole).toDouble() : openDate;
    bool ok = false;
    // 0, the default, opens the plain video player, 1 the mosaic and 2 the smart search. Any other
    // value, or text that is no number, opens nothing; the test comes before the wait cursor is
    // set, so there is none to restore.
    const int mode =
        mrv::brennix::GetPrmDef(session::Db(), QStringLiteral("recopenmode"), QStringLiteral("0")).toInt(&ok);
    if (!ok || mode < 0 || mode > 2)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::int64_t fileTime = goTo != 0 ? mrv::brennix::modTimeFuncs::DateToFileTime(goTo, 0) : 0;
    if (mode == 0) {
        auto* window = new frmVideoPlayer;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The window deletes itself when it is closed, which may happen while it is still loading.
        // After a failed load it is therefore deleted only if it still exists.
        QPointer<frmVideoPlayer> alive(window);
        if (!window->LoadRecording(id)) {
            if (alive)
                delete window;
        } else {
            // The jump is made before the window is shown. A file time of 0 means no moment was
            // asked for, and the recording opens where the player puts it.
            if (fileTime)
                window->GoToDate(fileTime);
            window->show();
        }
    } else {
        PlaybackWindow* window =
            NewPlaybackWindow(mode == 1 ? frmPlayerWindow::Kind::Mosaic : frmPlayerWindow::Kind::SmartSearch);
        // The playback interface is not the widget itself, so lifetime and showing go through the
        // widget it hands out.
        QPointer<QWidget> alive(window->playbackWidget());
        if (!window->LoadRecording(id)) {
            if (alive)
                delete alive.data();
        } else {
            if (fileTime)
                window->GoToDate(fileTime);
            alive->show();
        }
    }
    QApplication::restoreOverrideCursor();
}

// Deletes the selected recordings one at a time, each with its own transaction or batch, so one
// that fails does not undo those before it. Each recording ends up in deleted or in refused with a
// reason, unless the user says no or closes the window first.
frmrecording::DeleteResult frmrecording::DeleteRecordings()
{
    DeleteResult result;
    if (lvw->selectedItems().isEmpty())
        return result;
    const QString title = window()->windowTitle();
    auto& boxes = mrv::login::messageBoxes();
    if (!rights::HasPriv(rights::kDelete)) {
        for (QTreeWidgetItem* item : lvw->selectedItems()) {
            result.refused << itemId(item);
            result.reasons.insert(itemId(item), GetTextOrEnglish(28109));
        }
        boxes.show(this, QMessageBox::Warning, title, GetTextOrEnglish(28109), QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(1036, QString());
        return result;
    }
    if (boxes.show(this, QMessageBox::Question, GetTextOrEnglish(203), GetTextOrEnglish(28110),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return result;
    // Every recording kept says why, in one message once the run is done.
    QStringList kept;
    // Records a refusal in the result for the caller and as a line for the closing message, with
    // the camera and start time so the user can recognise the recording.
    const auto keep = [&](QTreeWidgetItem* item, std::int32_t id, int reason) {
        result.refused << id;
        result.reasons.insert(id, GetTextOrEnglish(reason));
        kept << item->text(ColCam) + QLatin1Char(' ') + item->text(ColInit) + QStringLiteral(": ") +
                    GetTextOrEnglish(reason);
    };
    const auto tellKept = [&] {
        if (!kept.isEmpty())
            boxes.show(this, QMessageBox::Warning, title, GetTextOrEnglish(29950).arg(kept.join(QLatin1Char('\n'))),
                       QMessageBox::Ok);
    };
    const QString unlocked = GetTextOrEnglish(227);
    QList<QTreeWidgetItem*> chosen;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvw->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // Compares the cell with the text that fill and SetRecordingsLock write for an unlocked
        // recording. This sorts out rows known to be locked before any work; the lock stored in
        // the database is tested again below.
        if (item->text(ColLock) == unlocked)
            chosen << item;
        else
            keep(item, itemId(item), 29952);
    }
    if (chosen.isEmpty()) {
        tellKept();
        return result;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmprogress progress(this);
    progress.setMsg(GetTextOrEnglish(28111) + QStringLiteral("..."));
    progress.SetVal(0);
    progress.show();
    // The progress window shows before the first delete; a close meanwhile
    // deletes nothing.
    mrv::windows::WindowLoop loop(this);
    // Returning here leaves all recordings as they are, so just the cursor has to be put back.
    if (!loop.pump()) {
        QApplication::restoreOverrideCursor();
        return result;
    }

    const StartState& st = session::State();
    // One object, set up once with the session's connection data and the configured folders,
    // serves the whole run.
    mrv::brennix::CRecording recording;
    recording.setRemote(st.RemoteMode);
    recording.setRemoteHost(st.RemoteHost.toStdString());
    recording.setRemotePort(st.RemotePort);
    recording.setRemotePassword(st.RemotePassword.toStdString());
    recording.setRecordingRoots(mrv::brennix::RecordingRoots::Configured());
    auto& db = session::Db();
    const bool remote = st.RemoteMode;
    int handled = 0;
    QList<QTreeWidgetItem*> gone;
    for (QTreeWidgetItem* item : chosen) {
        const std::int32_t id = itemId(item);
        const int type = item->data(0, kTypeRole).toInt();
        if (!rights::IsRoot()) {
            // The recording's own right and the right for its type.
            const std::int32_t mask = RecMask(id);
            // Both rights are needed. For type 2 the second bit is kDeleteTypeBase + 2, and a type
            // outside 0 to 3 has no such bit, so it is refused before the shift.
            if (!(mask & (1 << rights::kDelete)) || type < 0 || type > 3 ||
                !(mask & (1 << (rights::kDeleteTypeBase + type)))) {
                keep(item, id, 29951);
                continue;
            }
        }
        // The list may be stale: the row is read again, and locally the
        // lock is checked inside the transaction that removes the rows, so
        // a recording locked meanwhile keeps its files and rows.
        bool ok = false;
        // A remote session gathers its statements in a batch that is sent at the end. Locally,
        // "begin immediate" takes SQLite's write lock at once, so no other connection can change
        // the row between the read and the delete.
        if (remote)
            db.beginBatch();
        else
            ok = db.Execute(Sql("begin immediate")) == 0;
        // Why the recording is kept, while it is: the transaction is not
        // open, the row is gone, locked or names no file, or the files stay.
        int reason = remote || ok ? 0 : 29959;
        QString file;
        std::int32_t camId = 0;
        // Starts as true, so a row that could not be read never passes as unlocked.
        bool locked = true;
        if (!reason) {
            C_Rcd rcd;
            if (rcd.OpenRcd(Sql("select \"file\",camid,\"lock\" from recs where id=?") << id, db, 3) == 0 &&
                !rcd.RECEOF()) {
                file = rcd.Values(0).toString();
                camId = rcd.Values(1).toInt();
                locked = rcd.Values(2).toInt() == 1;
            }
            rcd.CloseRcd();
            // A row that is missing or names no file gives 29957, whatever its lock; a locked row
            // with a file gives 29952. The reason stays 0 only for an unlocked row with a file
            // name.
            reason = locked && !file.isEmpty() ? 29952 : file.isEmpty() ? 29957 : 0;
        }
        // A reason found so far skips the files, and the -1 then makes the later steps skip the
        // rows as well. The files go first: if they cannot be removed, the rows stay and the
        // recording remains in the list.
        const std::int32_t removed = reason ? -1 : recording.DeleteRecording(file.toStdString());
        if (removed == mrv::brennix::CRecording::kDeleteInUse) {
            // A recording in use is listed here and also in refused, through the keep call below.
            result.inUse << id;
            reason = 29954;
        } else if (removed == mrv::brennix::CRecording::kDeleteOutsideRoots) {
            reason = 29953;
        } else if (removed != 0 && !reason) {
            reason = remote ? 29955 : 29956;
        }
        ok = removed == 0;
        if (ok) {
            mrv::userlog::gbl_funcs::WriteUserLog(5034, QStringList{item->text(ColCam), item->text(ColType),
                                                                    item->text(ColInit), item->text(ColEnd)}
                                                            .join(QLatin1Char('\t')));
            // The guard repeats the lock test where the server runs the batch.
            ok = db.Execute(Sql("delete from recs where id=? and coalesce(\"lock\",0)<>1") << id) == 0;
            // From version 70 on, the rights stored for this recording go with it, so that its id
            // leaves no rows behind in objpriv.
            if (ok && mrv::brennix::CGlobal::version() >= 70)
                ok = db.Execute(Sql("delete from objpriv where idObj=? and ObjType=?")
                                << id << static_cast<int>(mrv::brennix::modObjTypes::otRecording)) == 0;
            // A dummy camera (code below -1) exists only for its recordings.
            if (ok && camId < -1)
                ok = db.Execute(Sql("delete from ref where cod=? and not exists (select 1 from recs where camid=?)")
                                << camId << camId) == 0;
        }
        // A failed commit also counts as a failure. On the way back, a successful rollback must
        // not turn the result into a success, hence the final "&& ok"; in a remote session the
        // batch is discarded and the comma expression gives false.
        if (remote)
            ok = ok ? db.commitBatch() == 0 : (db.discardBatch(), false);
        else
            ok = db.Execute(Sql(ok ? "commit" : "rollback")) == 0 && ok;
        if (ok) {
            result.deleted << id;
            gone << item;
        } else {
            // With no reason set, the files were removed but the database step failed; that case
            // has its own text, 29958.
            keep(item, id, reason ? reason : 29958);
        }
        ++handled;
        // Refused recordings count as handled too, so the bar reaches 100: 3 of 8 shows 38, from
        // 37.5.
        progress.SetVal(static_cast<int>(std::lround(handled * 100.0 / chosen.size())));
    }
    // Only rows whose delete was committed leave the list. It is not read again, so the rest keep
    // their order.
    for (QTreeWidgetItem* item : gone)
        delete item;
    QApplication::restoreOverrideCursor();
    progress.hide();
    tellKept();
    return result;
}

// Copies the selected recordings to a folder and, if the user agrees, imports each finished copy.
// Events are handled while this runs, so the user can cancel, close the window or use the list;
// the guards below exist for that.
void frmrecording::DownloadRecordings()
{
    // One run at a time: the toolbar stays usable while a copy runs.
    if (m_frmProgress2 || lvw->selectedItems().isEmpty())
        return;
    const QString title = window()->windowTitle();
    auto& boxes = mrv::login::messageBoxes();
    const bool root = rights::IsRoot();
    if (!root && !rights::HasPriv(rights::kCopy)) {
        boxes.show(this, QMessageBox::Warning, title, GetTextOrEnglish(1113), QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(1113, QString());
        return;
    }
    // Taken once: an import reloads the list while the run goes on.
    struct Chosen {
        std::int32_t id;
        QString camera, type, start, end;
    };
    QList<Chosen> chosen;
    QVector<std::int32_t> chosenIds;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvw->topLevelItem(i);
        if (!item->isSelected())
            continue;
        const std::int32_t id = itemId(item);
        // Recordings the user may not copy are passed over without a message. If none remains, the
        // command ends here.
        if (!root && !rights::Allows(RecMask(id), rights::kCopy))
            continue;
        chosen.append({id, item->text(ColCam), item->text(ColType), item->text(ColInit), item->text(ColEnd)});
        chosenIds << id;
    }
    if (chosen.isEmpty())
        return;

    auto* props = new frmDownloadProps(this);
    props->SetRecIDs(chosenIds);
    props->exec();
    if (props->Cancel()) {
        delete props;
        return;
    }
    const QString folder = props->Path();
    // A date of 0 leaves that end of the interval open, so the order of the two is tested only
    // when both are given.
    const std::int64_t startDate = props->StartDate();
    const std::int64_t endDate = props->EndDate();
    delete props;
    // An interval that ends before it starts holds no frame: the copies
    // would be empty sets that nothing can open.
    if (startDate != 0 && endDate != 0 && startDate > endDate) {
        boxes.show(this, QMessageBox::Warning, title, GetTextOrEnglish(28132), QMessageBox::Ok);
        return;
    }
    // Asked once, before the first copy, and the answer holds for the whole run.
    const bool import = boxes.show(this, QMessageBox::Question, GetTextOrEnglish(907), GetTextOrEnglish(1115),
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;

    setCursor(Qt::WaitCursor);
    // While this window exists it also marks the run as active, which the test at the top of the
    // method relies on. Its partial bar follows the frames of one copy, its total bar the
    // recordings.
    m_frmProgress2 = new frmProgresBar2(this);
    m_frmProgress2->setMsg(GetTextOrEnglish(423));
    m_frmProgress2->SetValPartial(0);
    m_frmProgress2->SetValTotal(0);
    connect(m_frmProgress2, &frmProgresBar2::Cancelled, this, &frmrecording::m_frmProgress2_Cancelled);
    m_frmProgress2->show();
    // Closing the player meanwhile cancels the copy in progress (it leaves
    // no files) and copies no more.
    mrv::windows::WindowLoop loop(this);
    // Stopping the loop cancels the copy in progress, and stopRequested then ends the run at the
    // next recording. The window's Cancelled signal reaches the same slot but sets no stop, so the
    // run goes on to the next recording.
    loop.setOnStop([this] { m_frmProgress2_Cancelled(); });
    loop.pump();

    // The interval's ends as the log shows them; the list's texts for a
    // recording's own ends.
    const auto endText = [](std::int64_t fileTime, const QString& own) {
        return fileTime != 0 ? DateText(mrv::brennix::modTimeFuncs::FileTimeToDate(fileTime).date) : own;
    };
    auto& db = session::Db();
    qsizetype done = 0;
    // The list may be destroyed while events are handled in the copy or in pump. After both, this
    // pointer is tested before any member is touched, and the method returns without cleaning up.
    QPointer<frmrecording> alive(this);
    for (const Chosen& rec : chosen) {
        if (loop.stopRequested())
            break;
        delete m_RecDownload;
        // Each recording gets a new copier, so no state of the previous copy carries over, a
        // cancel included.
        m_RecDownload = new CRecDownload(this);
        m_RecDownload->setDBConn(&db);
        m_RecDownload->setDestFolder(folder);
        connect(m_RecDownload, &CRecDownload::FrameDownloaded, this, &frmrecording::m_RecDownload_FrameDownloaded);
        // A hook that, when set, receives the copier after it is set up and before it starts.
        if (copierSpy)
            copierSpy(*m_RecDownload);
        const int result = m_RecDownload->PartialDownload(rec.id, QString(), startDate, endDate);
        if (!alive)
            return;
        // A failure ends the whole run, whereas a cancelled copy goes on below and still counts
        // towards the total.
        if (result == CRecDownload::kFailed) {
            mrv::login::MsgError(this, title, GetTextOrEnglish(1165));
            break;
        }
        // A cancelled copy left nothing behind: there is nothing to import
        // or to log.
        if (result == CRecDownload::kDone && import) {
            // The import has to run with the connection out of remote mode, which is put back
            // right after it. The list is read again only in a local session, where the import
            // went into the database it shows.
            const bool remote = db.Remote();
            if (remote)
                db.setRemote(false);
            const QString base = QDir(folder).filePath(m_RecDownload->FileName());
            mrv::recovery::CRecImport importer(db);
            // The root of the volume that holds the folder, with a closing slash added when it has
            // none: "/mnt/disk" becomes "/mnt/disk/".
            QString drive = QStorageInfo(folder).rootPath();
            if (!drive.endsWith(QLatin1Char('/')))
                drive += QLatin1Char('/');
            importer.setDrive(drive);
            importer.setFileName(base);
            importer.ImportRec(false);
            if (remote)
                db.setRemote(true);
            else
                RefreshRecordings();
        }
        ++done;
        if (m_frmProgress2)
            m_frmProgress2->SetValTotal(static_cast<int>(std::nearbyint(done * 100.0 / chosen.size())));
        // Lets the bars repaint and a close request arrive before the next copy starts.
        loop.pump();
        if (!alive)
            return;
        if (result == CRecDownload::kDone)
            mrv::userlog::gbl_funcs::WriteUserLog(
                5036, QStringList{rec.camera, rec.type, endText(startDate, rec.start), endText(endDate, rec.end),
                                  folder}
                          .join(QLatin1Char('\t')));
    }
    // Reached after a full run, a failure or a stop. Clearing the pointer is what allows the next
    // download to start.
    unsetCursor();
    delete m_frmProgress2.data();
    m_frmProgress2 = nullptr;
}

void frmrecording::m_RecDownload_FrameDownloaded(std::int32_t frame, std::int32_t frames)
{
    // Frame 45 of 180 shows 25. A count of 0 shows 0 instead of dividing by it.
    if (m_frmProgress2)
        m_frmProgress2->SetValPartial(frames > 0 ? static_cast<int>(std::nearbyint(frame * 100.0 / frames)) : 0);
    // Without this the Cancel button could not react during a copy. It also means that other code
    // can run in the middle of PartialDownload.
    QApplication::processEvents();
}

// Reached from the progress window and from the window loop, possibly before the first copier
// exists, hence the test.
void frmrecording::m_frmProgress2_Cancelled()
{
    if (m_RecDownload)
        m_RecDownload->CancelDownload();
}

// Opens a new window at each call and makes it the current one. The slots compare the sender with
// m_TimeLine, so an earlier window that is still open no longer moves the selection or opens
// recordings, and its closing does not clear the pointer to the new one.
void frmrecording::ShowTimeLine()
{
    auto* timeLine = new frmTimeLine;
    m_TimeLine = timeLine;
    connect(timeLine, &frmTimeLine::SelectRec, this, [this, timeLine](std::int32_t id) {
        if (m_TimeLine == timeLine)
            m_TimeLine_SelectRec(id);
    });
    connect(timeLine, &frmTimeLine::OpenRec, this, [this, timeLine](double date) {
        if (m_TimeLine == timeLine)
            m_TimeLine_OpenRec(date);
    });
    connect(timeLine, &frmTimeLine::Unload, this, [this, timeLine] {
        if (m_TimeLine == timeLine)
            m_TimeLine = nullptr;
    });
    timeLine->showMaximized();
}

// Makes the recording the sole selected row. An id of -1, or one that is not in the list, leaves
// nothing selected and no current row, so an OpenCurrent that follows does nothing.
void frmrecording::m_TimeLine_SelectRec(std::int32_t id)
{
    lvw->setCurrentItem(nullptr);
    lvw->clearSelection();
    if (id == -1)
        return;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvw->topLevelItem(i);
        // The test for a current item keeps the first match if an id occurs twice.
        if (itemId(item) == id && !lvw->currentItem()) {
            lvw->setCurrentItem(item);
            item->setSelected(true);
            lvw->scrollToItem(item);
        } else {
            item->setSelected(false);
        }
    }
}

void frmrecording::m_TimeLine_OpenRec(double date)
{
    // Left for OpenCurrent, which takes it when it gets no date. The row it opens is the current
    // one, as set by the SelectRec that came before.
    PendingOpenDate = date;
    OpenCurrent();
}

// Shows the properties of the current row and returns the window, or null without a current row.
// The data is loaded before the window is shown.
frmrecprops* frmrecording::ShowRecProps()
{
    QTreeWidgetItem* item = lvw->currentItem();
    if (!item)
        return nullptr;
    // Without waiting; the main window stays disabled while it is open.
    auto* props = new frmrecprops(window());
    props->setRecID(itemId(item));
    props->Load();
    props->show();
    return props;
}

void frmrecording::ShowRecInfo()
{
    QTreeWidgetItem* item = lvw->currentItem();
    if (!item)
        return;
    // Modal over the list; it goes when it is closed.
    auto* info = new frmRecInfo(this);
    info->setAttribute(Qt::WA_DeleteOnClose);
    info->setWindowModality(Qt::ApplicationModal);
    // The window deletes itself only when it is closed, so one that failed to load, and was never
    // shown, is deleted by hand. The error text is taken before that; an empty one means there is
    // nothing to tell the user.
    if (info->LoadRecording(itemId(item))) {
        info->show();
        return;
    }
    const QString error = info->LoadError();
    delete info;
    if (!error.isEmpty())
        mrv::login::MsgError(this, window()->windowTitle(), error);
}

} // namespace mrv::player
