#pragma once
// The dialogs a playback window asks the user through: the save dialog of
// a snapshot, the printer dialog and the description of a printed page. They
// go through one replaceable object so that tests answer them.
#include <QString>

class QPrinter;
class QWidget;

namespace mrv::player {

class frmImageDesc;

class PlaybackPrompter {
public:
    virtual ~PlaybackPrompter() = default;
    // The path chosen in the save dialog (opened in `folder` with `name`
    // proposed, filter `filter` in the "Title|*.ext|Title|*.ext" form); empty
    // when cancelled. `chosen` gets the index of the filter the user left
    // selected.
    virtual QString SaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                                 const QString& name, int* chosen);
    // Whether the system has a printer at all.
    virtual bool HavePrinter();
    // The printer dialog on `printer`; false when cancelled.
    virtual bool ChoosePrinter(QWidget* owner, QPrinter& printer);
    // Runs the description dialog until the user closes it.
    virtual void Describe(frmImageDesc& dialog);
};

// The prompter in use (the real dialogs unless a test set another).
PlaybackPrompter& prompter();
// Replaces it (nullptr: back to the real dialogs); the caller keeps ownership.
void setPrompter(PlaybackPrompter* prompter);

} // namespace mrv::player
