#pragma once
// Adds one archive location: a name and a folder (typed or picked, on the
// machine worked on), with a user and a password for a share folder
// ("\\server\share..."). OK stores the row with the next id and closes; an
// empty name or folder (message 533), a folder that holds recordings
// (message 29930) or a refused insert keeps the dialog open with what was
// typed. The opener reloads its own list afterwards.
#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmAddArchLocation : public QDialog {
    Q_OBJECT
public:
    frmAddArchLocation(mrv::brennix::C_DBConnection& db, QWidget* owner = nullptr);

    // Where the folder picker looks: this machine or the server.
    bool Remote = false;
    QString RemoteHost;
    std::int32_t RemotePort = 900;
    QString RemotePassword;

    QLineEdit* Txt_Name = nullptr;
    QLineEdit* Txt_Dir = nullptr;
    QPushButton* Cmd_Dir = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    // Shows the dialog modally over `owner`, its folder picker looking at
    // this machine or at the server named.
    static void Show(mrv::brennix::C_DBConnection& db, QWidget* owner, bool remote, const QString& host,
                     std::int32_t port, const QString& password);

    // Whether a folder text is a share path (credentials apply).
    static bool IsSharePath(const QString& folder);
    // A folder field names a share, not this machine's mount of it: a folder
    // under a mounted share becomes the share's path, when the field is left
    // (Follow; call it after whatever else watches the field's focus) or at
    // once (Apply).
    static void FollowShareMounts(QLineEdit* folder);
    static void ApplyShareMounts(QLineEdit* folder);
    // Whether `folder` of this machine is, or lies in, a folder recordings
    // are kept in (the recording folders of config.ini, the cameras' and
    // programs' folders), however it is spelled: no archive location, as
    // archiving there would copy recordings onto themselves (text 29930).
    static bool HoldsRecordings(mrv::brennix::C_DBConnection& db, const QString& folder);
    // Stores a location under the next id (one above the highest, 0 for the
    // first; ids are 16-bit): the id, or -1 with the reason in *why. The
    // user and password are kept only for a share folder.
    static std::int32_t InsertLocation(mrv::brennix::C_DBConnection& db, const QString& name, const QString& folder,
                                       const QString& user, const QString& password, QString* why);

private:
    void EnableCredentials(bool enabled);
    bool InsertArchLocation();

    mrv::brennix::C_DBConnection& db_;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
};

} // namespace mrv::client
