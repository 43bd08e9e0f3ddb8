#pragma once
// The installation the maps tests run on: a new database at level 70, the
// default map picture installed, root logged in with logins off, the map
// windows' connection on it, and the user-log entries the windows write
// kept as "<id> <text>".
#include "desktoptest/DesktopTest.h"

#include "maps/MapData.h"
#include "maps/frmMaps.h"

#include "mrvlogin/UserState.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace mrv::mapstest {

using mrv::brennix::Sql;
using mrv::client::frmMaps;
namespace maps = mrv::client::maps;

class MapsHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::brennix::CGlobal::setGlobalVersion(70);
        setUser(QStringLiteral("root"), 0, false);
        QString error;
        ASSERT_TRUE(home.openConnection(db));
        ASSERT_TRUE(maps::InstallDefaultPicture(&error)) << error.toStdString();
        frmMaps::Hooks() = {};
        frmMaps::Hooks().connection = [this] { return &db; };
        frmMaps::ResetPasswordDelays();
    }
    void TearDown() override
    {
        for (const QPointer<frmMaps>& w : windows_)
            delete w.data();
        windows_.clear();
        frmMaps::Hooks() = {};
        frmMaps::Clock() = [] { return std::chrono::steady_clock::now(); };
        db.CloseDB();
        setUser(QString(), 0, false);
    }

    static void setUser(const QString& name, std::int32_t privs, bool loginsOn)
    {
        mrv::login::g_UserName = name;
        mrv::login::g_UserPrivs = privs;
        mrv::login::g_UsersOn = loginsOn;
    }
    void exec(const Sql& sql) { ASSERT_EQ(db.Execute(sql), 0) << sql.text().toStdString(); }
    QStringList rows(const QString& sql) const { return home.rows(sql); }

    // A picture of `w` x `h` in the maps folder.
    QString picture(const QString& name, int w, int h, const char* format = "JPG") const
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(230, 220, 200));
        const QString path = maps::MapsFolder() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // A map window whose user-log entries land in `log`.
    frmMaps* window()
    {
        auto* w = new frmMaps;
        w->writeUserLog = home.userLogWriter();
        w->resize(640, 480);
        windows_ << w;
        return w;
    }
    // Entries whose id is `id`.
    QStringList logged(int id) const
    {
        QStringList out;
        for (const QString& l : log)
            if (l.section(QLatin1Char(' '), 0, 0).toInt() == id)
                out << l.section(QLatin1Char(' '), 1);
        return out;
    }
    // The index of the icon with `tag`, -1 when none.
    static int iconOf(const frmMaps& w, const QString& tag)
    {
        for (int i = 0; i < w.iconCount(); ++i)
            if (w.iconTag(i) == tag)
                return i;
        return -1;
    }
    static QString text(int n) { return mrv::lang::mdl_ml::GetText(n); }

    mrv::desktoptest::TestHome home;
    mrv::brennix::C_DBConnection db;
    QStringList& log = home.log; // the windows' user-log entries

private:
    QList<QPointer<frmMaps>> windows_;
};

} // namespace mrv::mapstest
