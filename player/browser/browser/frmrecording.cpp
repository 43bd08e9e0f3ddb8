#include "browser/frmrecording.h"

#include "browser/RecordingRights.h"
#include "browser/frmSearch.h"

#include "playback/frmPlayerWindow.h"
#include "playback/frmVideoPlayer.h"

#include "mrvclient/ListHelpers.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/PrmSettings.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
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
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    const double v = value.toDouble();
    return v < 0 ? mrv::brennix::modTimeZones::UTCToLocal(-v) : v;
}

// The regional general date: date, then time unless it is midnight.
QString dateText(double day)
{
    const QDateTime t = mrv::brennix::fromDayNumber(day);
    if (!t.isValid())
        return {};
    const QLocale locale;
    if (t.time() == QTime(0, 0))
        return locale.toString(t.date(), QLocale::ShortFormat);
    return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(t.time(), QStringLiteral("HH:mm:ss"));
}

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
    lvRecs = lvw;
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setRootIsDecorated(false);
    lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvw->setUniformRowHeights(true);
    QStringList headers;
    for (int text : {20006, 20001, 20007, 20008, 28101, 20009, 0, 28102, 28103, 28104})
        headers << (text ? GetTextOrEnglish(text) : QStringLiteral("WM"));
    lvw->setHeaderLabels(headers);
    // Widths in pixels of the twips the list was laid out in (15 a pixel).
    const int widths[] = {2000, 1440, 1440, 1440, 600, 800, 300, 1440, 1200, 1200};
    for (int c = 0; c < 10; ++c)
        lvw->setColumnWidth(c, widths[c] / 15);
    lvw->headerItem()->setTextAlignment(ColDuration, Qt::AlignRight);
    lvw->headerItem()->setTextAlignment(ColFrames, Qt::AlignRight);
    lvw->headerItem()->setTextAlignment(ColWm, Qt::AlignHCenter);
    lvw->header()->setSectionsClickable(true);
    lvw->header()->setSortIndicatorShown(true);
    connect(lvw->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortBy(column, true); });
    connect(lvw, &QTreeWidget::itemDoubleClicked, this, [this] { OpenCurrent(); });
    mrv::client::mdl_lvback::SetListBackground(
        lvw, QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string()) +
                 QLatin1Char('/') + session::State().ListBackPicture);
}

frmrecording::~frmrecording() = default;

void frmrecording::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lvw->setGeometry(rect());
    // The camera column takes what the other columns leave.
    int others = 0;
    for (int c = 0; c < lvw->columnCount(); ++c)
        if (c != ColCam)
            others += lvw->columnWidth(c);
    lvw->setColumnWidth(ColCam, std::max(100 / 15, lvw->viewport()->width() - others - 1));
}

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
    lastSearch_ = search;
    fill(RecordingQuery(search));
}

