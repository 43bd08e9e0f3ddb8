/*
 * Lets the user pick a file or folder, either with this machine's dialog or with a modal list
 * filled from a server through C_FileSystem. For the server, ShowOpen and Browse set up the
 * connection, build a RemoteFileDialog on it and read `chosen` once the dialog is accepted. Inside
 * the dialog path_ drives everything: choose() changes it and fill() rebuilds the list from it.
 * NameFilters and Patterns walk the filter's pairs in the same order, so the index of the type box
 * also finds the patterns.
 */
#include "MRVFileFolder/MRVCommonDialog.h"
#include "MRVFileFolder/MRVBrowseFolder.h"

#include "mrvplayer/gbl_BrowseFolder.h"

#include "files/C_FileSystem.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace mrv::client {

namespace {

// The server's folders and files, one folder at a time; with foldersOnly
// its folders alone, and Open chooses the folder selected (or the one shown
// when none is).
class RemoteFileDialog : public QDialog {
public:
    // `files` is kept by reference and queried while the dialog runs, so it must outlive the
    // dialog.
    RemoteFileDialog(mrv::brennix::C_FileSystem& files, const QString& filter, const QString& start, QWidget* parent,
                     bool foldersOnly = false)
        : QDialog(parent)
        , foldersOnly_(foldersOnly)
        , files_(files)
        , patterns_(MRVCommonDialog::Patterns(filter))
        , path_(start)
    {
        auto* layout = new QVBoxLayout(this);
        folder_ = new QLabel(this);
        list_ = new QListWidget(this);
        types_ = new QComboBox(this);
        types_->addItems(MRVCommonDialog::NameFilters(filter));
        types_->setVisible(!foldersOnly);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
        layout->addWidget(folder_);
        layout->addWidget(list_, 1);
        layout->addWidget(types_);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (foldersOnly_)
                chooseFolder(list_->currentItem());
            else
                choose(list_->currentItem());
        });
        // Activating an entry goes through choose() in both modes, so a folder is entered rather
        // than returned; in folder mode it is the Open button that returns one.
        connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(item); });
        // Connected after addItems, which already moves the index from -1 to 0: an earlier
        // connection would run fill() before roots_ is known.
        connect(types_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
        QStringList drives;
        if (files_.GetDrives(drives) == 0)
            for (const QString& d : drives)
                if (!d.isEmpty())
                    roots_ << d;
        fill();
    }

    QString chosen;

private:
    void fill()
    {
        list_->clear();
        folder_->setText(path_);
        // An empty path_ stands for the level above the drives: it lists the roots and has no ".."
        // entry.
        if (path_.isEmpty()) {
            for (const QString& r : roots_)
                addEntry(r, true);
            return;
        }
        addEntry(QStringLiteral(".."), true);
        // Folder names are expected with a leading backslash, which is cut off for display; names
        // without it are skipped here.
        QStringList names;
        // The sub-folders are asked of the folder itself (its path ending in
        // "/"), the files by pattern.
        if (files_.LookPath(joined(QString()), mrv::brennix::FS_Directory, names) == 0)
            for (const QString& n : names)
                if (n.startsWith(QLatin1Char('\\')))
                    addEntry(n.mid(1), true);
        if (foldersOnly_)
            return;
        const int type = types_->currentIndex();
        // An empty filter leaves the type box without entries and its index at -1, so all files
        // ("*") are asked for.
        const QStringList patterns = type >= 0 && type < patterns_.size() ? patterns_[type] : QStringList{QStringLiteral("*")};
        // One query per pattern; a pattern whose query fails is passed over and the others are
        // still listed.
        for (const QString& p : patterns) {
            names.clear();
            if (files_.LookPath(joined(p), mrv::brennix::FS_Archive, names) != 0)
                continue;
            for (const QString& n : names)
                if (!n.isEmpty() && n != QLatin1String("NOTHING"))
                    addEntry(n, false);
        }
    }
    void addEntry(const QString& name, bool folder)
    {
        auto* item = new QListWidgetItem(folder ? QStringLiteral("[%1]").arg(name) : name, list_);
        // The label of a folder carries brackets, so the plain name and the folder flag are stored
        // beside it; the choose methods read these, not the text.
        item->setData(Qt::UserRole, name);
        item->setData(Qt::UserRole + 1, folder);
    }
    QString joined(const QString& name) const
    {
        // Adds a separator just when path_ lacks one: "/srv" and "rec" give "/srv/rec", and an
        // empty name gives "/srv/".
        return path_.endsWith(QLatin1Char('/')) || path_.endsWith(QLatin1Char('\\')) ? path_ + name
                                                                                    : path_ + QLatin1Char('/') + name;
    }
    void chooseFolder(QListWidgetItem* item)
    {
        const QString name = item ? item->data(Qt::UserRole).toString() : QString();
        if (!item || name == QLatin1String(".."))
            chosen = path_;
        else
            chosen = path_.isEmpty() ? name : joined(name);
        // At the drive level with nothing selected `chosen` stays empty, and the dialog remains
        // open.
        if (!chosen.isEmpty())
            accept();
    }
    void choose(QListWidgetItem* item)
    {
        if (!item)
            return;
        const QString name = item->data(Qt::UserRole).toString();
        if (!item->data(Qt::UserRole + 1).toBool()) {
            chosen = joined(name);
            accept();
            return;
        }
        // A root from the drive list is a full path already, so it replaces path_ instead of being
        // joined to it.
        if (path_.isEmpty()) {
            path_ = name;
        } else if (name == QLatin1String("..")) {
            // Up one folder; above a drive's root, the drives again.
            const qsizetype cut = std::max(path_.lastIndexOf(QLatin1Char('/')), path_.lastIndexOf(QLatin1Char('\\')));
            // "/srv/rec" is cut at 4 to "/srv"; "/srv" is cut at 0, where one character is kept to
            // give "/". A listed root, or a path without a separator, leads back to the drives.
            path_ = roots_.contains(path_) || cut < 0 ? QString() : path_.left(cut == 0 ? 1 : cut);
        } else {
            path_ = joined(name);
        }
        fill();
    }

    bool foldersOnly_ = false;
    mrv::brennix::C_FileSystem& files_;
    QList<QStringList> patterns_;
    QString path_;
    QStringList roots_;
    QLabel* folder_ = nullptr;
    QListWidget* list_ = nullptr;
    QComboBox* types_ = nullptr;
};

