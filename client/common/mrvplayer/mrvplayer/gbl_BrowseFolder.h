#pragma once
// The folder chooser: returns the chosen folder, or an empty text when the
// user cancels. It opens on the start folder when that folder exists.
#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace mrv::player::gbl_BrowseFolder {

// The start folder as the chooser takes it: a trailing "/" removed (the root
// keeps it); empty when it does not exist.
QString StartFolder(const QString& start);

QString BrowseForFolder(const QString& start, QWidget* owner);

// Called with the chooser before it is shown (tests answer it).
void setDialogHook(std::function<void(QFileDialog&)> hook);

} // namespace mrv::player::gbl_BrowseFolder
