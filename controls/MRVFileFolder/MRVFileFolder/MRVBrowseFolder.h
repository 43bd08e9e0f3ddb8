#pragma once
// The folder picker of the desktop programs: the system's folder chooser on
// this machine (gbl_BrowseFolder, whose test hook answers it), or, with
// Remote set, the folders of the server the remote command channel reaches.
//
//   MRVBrowseFolder b;
//   const QString folder = b.Browse(current, this);
//   if (!folder.isEmpty()) ...
#include <QString>

#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

namespace mrv::client {

class MRVBrowseFolder {
public:
    bool Remote = false;
    QString RemoteHost;
    std::int32_t RemotePort = 900;
    QString RemotePassword;

    // Shows the picker modally from `start`; the chosen folder, or "" when
    // the user cancels.
    QString Browse(const QString& start, QWidget* owner = nullptr) const;

    // Called with the server's folder list before it is shown (tests answer
    // it: its list is a QListWidget, its keys a QDialogButtonBox).
    static std::function<void(QDialog&)>& remoteHook();
};

} // namespace mrv::client