QString withoutTrailingSeparators(QString path)
{
    // Without this, going up from "/srv/rec/" would merely drop the last slash. A lone "/" is
    // kept, since an empty path would mean the drives.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

} // namespace

QStringList MRVCommonDialog::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Stops before a description that has no patterns after it: "Pictures|*.jpg|*.png" has three
    // parts and yields one pair.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // The patterns in the description, as Qt separates them.
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        // "Overlay (*.bmp;*.gif)" with "*.bmp;*.gif" becomes "Overlay (*.bmp *.gif)". Both
        // arguments go in with one call, so a "%2" inside a description is not replaced.
        out << QStringLiteral("%1 (%2)").arg(description, parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')));
    }
    return out;
}

QList<QStringList> MRVCommonDialog::Patterns(const QString& filter)
{
    QList<QStringList> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Empty patterns are dropped but the pair still gets its list, which keeps the indexes in step
    // with NameFilters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return out;
}

void MRVCommonDialog::ShowOpen(QWidget* parent)
{
    // Cleared first, so that a cancel, thrown or not, does not leave the name of an earlier
    // choice.
    fileName_.clear();
    if (!Remote) {
        fileName_ = QFileDialog::getOpenFileName(parent, QString(), InitDir, NameFilters(Filter).join(QStringLiteral(";;")));
        if (fileName_.isEmpty() && CancelError)
            throw Cancelled();
        return;
    }
    mrv::brennix::C_FileSystem files;
    files.setRemote(true);
    files.setRemoteHost(RemoteHost);
    files.setRemotePort(RemotePort);
    files.setRemotePassword(RemotePassword);
    // The server lists only the folders its clients may use, never the
    // drives' roots above them: the listing starts in the folder asked for.
    RemoteFileDialog dialog(files, Filter, withoutTrailingSeparators(InitDir), parent);
    if (dialog.exec() == QDialog::Accepted)
        fileName_ = dialog.chosen;
    else if (CancelError)
        throw Cancelled();
}

QString MRVBrowseFolder::Browse(const QString& start, QWidget* owner) const
{
    if (!Remote)
        return mrv::player::gbl_BrowseFolder::BrowseForFolder(start, owner);
    mrv::brennix::C_FileSystem files;
    files.setRemote(true);
    files.setRemoteHost(RemoteHost);
    files.setRemotePort(RemotePort);
    files.setRemotePassword(RemotePassword);
    // The empty filter is enough here: in folder mode the type box is hidden and no files are
    // queried.
    RemoteFileDialog dialog(files, QString(), withoutTrailingSeparators(start), owner, true);
    // The hook runs before exec(), so it has to queue its answer for the dialog's event loop.
    if (remoteHook())
        remoteHook()(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen : QString();
}

std::function<void(QDialog&)>& MRVBrowseFolder::remoteHook()
{
    // One hook for the whole process, returned by reference so that callers can assign it; it
    // stays set until replaced.
    static std::function<void(QDialog&)> hook;
    return hook;
}

} // namespace mrv::client
