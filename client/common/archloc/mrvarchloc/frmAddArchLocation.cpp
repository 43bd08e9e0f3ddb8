/*
 * Lets the user add a row to the archlocations table: a name, a folder and, for a network share, a
 * login. Show runs the dialog modally; its OK key checks the fields, then InsertArchLocation
 * passes them to the static InsertLocation, which picks the id and writes the row in one
 * transaction. A local folder is rewritten through ApplyShareMounts when editing ends and is
 * refused when it holds recordings; with Remote set, both steps are skipped. FollowShareMounts
 * gives the same rewriting to a folder field outside this dialog.
 */
#include "mrvarchloc/frmAddArchLocation.h"

#include "camera/WriteTransaction.h"

#include "MRVFileFolder/MRVBrowseFolder.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "files/modNetShare.h"
#include "recording/RecordingRoots.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace mrv::client {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::WriteTransaction;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

// An empty field is stored as SQL null, not as an empty string.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

bool frmAddArchLocation::IsSharePath(const QString& folder)
{
    // The literal is two backslashes, and something must follow them: "\\nas" counts as a share,
    // the bare "\\" does not, nor does a path with forward slashes such as "//nas".
    return folder.size() > 2 && folder.startsWith(QLatin1String("\\\\"));
}

void frmAddArchLocation::ApplyShareMounts(QLineEdit* folder)
{
    const QString shared = QString::fromStdString(mrv::brennix::modNetShare::SharePathOf(folder->text().toStdString()));
    // Setting the text emits textChanged and moves the cursor, so a folder that needs no rewriting
    // is left alone.
    if (shared != folder->text())
        folder->setText(shared);
}

namespace {
// Rewrites the folder as the field loses the focus, before what else watches
// the field sees its text (the filter installed last runs first), so that a
// page's log entry names what is stored.
class ShareMountFollower : public QObject {
public:
    // The field is the parent, so the filter lives exactly as long as the field it watches and
    // nobody else has to delete it.
    explicit ShareMountFollower(QLineEdit* folder) : QObject(folder), folder_(folder) { folder->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == folder_ && event->type() == QEvent::FocusOut)
            frmAddArchLocation::ApplyShareMounts(folder_);
        // The event is passed on, not consumed: the field needs its own focus-out handling to end
        // the edit and emit editingFinished.
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* folder_;
};
} // namespace

void frmAddArchLocation::FollowShareMounts(QLineEdit* folder)
{
    // Owned by the field through its parent, so the pointer is not kept. Call this after the
    // field's other event filters are installed, as the last one installed runs first.
    new ShareMountFollower(folder);
    // Return ends the edit without moving the focus, so the filter misses it; this connection
    // covers that case. With the field as context, it ends when the field is destroyed.
    QObject::connect(folder, &QLineEdit::editingFinished, folder, [folder] { ApplyShareMounts(folder); });
}

frmAddArchLocation::frmAddArchLocation(mrv::brennix::C_DBConnection& db, QWidget* owner) : QDialog(owner), db_(db)
{
    setObjectName(QStringLiteral("frmAddArchLocation"));
    setWindowTitle(QStringLiteral("Archiving"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    auto* g = new QGridLayout(this);
    Txt_Name = new QLineEdit(this);
    Txt_Name->setObjectName(QStringLiteral("Txt_Name"));
    Txt_Dir = new QLineEdit(this);
    Txt_Dir->setObjectName(QStringLiteral("Txt_Dir"));
    Cmd_Dir = new QPushButton(QStringLiteral("...."), this);
    Cmd_Dir->setObjectName(QStringLiteral("Cmd_Dir"));
    Frame4 = new QGroupBox(QStringLiteral("393"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto* f = new QGridLayout(Frame4);
    Label5 = new QLabel(QStringLiteral("104:"), Frame4);
    Label4 = new QLabel(QStringLiteral("105:"), Frame4);
    txt_usr = new QLineEdit(Frame4);
    txt_usr->setObjectName(QStringLiteral("txt_usr"));
    txt_usr->setMaxLength(16);
    txt_pwd = new QLineEdit(Frame4);
    txt_pwd->setObjectName(QStringLiteral("txt_pwd"));
    txt_pwd->setMaxLength(16);
    txt_pwd->setEchoMode(QLineEdit::Password);
    f->addWidget(Label5, 0, 0);
    f->addWidget(Label4, 0, 1);
    f->addWidget(txt_usr, 1, 0);
    f->addWidget(txt_pwd, 1, 1);
    Cmd_end = new QPushButton(QStringLiteral("301"), this);
    Cmd_end->setObjectName(QStringLiteral("Cmd_end"));
    // Return in the folder field first emits editingFinished, so the share rewriting below has run
    // before this key's checks read the text.
    Cmd_end->setDefault(true);
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    g->addWidget(new QLabel(QStringLiteral("114:"), this), 0, 0, 1, 3);
    g->addWidget(Txt_Name, 1, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("234:"), this), 2, 0, 1, 3);
    g->addWidget(Txt_Dir, 3, 0, 1, 2);
    g->addWidget(Cmd_Dir, 3, 2);
    g->addWidget(Frame4, 4, 0, 1, 3);
    g->addWidget(Cmd_end, 5, 1);
    g->addWidget(Cmd_cancel, 5, 2);
    mrv::lang::mdl_ml::TranslateForm(this);
    // The folder starts empty, which is no share, and textChanged has not fired yet, so the login
    // fields are switched off by hand.
    EnableCredentials(false);

    // textChanged also fires for setText, so a folder that was browsed to or rewritten to its
    // share path switches the login fields too, not only a typed one.
    connect(Txt_Dir, &QLineEdit::textChanged, this, [this](const QString& t) { EnableCredentials(IsSharePath(t)); });
    connect(Cmd_Dir, &QPushButton::clicked, this, [this] {
        MRVBrowseFolder picker;
        // The remote fields are read at the click, not when the dialog is built, because Show
        // fills them in after the constructor has returned.
        picker.Remote = Remote;
        picker.RemoteHost = RemoteHost;
        picker.RemotePort = RemotePort;
        picker.RemotePassword = RemotePassword;
        const QString folder = picker.Browse(Txt_Dir->text(), this);
        if (folder.isEmpty())
            return;
        Txt_Dir->setText(folder);
        // A folder of the server's machine is no mount of this one.
        if (!Remote)
            ApplyShareMounts(Txt_Dir);
        Txt_Dir->setFocus();
    });
    connect(Txt_Dir, &QLineEdit::editingFinished, this, [this] {
        if (!Remote)
            ApplyShareMounts(Txt_Dir);
    });
    connect(Cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Cmd_end, &QPushButton::clicked, this, [this] {
        if (Txt_Name->text().isEmpty() || Txt_Dir->text().isEmpty()) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(533), QMessageBox::Ok);
            return;
        }
        // A folder of the server's machine is checked by the server's
        // retention tool when it archives.
        if (!Remote && HoldsRecordings(db_, Txt_Dir->text())) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                            GetText(29930).arg(Txt_Dir->text()), QMessageBox::Ok);
            return;
        }
        // The dialog closes only once the row is committed.
        if (InsertArchLocation())
            accept();
    });
}