void frmrecording::fill(const RecordingQuery& query)
{
    lvw->setSortingEnabled(false);
    lvw->clear();
    const bool root = rights::IsRoot();
    const bool withPriv = RecordingQuery::carriesPriv();
    const std::optional<double> around = query.filter().around;
    C_Rcd rcd;
    if (rcd.OpenRcd(query.sql(), session::Db(), 3) == 0) {
        int n = 0;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const std::int32_t id = rcd.Values(RecordingQuery::Id).toInt();
            if (!root) {
                auto cached = recCol_.constFind(id);
                if (cached == recCol_.constEnd()) {
                    std::optional<std::int32_t> rowPriv;
                    if (withPriv && !rcd.Values(RecordingQuery::Priv).isNull())
                        rowPriv = rcd.Values(RecordingQuery::Priv).toInt();
                    cached = recCol_.insert(id, rights::listMask(rowPriv));
                }
                if (!(*cached & (1 << rights::kListedA)) || !(*cached & (1 << rights::kListedB)))
                    continue;
            }
            ++n;
            auto* item = new RecItem(lvw);
            item->setData(0, kIdRole, id);
            item->setData(0, kRowRole, n);
            const QVariant typeValue = rcd.Values(RecordingQuery::RecType);
            const int type = typeValue.isNull() ? -1 : typeValue.toInt();
            QString typeName = session::RecTypeName(static_cast<std::int16_t>(type));
            const QString camera = rcd.Values(RecordingQuery::CamName).toString();
            const QString name = rcd.Values(RecordingQuery::Nmx).toString();
            if (name.isEmpty()) {
                item->setText(ColCam, camera);
            } else if (type == 3) {
                item->setText(ColCam, name);
            } else {
                typeName += QStringLiteral(" [") + name + QLatin1Char(']');
                item->setText(ColCam, camera);
            }
            item->setText(ColType, typeName);
            item->setData(0, kTypeRole, type);
            if (const auto start = localDate(rcd.Values(RecordingQuery::InitTime))) {
                item->setText(ColInit, dateText(*start));
                item->setData(ColInit, kSortRole, *start);
            }
            if (const auto end = localDate(rcd.Values(RecordingQuery::EndTime))) {
                item->setText(ColEnd, dateText(*end));
                item->setData(ColEnd, kSortRole, *end);
            }
            if (const QVariant d = rcd.Values(RecordingQuery::Duration); !d.isNull())
                item->setText(ColDuration, durationText(static_cast<std::int64_t>(d.toDouble())));
            item->setTextAlignment(ColDuration, Qt::AlignRight | Qt::AlignVCenter);
            if (const QVariant f = rcd.Values(RecordingQuery::Frames); !f.isNull()) {
                item->setText(ColFrames, QString::number(f.toLongLong()));
                item->setData(ColFrames, kSortRole, f.toDouble());
            }
            item->setTextAlignment(ColFrames, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(ColWm, GetTextOrEnglish(rcd.Values(RecordingQuery::Wm).toInt() != 0 ? 226 : 227));
            item->setTextAlignment(ColWm, Qt::AlignHCenter | Qt::AlignVCenter);
            const QVariant cad = rcd.Values(RecordingQuery::CadTime);
            if (!cad.isNull() && cad.toDouble() != 0) {
                const double expiry = *localDate(cad);
                item->setText(ColCadDate, dateText(expiry));
                item->setData(ColCadDate, kSortRole, expiry);
                const QString location = rcd.Values(RecordingQuery::ArchName).toString();
                const bool moved = mrv::brennix::CGlobal::version() >= 40 && !location.isEmpty();
                item->setText(ColExpired, moved ? location : GetTextOrEnglish(28105));
            }
            const QVariant lock = rcd.Values(RecordingQuery::Lock);
            item->setText(ColLock, GetTextOrEnglish(lock.isNull() || lock.toInt() == 1 ? 226 : 227));
            item->setData(0, kTagRole, rcd.Values(RecordingQuery::Rs).toString());
            if (around)
                item->setData(0, kDateRole, *around);
        }
    }
    rcd.CloseRcd();
    sortBy(ColInit, false);
    if (lvw->topLevelItemCount() > 0) {
        lvw->topLevelItem(0)->setSelected(true);
        lvw->setCurrentItem(lvw->topLevelItem(0));
    }
}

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

std::int32_t frmrecording::itemId(const QTreeWidgetItem* item) { return item->data(0, kIdRole).toInt(); }

QList<std::int32_t> frmrecording::ids() const
{
    QList<std::int32_t> out;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i)
        out << itemId(lvw->topLevelItem(i));
    return out;
}

std::optional<std::int32_t> frmrecording::RecPriv(std::int32_t id) const
{
    if (rights::IsRoot())
        return ids().contains(id) ? std::optional<std::int32_t>(-1) : std::nullopt;
    if (const auto cached = recCol_.constFind(id); cached != recCol_.constEnd())
        return *cached;
    return std::nullopt;
}

