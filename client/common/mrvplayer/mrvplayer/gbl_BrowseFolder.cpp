/*
 * Runs Qt's own directory dialog modally and turns its outcome into an absolute path or an empty
 * text. The start folder is cleaned first, and a stored hook gets the dialog just before it opens.
 */
#include "mrvplayer/gbl_BrowseFolder.h"

#include "mrvlang/mdl_ml.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace mrv::player::gbl_BrowseFolder {
namespace {

// A function-local static, so the hook exists at its first use whatever the order of static
// initialisation.
std::function<void(QFileDialog&)>& hook()
{
    static std::function<void(QFileDialog&)> h;
    return h;
}

} // namespace

void setDialogHook(std::function<void(QFileDialog&)> h) { hook() = std::move(h); }

QString StartFolder(const QString& start)
{
    QString folder = start;
    // Stops at one character so that "/" survives; "/tmp//" becomes "/tmp".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    return folder;
}

QString BrowseForFolder(const QString& start, QWidget* owner)
{
    QFileDialog dialog(owner, mrv::lang::mdl_ml::GetText(395), StartFolder(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (hook())
        hook()(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // An accepted name that is no folder counts as a cancel.
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    return chosen.isDir() ? chosen.absoluteFilePath() : QString();
}

} // namespace mrv::player::gbl_BrowseFolder
