#pragma once
// A private installation for the live viewer's tests: cameras, users and
// their rights on a fixture database, and viewers on it that keep their
// user-log entries.
#include "liveviewer/ViewerStream.h"
#include "liveviewer/frmCamViewerb.h"

#include "desktoptest/DesktopTest.h"

#include "mrvclient/CameraTables.h"
#include "mrvlogin/UserState.h"

#include "Quillon/C_Cam.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <optional>
#include <vector>

namespace mrv::client::test {

using mrv::client::frmCamViewerb;

constexpr std::int32_t kLive = frmCamViewerb::kRightLive;
constexpr const char* kAxisModel = "AXIS M1065-L Network Camera";

// An installation with cameras and users, and viewers on its database that
// keep their user-log entries.
class ViewerHome : public mrv::desktoptest::TestHome {
public:
    ViewerHome()
    {
        mrv::client::modVersion::SetAppVersion();
        EXPECT_TRUE(openConnection(db));
        mrv::login::g_UserName = QStringLiteral("root");
    }
    ~ViewerHome()
    {
        expectUserLogShows();
        for (const QPointer<frmCamViewerb>& v : viewers)
            delete v.data();
        db.CloseDB();
        mrv::login::g_UserName.clear();
    }

    // A camera of `brand` on 127.0.0.1:`port`; `stream` and `qu` are its own
    // stream type and resolution (the default profile).
    void addCamera(int code, const QString& brand, int port = 1, int stream = 5, int num = 0, int flags = 0,
                   int qu = 0)
    {
        exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                               "values (?,?,?,?,'127.0.0.1',?,?,?,'',?)")
             << code << QStringLiteral("Camera %1").arg(code) << brand << QString::fromLatin1(kAxisModel) << port
             << num << flags << port);
        exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                               "values (?,0,'##DEFAULT##',?,?,25,50,15)")
             << code << stream << qu);
    }
    // Camera 1, `name`, streaming `stream` from 127.0.0.1:`port` and
    // recording into the home's rec/ folder: 48 hours kept, watermarked,
    // access code R7, expiry action 2.
    void addRecordedCamera(int port, int stream, const QString& name = QStringLiteral("Gate"))
    {
        exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport,pth,rtm,wm,rs,"
                               "whenexpired) values (1,?,'AXIS',?,'127.0.0.1',?,0,0,'',?,?,48,1,'R7',2)")
             << name << QString::fromLatin1(kAxisModel) << port << port << path("rec"));
        exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                               "values (1,0,'##DEFAULT##',?,0,25,50,15)")
             << stream);
    }
    // A user listed on every camera, with `priv` on camera `code`.
    void grant(const QString& user, int code, std::int32_t priv)
    {
        if (rows(mrv::brennix::Sql("select cod from sc where cod=?") << user).isEmpty())
            addUser(user, QStringLiteral("secret-%1").arg(user), 1 << 22);
        exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,priv,usr) values (?,1,?,?)") << code << priv << user);
    }
    QStringList rows(const mrv::brennix::Sql& sql) const
    {
        QStringList out;
        mrv::brennix::C_Rcd rcd;
        auto& conn = const_cast<mrv::brennix::C_DBConnection&>(db);
        if (rcd.OpenRcd(sql, conn) == 0)
            for (; !rcd.RECEOF(); rcd.MoveNext())
                out << rcd.Values(0).toString();
        rcd.CloseRcd();
        return out;
    }

    frmCamViewerb* viewer(const QString& user = QStringLiteral("root"))
    {
        // Closed windows delete themselves; the rest go with the home.
        auto* v = new frmCamViewerb;
        viewers.push_back(v);
        v->setDBConn(&db);
        v->setUserName(user);
        if (recTextInFile)
            v->recTextInFile = recTextInFile;
        v->writeUserLog = userLogWriter();
        return v;
    }

    // Event texts in the viewers' recordings, given to each viewer made
    // afterwards: none unless a test asks (reset: the installation's flag).
    std::optional<bool> recTextInFile = false;
    mrv::brennix::C_DBConnection db;
    std::vector<QPointer<frmCamViewerb>> viewers;
};

// The address the camera's own driver gives for a stream type.
inline QString addressOf(ViewerHome& home, int code, std::uint8_t streamType, std::uint8_t res)
{
    mrv::brennix::C_DBCam record;
    record.setDBConn(&home.db);
    EXPECT_EQ(record.LoadCamera(static_cast<std::int16_t>(code)), 0);
    auto driver = mrv::client::ViewerStream::DriverFor(record);
    return mrv::client::ViewerStream::For(*driver, record, streamType, res, false).url;
}

} // namespace mrv::client::test
