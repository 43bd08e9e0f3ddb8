#pragma once
// CLDAP: the directory login. LDAPLogin checks a user name and password
// against the LDAP directory named in the suite key (LDAPURL, LDAPDomain,
// LDAPServerName) and gives the user's role ("ADMIN", "OPERATOR",
// "VIEWER"), privilege mask and allowed time window, all from the directory;
// the built-in user "offline" is checked against its stored password in
// table sc instead. The trace members record what users do: a message goes
// to the trace server (LDAPTraceURL) or, offline, to the day's offline log
// "log/offlineYYYYMMDD.log" below OffLinePath, which is uploaded to the
// trace server, and deleted, once the server accepts a message again.
//
// With Remote set, login, trace and configuration notices go to a publishing
// service as commands 30, 31 and 11 of the remote command channel.
//
// Results: 0 done; -1 refused or failed (a login whose directory cannot be
// reached too); -2 a search base missing, or (password change) the
// directory not reachable; -3 access refused by the directory; -4
// (password change) the current password is wrong.
#include "channel/RemoteChannel.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace mrv::platform {
class NamedMutex;
}

namespace mrv::brennix {

class C_DBConnection;
class CSocket;

class CLDAP : public RemoteChannel {
public:
    CLDAP();
    ~CLDAP() override;

    // Folder that holds the offline log folder "log".
    const QString& OffLinePath() const { return offLinePath_; }
    void setOffLinePath(const QString& path) { offLinePath_ = path; }
    bool OfflineMode() const { return offlineMode_; }
    void setOfflineMode(bool on) { offlineMode_ = on; }

    // Masks given to a role group that carries none, and to "offline".
    QString ADMINpriv() const { return QStringLiteral("0"); }
    QString OPERATORpriv() const { return QStringLiteral("4194303"); }
    QString VIEWERpriv() const { return QStringLiteral("2506824"); }
    QString OFFLINEpriv() const { return QStringLiteral("8"); }

    // The open connection to the shared database (table sc); not owned.
    void setDBConn(C_DBConnection* connection) { db_ = connection; }

    // Origin written with each trace message.
    const QString& URLFrom() const { return urlFrom_; }
    void setURLFrom(const QString& origin) { urlFrom_ = origin; }

    std::int16_t LDAPLogin(QString& p_usr, QString& p_pwd, QString& p_privName, QString& p_privs,
                           QString& p_InitTime, QString& p_endTime);
    // Changes the password of p_usr from p_pwd to p_Newpwd.
    std::int16_t ChangeLDAPUserPwd(QString& p_usr, QString& p_pwd, const QVariant& p_Newpwd);
    // Remote only: sets a named event of the server (command 11).
    std::int16_t ChangeLDAPConf(const QString& p_arg);

    // Trace members. p_msg holds three NUL-separated fields, the user first.
    std::int16_t LDAPTrace(const QString& p_msg);
    std::int32_t SendTrace(QString& l_arg, QString& p_URLFrom);
    std::int16_t CloseOfflineLogFile();
    std::int16_t SendOfflineFile();
    std::int16_t LockOfflineLog(const QString& p_filenm = QString());
    std::int16_t UnLockOfflineLog();

    // The text of the last complete reply (command channel or trace server).
    QString replyText() const;

    // The largest offline log; a record that would pass it is refused.
    static constexpr qint64 kMaxLogSize = 2147483647;

protected:
    bool acceptsReplyCode(std::int32_t code) const override { return code == 11 || code == 30 || code == 31; }
    bool decodesReply() const override { return true; }

private:
    std::int16_t loginOffline(const QString& password, QString& privName, QString& privs, QString& start,
                              QString& end);
    std::int16_t loginDirectory(const QString& user, const QString& password, QString& privName, QString& privs,
                                QString& start, QString& end);
    std::int16_t changeOffline(const QString& password, const QString& newPassword);
    bool offlinePasswordIsRight(const QString& password);
    std::int16_t writeOfflineRecord(const QString& message);
    bool readTraceReply();
    // Today's offline log name, "offlineYYYYMMDD.log".
    static QString todaysLogName();
    QString logFolder() const;

    QString offLinePath_;
    bool offlineMode_ = false;
    C_DBConnection* db_ = nullptr;
    QString urlFrom_;

    std::unique_ptr<CSocket> traceSocket_;
    QString logName_;
    std::unique_ptr<mrv::platform::NamedMutex> logMutex_;
    bool logLocked_ = false;
    bool uploadDone_ = false;
};

} // namespace mrv::brennix