std::int32_t frmrecording::RecMask(std::int32_t id)
{
    if (rights::IsRoot())
        return -1;
    if (const auto cached = recCol_.constFind(id); cached != recCol_.constEnd())
        return *cached;
    return rights::objectMask(id, mrv::brennix::modObjTypes::otRecording);
}

frmrecording::LockResult frmrecording::SetRecordingsLock(bool lock)
{
    LockResult result;
    QList<QTreeWidgetItem*> chosen;
    if (!lvw->currentItem())
        return result;
    for (QTreeWidgetItem* item : lvw->selectedItems()) {
        const std::int32_t id = itemId(item);
        if (rights::Allows(RecMask(id), rights::kLock)) {
            if (!result.done.contains(id))
                result.done << id;
            chosen << item;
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
        Sql sql(QStringLiteral("update recs set \"lock\"=? where id in (%1)").arg(marks.join(QLatin1Char(','))));
        sql << (lock ? 1 : 0);
        for (auto id : result.done)
            sql << id;
        result.failed = session::Db().Execute(sql) != 0;
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        if (result.failed) {
            result.refused += result.done;
            result.done.clear();
            mrv::login::MsgError(this, window()->windowTitle(), GetTextOrEnglish(28108));
        } else {
            for (QTreeWidgetItem* item : chosen)
                item->setText(ColLock, GetTextOrEnglish(lock ? 226 : 227));
        }
    }
    if (!result.failed && !result.refused.isEmpty()) {
        QStringList list;
        for (auto id : result.refused)
            list << QString::number(id);
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, window()->windowTitle(),
                                        GetTextOrEnglish(28106) + QStringLiteral("\n") +
                                            list.join(QStringLiteral(", ")),
                                        QMessageBox::Ok);
    }
    return result;
}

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
            if (prompt.Password() != password)
                return;
        }
    }
    double goTo = item->data(0, kDateRole).isValid() ? item->data(0, kDateRole).toDouble() : openDate;
    bool ok = false;
    const int mode =
        mrv::brennix::GetPrmDef(session::Db(), QStringLiteral("recopenmode"), QStringLiteral("0")).toInt(&ok);
    if (!ok || mode < 0 || mode > 2)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::int64_t fileTime = goTo != 0 ? mrv::brennix::modTimeFuncs::DateToFileTime(goTo, 0) : 0;
    if (mode == 0) {
        auto* window = new frmVideoPlayer;
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<frmVideoPlayer> alive(window);
        if (!window->LoadRecording(id)) {
            if (alive)
                delete window;
        } else {
            if (fileTime)
                window->GoToDate(fileTime);
            window->show();
        }
    } else {
        auto* window =
            new frmPlayerWindow(mode == 1 ? frmPlayerWindow::Kind::Mosaic : frmPlayerWindow::Kind::SmartSearch);
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (!window->LoadRecording(id)) {
            delete window;
        } else {
            if (goTo != 0)
                window->GoToDateUTC(mrv::brennix::modTimeFuncs::DateToFileTime(
                    mrv::brennix::modTimeZones::LocalToUTC(goTo), 0));
            window->show();
        }
    }
    QApplication::restoreOverrideCursor();
}

// Deleting, downloading and the time line come with their own windows.
void frmrecording::DeleteRecordings() {}
void frmrecording::DownloadRecordings() {}
void frmrecording::ShowTimeLine() {}

void frmrecording::ShowRecInfo()
{
    QTreeWidgetItem* item = lvw->currentItem();
    if (!item)
        return;
    auto* info = new frmPlayerWindow(frmPlayerWindow::Kind::Single);
    info->setAttribute(Qt::WA_DeleteOnClose);
    if (info->LoadRecording(itemId(item))) {
        info->show();
        return;
    }
    const QString error = info->LoadError();
    delete info;
    mrv::login::MsgError(this, window()->windowTitle(), error);
}

} // namespace mrv::player
