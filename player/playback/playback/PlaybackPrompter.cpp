/*
 * Opens the user dialogs through one exchangeable object. Callers use prompter() on each occasion,
 * which hands out the object given to setPrompter or, without one, a static default that runs the
 * Qt dialogs.
 */
#include "playback/PlaybackPrompter.h"

#include "MRVFileFolder/MRVCommonDialog.h"
#include "mrvplayer/frmImageDesc.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace mrv::player {
namespace {

// Returns the pointer by reference so that setPrompter can assign through it.
PlaybackPrompter*& current()
{
    static PlaybackPrompter* p = nullptr;
    return p;
}

} // namespace

QString PlaybackPrompter::SaveFileName(QWidget* owner, const QString& title, const QString& filter,
                                       const QString& folder, const QString& name, int* chosen)
{
    // The overwrite question is the window's own.
    const QStringList names = mrv::client::MRVCommonDialog::NameFilters(filter);
    QString selected;
    const QString path = QFileDialog::getSaveFileName(owner, title, QDir(folder).filePath(name),
                                                      names.join(QStringLiteral(";;")), &selected,
                                                      QFileDialog::DontConfirmOverwrite);
    // The dialog reports the filter's text, which is looked up again to get its index. A text not
    // in the list gives -1, raised to 0, the first type.
    if (chosen)
        *chosen = std::max<int>(0, static_cast<int>(names.indexOf(selected)));
    return path;
}

bool PlaybackPrompter::HavePrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PlaybackPrompter::ChoosePrinter(QWidget* owner, QPrinter& printer)
{
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

void PlaybackPrompter::Describe(frmImageDesc& dialog)
{
    dialog.exec();
}

PlaybackPrompter& prompter()
{
    static PlaybackPrompter real;
    // The pointer is not owned, so a replacement must be reset with nullptr before it is
    // destroyed.
    return current() ? *current() : real;
}

void setPrompter(PlaybackPrompter* p)
{
    current() = p;
}

} // namespace mrv::player
