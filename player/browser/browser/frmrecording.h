#pragma once
// The recordings list: one row per recording of table recs the user may see
// (types by privilege bits 7..10), keyed "R<id>". Deleting, downloading,
// the time line and thumbnails come with the browser's own issue; the
// members here are the ones the programs call.
#include <QHash>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QTreeWidget;

namespace mrv::player {

// The recordings list: one row per recording of table recs the user may see
// (types by privilege bits 7..10), keyed "R<id>".
class frmrecording : public QWidget {
    Q_OBJECT
public:
    explicit frmrecording(QWidget* parent = nullptr);

    // Reloads the list; the start-up SELECT filter applies while the list
    // has no filter of its own.
    void RefreshRecordings(const QString& filter = QString());
    void DeleteRecordings();
    void DownloadRecordings();
    void ShowTimeLine();
    void ShowRecInfo();
    // Ids in list order (tests and the tool).
    QList<std::int32_t> ids() const;
    // The logged-in user's privilege bits on a listed recording: its
    // objpriv row for the user, else the user's own bits, expanded; worked
    // out once and kept while the window lives. None for a recording the
    // list does not show.
    std::optional<std::int32_t> RecPriv(std::int32_t id);

    QTreeWidget* lvRecs = nullptr;

private:
    QHash<std::int32_t, std::int32_t> recCol_;
};

} // namespace mrv::player
