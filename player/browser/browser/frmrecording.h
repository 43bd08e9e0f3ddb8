#pragma once
// The recordings list: one row per recording of table recs the logged-in
// user may see, with its camera, type, times, duration, frames, protection
// flag, expiry, lock state and what happens at expiry; opening, locking and
// unlocking the selected recordings. Each row carries its recording id and
// its row number as item data.
#include "browser/RecordingQuery.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {
class PopupMenu;
}

namespace mrv::player {

class CRecDownload;
class frmProgresBar2;
class frmTimeLine;
class frmrecprops;

class frmrecording : public QWidget {
    Q_OBJECT
public:
    // Item data of column 0.
    static constexpr int kIdRole = Qt::UserRole;      // the recording id
    static constexpr int kRowRole = Qt::UserRole + 1; // its row in this refresh (1 for the first)
    static constexpr int kTagRole = Qt::UserRole + 2; // the access password (recs.rs)
    static constexpr int kDateRole = Qt::UserRole + 3; // the local date to open at, when any
    static constexpr int kSortRole = Qt::UserRole + 4; // per column: what it sorts by
    static constexpr int kTypeRole = Qt::UserRole + 5; // recs.rectype, -1 when empty
    static constexpr int kEventRole = Qt::UserRole + 6; // the event's text in an event search

    // Columns.
    enum Column { ColType, ColCam, ColInit, ColEnd, ColDuration, ColFrames, ColWm, ColCadDate, ColLock, ColExpired };

    explicit frmrecording(QWidget* parent = nullptr);
    ~frmrecording() override;

    // Reloads the list: the last search again while the search pane is
    // open, else the default list narrowed by `select` (the start-up SELECT
    // condition when empty).
    void RefreshRecordings(const QString& select = QString());
    // Reloads the list with a search; the search is kept as the last one.
    void RefreshRecordings(const RecordingFilter& search);
    // The last search, none after a default refresh.
    const std::optional<RecordingFilter>& lastSearch() const { return lastSearch_; }
    void forgetSearch() { lastSearch_.reset(); }
    // Whether the rows are those of a search by event text (one per
    // recording and event, the event's text as the row's tooltip).
    bool eventSearch() const { return eventSearch_; }

    struct LockResult {
        QList<std::int32_t> done;
        QList<std::int32_t> refused; // without the right (bit 12) on that recording
        bool failed = false;         // the statement did not run
    };
    // Locks (true) or unlocks the selected recordings the user may lock; the
    // refused ones and a failed statement are shown in a message.
    LockResult SetRecordingsLock(bool lock);

    struct DeleteResult {
        QList<std::int32_t> deleted;
        QList<std::int32_t> refused; // no right, locked, outside the recording folders, files not removed
        QList<std::int32_t> inUse;   // of `refused`: being recorded or played
        QHash<std::int32_t, QString> reasons; // why each of `refused` was kept, as the message says it
    };
    // Deletes the selected unlocked recordings the user may delete (after
    // the question): the files of each, then its rows, inside one
    // transaction that checks the lock again; a dummy camera's row goes with
    // its last recording. A recording still being written or played keeps
    // its files and rows; every recording kept (a locked one too) is named
    // with its reason in one message at the end.
    DeleteResult DeleteRecordings();
    // Sets a new expiry (a local day number; UTC rows get it as UTC) and/or
    // action at expiry (-1 deletes, else an archive location id) on the
    // selected recordings the user may lock (bit 12 on each row).
    LockResult SetRecordingsExpiry(std::optional<double> expiry, std::optional<int> whenExpired);
    // Asks for them in the expiry dialog, applies them and refreshes.
    void RecChangeExpiration();

    // Copies the selected recordings the user may copy, whole or the
    // interval chosen in the download options, into the chosen folder one
    // after the other, and imports each copy when the user wants it. A
    // failed copy stops the run; a cancelled one is neither imported nor
    // logged, and the run goes on with the next recording.
    void DownloadRecordings();
    // The copier of the last run (kept until the next one) and the progress
    // window of the run in progress.
    CRecDownload* m_RecDownload = nullptr;
    QPointer<frmProgresBar2> m_frmProgress2;
    // Progress of the copy in progress: the upper bar in percent (0 for a
    // copy of no frames).
    void m_RecDownload_FrameDownloaded(std::int32_t frame, std::int32_t frames);
    void m_frmProgress2_Cancelled();
    // Tests: sees each new copier before its copy starts.
    std::function<void(CRecDownload&)> copierSpy;
    // Opens a new time line window and follows it (an older one is no
    // longer followed): its SelectRec selects the recording's row, its
    // OpenRec opens the selected row at that moment.
    void ShowTimeLine();
    void m_TimeLine_SelectRec(std::int32_t id);
    void m_TimeLine_OpenRec(double date);
    QPointer<frmTimeLine> m_TimeLine;
    // Where the next opening positions the player when its row carries no
    // date of its own (0: none); an opening uses it up.
    double PendingOpenDate = 0;
    void ShowRecInfo();
    // The properties window of the focused recording (none without one).
    frmrecprops* ShowRecProps();
    // Opens the current item as a double click does; `openDate` (a local
    // day number, 0 for none) is where to open it when its row has no date.
    void OpenCurrent(double openDate = 0);

    // A local day number in the regional general date form: the date, then
    // the time unless it is midnight.
    static QString DateText(double day);
    // A stored row time (a day number, negative when held as UTC) and a
    // stored duration (hours * 65536 + minutes * 256 + seconds) as the list
    // shows them; empty for a null value. The information window shows a
    // row with these too, so both say the same.
    static QString StoredDateText(const QVariant& stored);
    static QString StoredDurationText(const QVariant& packed);

    // Ids in list order.
    QList<std::int32_t> ids() const;
    // The recording id of an item.
    static std::int32_t itemId(const QTreeWidgetItem* item);
    // The logged-in user's privilege bits on a listed recording, kept from
    // the first row that carried it for the life of the window; none for a
    // recording the list has not shown.
    std::optional<std::int32_t> RecPriv(std::int32_t id) const;
    // Those bits of every listed recording by id (empty for root).
    const QHash<std::int32_t, std::int32_t>& RecCol() const { return recCol_; }
    // The cached bits, else the recording's privilege row (a command line or
    // a stale list may name a recording the list did not show).
    std::int32_t RecMask(std::int32_t id);

    // The list's pop-up menu "RECORDING" (lock, unlock, change of expiry),
    // shown on a right click; RunMenuCommand runs an item by its number.
    void RunMenuCommand(int itemNumber);

    QTreeWidget* lvw = nullptr;
    QTreeWidget* lvRecs = nullptr; // the same list
    mrv::client::PopupMenu* m_PUM = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(const RecordingQuery& query);
    void fitColumns();
    // One update of the selected rows the user may lock; the refused ones
    // are named in a warning headed by text `refusedText`.
    LockResult applyToSelected(const QString& assignments, const QList<QVariant>& values, int refusedText);
    void sortBy(int column, bool byClick);

    QHash<std::int32_t, std::int32_t> recCol_;
    std::optional<RecordingFilter> lastSearch_;
    int passwordFailures_ = 0;
    bool eventSearch_ = false;
    int sortColumn_ = 0;
    bool ascending_ = false;
};

} // namespace mrv::player
