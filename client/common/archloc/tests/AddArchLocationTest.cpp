// The archive location dialog on a small SQLite installation: the next id,
// names and folders stored as typed, the credentials of share folders, and
// what keeps the dialog open (an empty field, a refused insert).
#include "mrvarchloc/frmAddArchLocation.h"

#include "desktoptest/DesktopTest.h"

#include "database/C_DBConnection.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A bind mount of `from` on `to`, undone with the object; bound() is false
// where the test may not mount.
class BindMount {
public:
    BindMount(const QString& from, const QString& to) : to_(QFile::encodeName(to))
    {
        QDir().mkpath(to);
        bound_ = ::mount(QFile::encodeName(from).constData(), to_.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (bound_)
            ::umount2(to_.constData(), MNT_DETACH);
    }
    bool bound() const { return bound_; }

private:
    QByteArray to_;
    bool bound_ = false;
};

using mrv::client::frmAddArchLocation;
using mrv::lang::mdl_ml::GetText;

struct Home : mrv::desktoptest::TestHome {
    mrv::brennix::C_DBConnection db;
    mrv::desktoptest::ScriptedBoxes boxes;
    Home()
    {
        EXPECT_TRUE(openConnection(db));
        exec("delete from archlocations");
    }
};

// Fills and confirms a dialog; whether it closed.
bool add(Home& home, const QString& name, const QString& folder, const QString& user = {},
         const QString& password = {})
{
    frmAddArchLocation dialog(home.db);
    dialog.show();
    dialog.Txt_Name->setText(name);
    dialog.Txt_Dir->setText(folder);
    dialog.txt_usr->setText(user);
    dialog.txt_pwd->setText(password);
    dialog.Cmd_end->click();
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

TEST(AddArchLocation, StoresTheNextIdAndTheTextsAsTyped)
{
    struct Case {
        QStringList before; // ids already there
        QString id;
    };
    for (const Case& c : {Case{{}, "0"}, Case{{"-1"}, "0"}, Case{{"-1", "0", "1"}, "2"}}) {
        Home home;
        for (const QString& id : c.before)
            home.exec(mrv::brennix::Sql("insert into archlocations (id,nm,path) values (?,'x','/x')") << id.toInt());
        ASSERT_TRUE(add(home, "D'Arcy's vault", "/srv/o'neil"));
        EXPECT_EQ(home.rows("select nm||'|'||path||'|'||coalesce(usr,'NULL')||'|'||coalesce(pwd,'NULL') from "
                            "archlocations where id=" + c.id),
                  QStringList{"D'Arcy's vault|/srv/o'neil|NULL|NULL"})
            << c.before.join(',').toStdString();
    }
}

TEST(AddArchLocation, ShareFoldersTakeCredentialsOfAtMostSixteenCharacters)
{
    Home home;
    frmAddArchLocation dialog(home.db);
    dialog.show();
    struct Case {
        const char* folder;
        bool enabled;
    };
    for (const Case& c : {Case{"\\\\", false}, Case{"\\\\s", true}, Case{"/srv/rec", false}, Case{"", false}}) {
        dialog.Txt_Dir->setText(QString::fromLatin1(c.folder));
        EXPECT_EQ(dialog.txt_usr->isEnabled(), c.enabled) << c.folder;
        EXPECT_EQ(dialog.Frame4->isEnabled(), c.enabled) << c.folder;
    }
    EXPECT_EQ(dialog.txt_usr->maxLength(), 16);
    EXPECT_EQ(dialog.txt_pwd->maxLength(), 16);
    EXPECT_EQ(dialog.txt_pwd->echoMode(), QLineEdit::Password);
    dialog.close();

    // Credentials kept while disabled are stored with the row.
    ASSERT_TRUE(add(home, "Share", "\\\\srv\\arch", "op", "S3cret"));
    EXPECT_EQ(home.rows("select usr||'|'||pwd from archlocations where nm='Share'"), QStringList{"op|S3cret"});
    EXPECT_FALSE(home.boxes.messages.join(' ').contains("S3cret"));
}

// A folder under a share mounted here is stored as the share, and takes its
// login; a folder of a remote server's machine is no mount of this one and
// stays as typed.
TEST(AddArchLocation, AFolderUnderAMountedShareBecomesTheShare)
{
    Home home;
    const QString mount = home.path("mnt/arch");
    QDir().mkpath(mount);
    QFile config(home.path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("[Shares]\r\n\\\\nas\\arch=%1\r\n").arg(mount).toUtf8());
    config.close();
    for (const bool remote : {false, true}) {
        frmAddArchLocation dialog(home.db);
        dialog.Remote = remote;
        dialog.show();
        dialog.Txt_Dir->setText(mount + "/old");
        emit dialog.Txt_Dir->editingFinished();
        EXPECT_EQ(dialog.Txt_Dir->text(), remote ? mount + "/old" : QStringLiteral("\\\\nas\\arch\\old")) << remote;
        EXPECT_EQ(dialog.txt_usr->isEnabled(), !remote);
        dialog.close();
    }
}

// An archive location never lands on recordings: a recording folder of
// config.ini or of a camera, however spelled, and what lies below it are
// refused with a message and nothing stored; a folder beside them is taken.
// A folder of a remote server's machine is the server's to check.
TEST(AddArchLocation, AFolderThatHoldsRecordingsIsRefused)
{
    Home home;
    home.loadChangedTexts({});
    const QString rec = home.path("rec");
    const QString cam = home.path("cameras/gate");
    for (const QString& f : {rec + "/sub", cam, home.path("rec2")})
        QDir().mkpath(f);
    ASSERT_TRUE(QFile::link(rec, home.path("link")));
    QFile config(home.path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("[Recording]\r\nFolder1=%1\r\n").arg(rec).toUtf8());
    config.close();
    // The administrator's file, as the suite reads it only then.
    ASSERT_TRUE(config.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    home.exec(mrv::brennix::Sql("insert into ref (cod, nm, pth) values (1, 'Gate', ?)") << cam);
    // The recording folder and a camera's folder under other names, as the
    // retention tool tells them by device and inode.
    const BindMount boundRec(rec, home.path("mnt/rec"));
    const BindMount boundCam(cam, home.path("mnt/gate"));
    struct Case {
        QString folder;
        bool remote;
        bool refused;
    };
    std::vector<Case> cases = {
        {rec, false, true},
        {rec + "/.", false, true},
        {home.path("link"), false, true},
        {rec + "/sub", false, true},
        {cam, false, true},
        {home.path("rec2"), false, false},
        {rec, true, false},
    };
    if (boundRec.bound() && boundCam.bound())
        cases.insert(cases.end(), {{home.path("mnt/rec"), false, true},
                                   {home.path("mnt/rec/sub"), false, true},
                                   {home.path("mnt/gate"), false, true}});
    else
        std::printf("bind mounts cannot be made here (%s): their cases are left out\n", std::strerror(errno));
    int stored = 0;
    for (const Case& c : cases) {
        const qsizetype boxes = home.boxes.messages.size();
        frmAddArchLocation dialog(home.db);
        dialog.Remote = c.remote;
        dialog.show();
        dialog.Txt_Name->setText("Vault");
        dialog.Txt_Dir->setText(c.folder);
        dialog.Cmd_end->click();
        EXPECT_EQ(dialog.isVisible(), c.refused) << c.folder.toStdString();
        stored += !c.refused;
        EXPECT_EQ(home.rows("select count(*) from archlocations"), QStringList{QString::number(stored)})
            << c.folder.toStdString();
        if (c.refused) {
            ASSERT_EQ(home.boxes.messages.size(), boxes + 1) << c.folder.toStdString();
            EXPECT_TRUE(home.boxes.messages.last().startsWith("The folder " + c.folder + " holds recordings"))
                << home.boxes.messages.last().toStdString();
        }
        dialog.close();
    }
}

TEST(AddArchLocation, AnEmptyFieldOrARefusedInsertKeepsTheDialogOpen)
{
    Home home;
    EXPECT_FALSE(add(home, "", "/srv/rec"));
    EXPECT_FALSE(add(home, "Vault", ""));
    EXPECT_EQ(home.boxes.messages, (QStringList{GetText(533), GetText(533)}));
    // The database refuses the row: nothing stored, the dialog stays with
    // what was typed; the password is never shown.
    home.exec("create trigger refuse before insert on archlocations begin select raise(abort,'disk full'); end");
    frmAddArchLocation dialog(home.db);
    dialog.show();
    dialog.Txt_Name->setText("Vault");
    dialog.Txt_Dir->setText("\\\\srv\\vault");
    dialog.txt_pwd->setText("S3cret");
    dialog.Cmd_end->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Txt_Name->text(), QStringLiteral("Vault"));
    EXPECT_EQ(home.boxes.messages.size(), 3);
    EXPECT_FALSE(home.boxes.messages.last().contains("S3cret"));
    EXPECT_EQ(home.rows("select count(*) from archlocations"), QStringList{"0"});
    // The last id is taken: no further row.
    home.exec("drop trigger refuse");
    home.exec("insert into archlocations (id,nm,path) values (32767,'last','/l')");
    dialog.Cmd_end->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(home.rows("select count(*) from archlocations"), QStringList{"1"});
}

} // namespace
