#pragma once
// The file picker of the desktop programs: the system's file dialog on this
// machine, or, with Remote set, a list of the folders and files of the
// server the remote command channel reaches (a client working on a remote
// server picks that server's files).
//
//   MRVCommonDialog d;
//   d.InitDir = folder;
//   d.Filter = "Pictures (*.bmp;*.gif)|*.bmp;*.gif|Lists (*.txt)|*.txt";
//   d.ShowOpen(this);
//   if (!d.FileName().isEmpty()) ...
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

class QWidget;

namespace mrv::client {

class MRVCommonDialog {
public:
    bool Remote = false;
    QString RemoteHost;
    std::int32_t RemotePort = 900;
    QString RemotePassword;
    // Where the dialog starts (remote: a folder of the server; empty starts
    // at its drives).
    QString InitDir;
    // Pairs of a description and its patterns (";"-separated), all "|"-separated.
    QString Filter;
    // With CancelError, a cancel (or closing the remote list's window) ends
    // ShowOpen by throwing Cancelled, so a caller can tell it from a choice.
    bool CancelError = false;

    struct Cancelled : std::runtime_error {
        Cancelled() : std::runtime_error("the file dialog was cancelled") {}
    };

    // Shows the dialog and waits; FileName is the chosen file's full path,
    // "" when cancelled.
    void ShowOpen(QWidget* parent = nullptr);
    const QString& FileName() const { return fileName_; }

    // The name filters of a Filter text ("Pictures (*.bmp *.gif)"), in order.
    static QStringList NameFilters(const QString& filter);
    // The patterns of each pair ("*.bmp", "*.gif"), in the order of the pairs.
    static QList<QStringList> Patterns(const QString& filter);

private:
    QString fileName_;
};

} // namespace mrv::client
