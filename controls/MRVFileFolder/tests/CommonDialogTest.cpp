// The file picker on the server that the remote command channel reaches: a
// real lindqvar serving a private installation. The picker starts in the
// folder it is given, lists its sub-folders and the files of the chosen
// type, and hands back the chosen file's path on the server.
#include "LindqvarFixture.h"

#include "MRVFileFolder/MRVCommonDialog.h"

#include "desktoptest/DesktopTest.h"

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QTimer>

namespace {

using mrv::client::MRVCommonDialog;

// The virtual camera wizard's picture filter.
const QString kOverlays = QStringLiteral("Overlay (*.bmp;*.gif)|*.bmp;*.gif|Overlay List (*.txt)|*.txt");

TEST(CommonDialogFilter, PairsOfADescriptionAndItsPatterns)
{
    EXPECT_EQ(MRVCommonDialog::NameFilters(kOverlays),
              (QStringList{"Overlay (*.bmp *.gif)", "Overlay List (*.txt)"}));
    EXPECT_EQ(MRVCommonDialog::Patterns(kOverlays), (QList<QStringList>{{"*.bmp", "*.gif"}, {"*.txt"}}));
    // A description without its patterns in brackets, and a pattern without
    // its description, which is no pair.
    EXPECT_EQ(MRVCommonDialog::NameFilters(QStringLiteral("Pictures|*.jpg|*.png")), QStringList{"Pictures (*.jpg)"});
    EXPECT_TRUE(MRVCommonDialog::Patterns(QString()).isEmpty());
}

// A cancel of this machine's dialog gives an empty name, or, with
// CancelError, the Cancelled error, so the caller can tell it from a choice.
TEST(CommonDialogCancel, CancelErrorTurnsACancelIntoAnError)
{
    mrv::desktoptest::ensureApp();
    for (bool cancelError : {false, true}) {
        MRVCommonDialog picker;
        picker.CancelError = cancelError;
        picker.Filter = kOverlays;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        bool thrown = false;
        try {
            picker.ShowOpen();
        } catch (const MRVCommonDialog::Cancelled&) {
            thrown = true;
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(thrown, cancelError);
        EXPECT_TRUE(picker.FileName().isEmpty());
    }
}

class CommonDialog : public mrv::lindqvar::test::Lindqvar {
protected:
    CommonDialog() { mrv::desktoptest::ensureApp(); }

    // The entries the open picker lists.
    static QStringList entries(QListWidget& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }
};

TEST_F(CommonDialog, RemoteListsTheStartFolderByTypeAndHandsBackTheChosenFile)
{
    QDir overlays(home.path(QStringLiteral("overlays")));
    ASSERT_TRUE(overlays.mkpath(QStringLiteral("night")));
    for (const char* name : {"logo.gif", "frame.bmp", "list.txt", "notes.doc"}) {
        QFile f(overlays.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    MRVCommonDialog picker;
    picker.Remote = true;
    picker.RemoteHost = QStringLiteral("127.0.0.1");
    picker.RemotePort = port;
    picker.RemotePassword = QString::fromLatin1(mrv::lindqvar::test::kPassword);
    picker.InitDir = overlays.path() + QLatin1Char('/');
    picker.Filter = kOverlays;
    QStringList pictures, lists;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        auto* types = dialog->findChild<QComboBox*>();
        ASSERT_TRUE(list && types);
        pictures = entries(*list);
        types->setCurrentIndex(1);
        lists = entries(*list);
        const auto chosen = list->findItems(QStringLiteral("list.txt"), Qt::MatchExactly);
        if (chosen.size() == 1)
            emit list->itemActivated(chosen.first());
        else
            dialog->reject();
    });
    picker.ShowOpen();
    pictures.sort();
    lists.sort();
    EXPECT_EQ(pictures, (QStringList{"[..]", "[night]", "frame.bmp", "logo.gif"}));
    EXPECT_EQ(lists, (QStringList{"[..]", "[night]", "list.txt"}));
    EXPECT_EQ(picker.FileName(), overlays.filePath(QStringLiteral("list.txt")));
}

TEST_F(CommonDialog, ClosingTheRemoteListIsACancel)
{
    MRVCommonDialog picker;
    picker.Remote = true;
    picker.RemoteHost = QStringLiteral("127.0.0.1");
    picker.RemotePort = port;
    picker.RemotePassword = QString::fromLatin1(mrv::lindqvar::test::kPassword);
    picker.CancelError = true;
    picker.InitDir = home.path(QStringLiteral("overlays"));
    picker.Filter = kOverlays;
    QTimer::singleShot(0, [] {
        if (auto* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    EXPECT_THROW(picker.ShowOpen(), MRVCommonDialog::Cancelled);
    EXPECT_TRUE(picker.FileName().isEmpty());
}

} // namespace
