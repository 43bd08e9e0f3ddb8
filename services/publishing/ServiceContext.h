#pragma once
// What every command handler of the service works with: the one open
// connection to the shared database, the settings of table prms, the table
// of open files, the service log and the folders remote clients may use.
#include "FileTable.h"
#include "PathGuard.h"
#include "ServiceLog.h"
#include "transcode/TranscodeSessions.h"

#include "database/C_DBConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace mrv::lindqvar {

class ODRecording;

// The service's own version (the database generation it serves).
inline constexpr int kVersionMajor = 7;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 63;

class ServiceContext {
public:
    ServiceContext();
    ~ServiceContext();

    // Opens the shared database file: true when open.
    bool openDatabase(const QString& file, QString* error = nullptr);
    void closeDatabase();
    mrv::brennix::C_DBConnection& db() { return db_; }
    // The file openDatabase opened, for connections of their own.
    const QString& databaseFile() const { return databaseFile_; }

    // The value of a prms row as text ("" for NULL), or `fallback` when the
    // row is missing.
    QString GetPrmDef(const QString& name, const QString& fallback);
    // Replaces every row of the key by (name, value).
    bool SetPrm(const QString& name, const QString& value);

    // The check of every request: the password field (zero bytes removed)
    // against the setting PUB, without regard to case and in constant time.
    // An empty password matches only an empty or NULL setting; no PUB row
    // matches nothing.
    bool checkChannelPassword(const std::array<std::uint8_t, 16>& field);

    // The folders whose files remote clients may open, create and delete:
    // the folders config.ini names (those of [Publishing] read when the
    // context is made, the recording folders of [Recording] at each call;
    // never from anything a client can write) and the data subfolders of
    // the installation folder; programs, libraries, settings, what services
    // run or obey and the database file are never reached.
    PathGuard pathGuard() const;
    // The address the channel listens on (config.ini), "" for every one.
    const QString& bindAddress() const { return bindAddress_; }
    // Reads the settings of section [Publishing] of config.ini: BindAddress,
    // and every key whose name begins with "Folder" names a folder.
    void readConfig();
    // Why config.ini was not obeyed (anyone but the administrator could
    // have written it), "" when it was.
    const QString& configRefusal() const { return configRefusal_; }

    FileTable& files() { return files_; }
    ServiceLog& log() { return log_; }
    // The on-demand recordings (null until the service runs them).
    ODRecording* onDemand() const { return onDemand_; }
    void setOnDemand(ODRecording* recordings) { onDemand_ = recordings; }
    // The re-encoding and image-processing sessions of the connections.
    TranscodeSessions& sessions() { return sessions_; }

    // The service's installation folder (command 10, APPPATH).
    static QString appPath();

private:
    mrv::brennix::C_DBConnection db_;
    FileTable files_;
    ServiceLog log_;
    TranscodeSessions sessions_;
    QStringList folders_;
    QString bindAddress_;
    QString configRefusal_;
    QString databaseFile_;
    ODRecording* onDemand_ = nullptr;
};

} // namespace mrv::lindqvar
