#pragma once
// The search for orphan recordings: recordings that lie in the recording
// folders but that no recs row lists. A folder is walked depth first (hidden
// entries, links and other file systems left out); a descriptor "<name>.dsc"
// counts when a frame index "<name>.hhh" or "<name>.hNNNNN" lies beside it,
// an older set when "<name>.hhh" and "<name>.dat" do without a descriptor.
// A recs row hides a found recording only when it names the same folder and
// the same base name.
//
// The folders of the automatic search: the local disks (mount points), the
// recording folders of the programs (progcam.pth, placeholders expanded;
// a share through its mount point) and the recording units of the
// free-space settings (prms rows "F...").
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace mrv::recovery {

struct OrphanRecording {
    QString folder; // ending in "/"
    QString name;   // base name
    QString ext;    // ".dsc", or ".dat" for an older set
    QDateTime time; // creation of its frame index (or .dat), local, whole seconds

    QString path() const { return folder + name + ext; }
};

class OrphanSearch {
public:
    explicit OrphanSearch(QSqlDatabase db) : db_(std::move(db)) {}

    // The folders of the automatic search, without repeats.
    QStringList LoadRecordingFolders();
    // Reads the recs rows' folders and base names; false on a database error.
    bool LoadKnownNames();
    // Walks `folder`; `found` gets each orphan, `step` is called with the
    // folder being walked and after every entry, and stops the walk when it
    // answers false.
    void SearchFolder(const QString& folder, const std::function<void(const OrphanRecording&)>& found,
                      const std::function<bool(const QString&)>& step = {});
    // The whole automatic search.
    QList<OrphanRecording> RefreshRecordings(const std::function<bool(const QString&)>& step = {});
    // One folder (the manual search).
    QList<OrphanRecording> RefreshRecordingsManual(const QString& folder,
                                                   const std::function<bool(const QString&)>& step = {});

    // The recording a file of `folder` stands for, if any.
    static std::optional<OrphanRecording> CheckRecordingFile(const QString& folder, const QString& name);
    // "<folder>#<base name>" of a stored recording path ("\" or "/"; a share
    // path through its mount point); empty without a separator.
    static QString GetFilePathName(const QString& path);
    // Whether a recs row names this folder and base name.
    bool IsKnown(const QString& folder, const QString& name) const;

private:
    bool walk(const QString& folder, dev_t device, const std::function<void(const OrphanRecording&)>& found,
              const std::function<bool(const QString&)>& step);

    QSqlDatabase db_;
    std::set<std::pair<QString, QString>> known_; // folder, base name in lower case
};

// The creation time of a file (its birth time where the file system keeps
// one, else its last change of contents), local, to the second.
QDateTime CreationTime(const QString& path);

} // namespace mrv::recovery
