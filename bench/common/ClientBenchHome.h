#pragma once
// A private installation for the benchmarks of the client's windows: the
// fan-out camera on loopback (one encode for every client), a temporary
// MORVANE_HOME with a new database, and cameras on it with their default
// H.264 profile, its user logged in.
#include "BenchLogin.h"
#include "CameraPeer.h"

#include "mrvclient/CameraTables.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <mrv/test/TestPaths.h>

namespace mrv::bench {

class ClientBenchHome {
    QTemporaryDir home_;

public:
    // Declared before the database, which closes before the folder goes.
    FanOutCamera camera;

    // Starts the camera (320x240 H.264 at 25 fps), makes the database and
    // logs the user in; false after a message on stderr.
    bool start()
    {
        port = camera.start("320x240");
        if (port <= 0)
            return false;
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        const QString dbPath = home_.filePath("vureda.ddd");
        QString error;
        if (!mrv::brennix::SharedDatabase::create(dbPath, &error) || !db.ADODBConnection()->open(dbPath, &error)) {
            std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
            return false;
        }
        mrv::client::modVersion::SetAppVersion();
        return logInWithLoginsOff(db);
    }

    // Camera `code` on the peer, named `name`.
    void addCamera(int code, const QString& name)
    {
        db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) values "
                                     "(?,?,'AXIS','AXIS M1065-L Network Camera','127.0.0.1',?,0,0,'',?)")
                   << code << name << port << port);
        db.Execute(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                                     "values (?,0,'##DEFAULT##',5,0,25,50,15)")
                   << code);
    }

    // The camera's stream, as ffmpeg reads it.
    std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(port) + "/h264"; }

    int port = 0;
    mrv::brennix::C_DBConnection db;
};

} // namespace mrv::bench
