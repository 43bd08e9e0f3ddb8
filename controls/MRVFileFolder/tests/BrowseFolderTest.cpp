// The folder picker: on this machine the system's chooser (answered through
// its test hook), on a server the folder list of a real lindqvar, which
// hands back the folder chosen or, with none selected, the folder shown.
#include "LindqvarFixture.h"

#include "MRVFileFolder/MRVBrowseFolder.h"

#include "desktoptest/DesktopTest.h"
#include "mrvplayer/gbl_BrowseFolder.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using mrv::client::MRVBrowseFolder;

// The start folder is passed with a trailing slash, and the chooser must still open in that
// folder. A second call, rejected through the hook, must give an empty string.
TEST(BrowseFolder, LocallyTheSystemsChooserFromTheStartFolder)
{
    mrv::desktoptest::ensureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("rec"));
    QString opened;
    mrv::player::gbl_BrowseFolder::setDialogHook([&](QFileDialog& d) {
        opened = d.directory().absolutePath();
        // Queued with a zero timer, so it runs once the dialog's event loop is turning; with &d as
        // context it is dropped if the dialog goes first.
        QTimer::singleShot(0, &d, [&d, &dir] {
            d.selectFile(dir.filePath("rec"));
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(&d, "accept");
        });
    });
    MRVBrowseFolder picker;
    EXPECT_EQ(picker.Browse(dir.path() + "/"), dir.filePath("rec"));
    EXPECT_EQ(opened, dir.path());
    mrv::player::gbl_BrowseFolder::setDialogHook([](QFileDialog& d) {
        QTimer::singleShot(0, &d, [&d] { d.reject(); });
    });
    EXPECT_EQ(picker.Browse(dir.path()), QString());
    mrv::player::gbl_BrowseFolder::setDialogHook(nullptr);
}

// The application object must exist before a test builds the picker's widgets, hence the call in
// the constructor.
class BrowseFolderRemote : public mrv::lindqvar::test::Lindqvar {
protected:
    BrowseFolderRemote() { mrv::desktoptest::ensureApp(); }
};

TEST_F(BrowseFolderRemote, ListsTheServersFoldersOnlyAndHandsBackTheChosenOne)
{
    QDir rec(home.path(QStringLiteral("overlays")));
    ASSERT_TRUE(rec.mkpath(QStringLiteral("night")));
    // A plain file beside the sub-folder, which the folder list must leave out.
    QFile f(rec.filePath("clip.rec"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    MRVBrowseFolder picker;
    picker.Remote = true;
    picker.RemoteHost = QStringLiteral("127.0.0.1");
    picker.RemotePort = port;
    picker.RemotePassword = QString::fromLatin1(mrv::lindqvar::test::kPassword);
    struct Case {
        QString select; // the entry selected before Open; empty: none
        QString chosen;
    };
    // A selected folder gives its own path, no selection gives the folder shown, and "cancel" is a
    // marker for rejecting the dialog, not an entry.
    for (const Case& c : {Case{QStringLiteral("[night]"), rec.filePath("night")}, Case{QString(), rec.path()},
                          Case{QStringLiteral("cancel"), QString()}}) {
        QStringList listed;
        MRVBrowseFolder::remoteHook() = [&](QDialog& d) {
            QTimer::singleShot(0, &d, [&d, &listed, &c] {
                auto* list = d.findChild<QListWidget*>();
                // The entries are copied before the dialog is answered, so the list is checked in
                // the cancel case too.
                for (int i = 0; list && i < list->count(); ++i)
                    listed << list->item(i)->text();
                if (c.select == QLatin1String("cancel")) {
                    d.reject();
                    return;
                }
                // A missing entry would make value(0) null, the same as no selection, and the path
                // compared below would differ.
                if (!c.select.isEmpty())
                    list->setCurrentItem(list->findItems(c.select, Qt::MatchExactly).value(0));
                else
                    list->setCurrentItem(nullptr);
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
            });
        };
        EXPECT_EQ(picker.Browse(rec.path() + "/"), c.chosen) << c.select.toStdString();
        EXPECT_EQ(listed, (QStringList{"[..]", "[night]"}));
    }
    // The hook outlives the test and holds references to locals of the loop, so it is removed
    // here.
    MRVBrowseFolder::remoteHook() = nullptr;
}

} // namespace