void frmAddArchLocation::EnableCredentials(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Frame4, txt_usr, txt_pwd, Label4, Label5})
        w->setEnabled(enabled);
}

// Tests the folder against the configured recording roots plus the paths named in the ref and
// progcam tables. The union drops paths that occur twice, and rows without a path are skipped.
bool frmAddArchLocation::HoldsRecordings(mrv::brennix::C_DBConnection& db, const QString& folder)
{
    mrv::brennix::RecordingRoots roots = mrv::brennix::RecordingRoots::Configured();
    C_Rcd r;
    if (r.OpenRcd(Sql("select pth from ref union select pth from progcam"), db) == 0) {
        for (; !r.RECEOF(); r.MoveNext())
            if (!r.Values(0).isNull())
                roots.add(r.Values(0).toString().toStdString());
        r.CloseRcd();
    }
    return roots.holdsFolder(folder.toStdString());
}

// Returns the new id, or -1 with the reason in `why`, which must not be null and is written only
// on failure. It needs no dialog, so the checks for empty fields and recordings are up to the
// caller.
std::int32_t frmAddArchLocation::InsertLocation(mrv::brennix::C_DBConnection& db, const QString& name, const QString& folder,
                                                const QString& user, const QString& password, QString* why)
{
    // The highest id and the insert in one transaction: two windows adding
    // at once never take the same id.
    WriteTransaction tx(db);
    if (!tx.begin()) {
        *why = tx.error();
        return -1;
    }
    // Stays 0 for an empty table, where max(id) yields one row holding null. Otherwise it is one
    // above the highest: ids 0 and 5 give 6, so gaps are not refilled, and 32767 gives 32768,
    // which is refused below.
    int id = 0;
    {
        C_Rcd r;
        if (r.OpenRcd(Sql("select max(id) from archlocations"), db) != 0) {
            *why = db.lastError();
            return -1;
        }
        if (!r.RECEOF() && !r.Values(0).isNull())
            id = r.Values(0).toInt() + 1;
        r.CloseRcd();
    }
    // The id is a 16-bit column: a table at its end takes no further row.
    if (id > std::numeric_limits<std::int16_t>::max()) {
        *why = QStringLiteral("no archive location id is left");
        return -1;
    }
    // Values travel bound, so names and folders are stored exactly as
    // typed; a login means something only for a share.
    const bool share = IsSharePath(folder);
    Sql insert("insert into archlocations (id,nm,path,usr,pwd) values (?,?,?,?,?)");
    insert << id << name << folder << textOrNull(share ? user : QString()) << textOrNull(share ? password : QString());
    if (!tx.exec(insert) || !tx.commit()) {
        *why = tx.error();
        return -1;
    }
    return id;
}

bool frmAddArchLocation::InsertArchLocation()
{
    QString why;
    // 0 is a valid id, given to the first location, so success is tested with >= 0.
    if (InsertLocation(db_, Txt_Name->text(), Txt_Dir->text(), txt_usr->text(), txt_pwd->text(), &why) >= 0)
        return true;
    // Nothing was stored: the dialog stays with what was typed.
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), why, QMessageBox::Ok);
    return false;
}

void frmAddArchLocation::Show(mrv::brennix::C_DBConnection& db, QWidget* owner, bool remote, const QString& host,
                              std::int32_t port, const QString& password)
{
    // The dialog lives on the stack and exec blocks until it closes. The outcome is not returned,
    // so a caller that lists locations has to read the table again.
    frmAddArchLocation dialog(db, owner);
    dialog.Remote = remote;
    dialog.RemoteHost = host;
    dialog.RemotePort = port;
    dialog.RemotePassword = password;
    dialog.exec();
}

} // namespace mrv::client
