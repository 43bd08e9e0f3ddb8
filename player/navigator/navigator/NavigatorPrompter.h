#pragma once
// The dialogs the navigator's exports ask the user through: the save dialog
// of the AVI file and the compression options of the re-encoding export. They
// go through one replaceable object so that tests answer them.
#include "avi/CompressionOptions.h"

#include <QString>

class QWidget;

namespace mrv::navigator {

class NavigatorPrompter {
public:
    virtual ~NavigatorPrompter() = default;
    // The path chosen in the save dialog (opened in `folder` with `name`
    // proposed, filter in the "Title|*.ext" form); empty when cancelled. The
    // overwrite question is the window's own.
    virtual QString SaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                                 const QString& name);
    // The compression options dialog on `options`; false when cancelled.
    virtual bool ChooseCompression(QWidget* owner, mrv::avi::CompressionOptions& options);
};

// The prompter in use (the real dialogs unless a test set another).
NavigatorPrompter& prompter();
// Replaces it (nullptr: back to the real dialogs); the caller keeps ownership.
void setPrompter(NavigatorPrompter* prompter);

} // namespace mrv::navigator
