#pragma once
// The daily supervision record files in log/ of the installation: "yyyymmdd.sup"
// holds the items one after the other, "yyyymmdd.sph" one 16-byte entry per
// item (1-based item position, item length, OLE date of writing; all
// little-endian, no header). An item is Procid, msgType, MsgCode (bytes), the
// two text lengths (32-bit) and the two texts in Windows-1252. An item is
// named outside these files by its entry position: the 1-based byte offset of
// its entry in the .sph file (1, 17, 33 ...).
//
// The health monitors append (LockFile, WriteFile, UnLockFile, then SvcItm),
// the supervision service reads single items (LockFile, ReadFile, UnLockFile,
// then ReturnItm) and the console's log viewer whole days (InitFileToLog,
// ReadFileToLog, ReturnLogItm 0..LogReturnItmSz, UnLockFile). The day's
// named mutex "yyyymmdd.supMutex" serialises them across processes.
//
// Every operation returns 0 or -1 and throws nothing. Files are created with
// mode 0660.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace mrv::platform {
class NamedMutex;
}

namespace mrv::supervision {

// One index entry.
struct SupEntry {
    qint32 itemPos = 0; // 1-based byte offset of the item in the .sup file
    qint32 itemLen = 0; // 11 + dlen + ilen
    double time = 0;    // OLE automation date, local time
};

class C_Supfile {
public:
    // A file may not grow beyond this; a write that would pass it is refused.
    static constexpr qint64 kMaxFileSize = 0x7FFFFFFF;
    static constexpr int kLockWaitMs = 10000;

    // Today's day in log/ of the installation folder (created when missing).
    C_Supfile();
    ~C_Supfile();
    C_Supfile(const C_Supfile&) = delete;
    C_Supfile& operator=(const C_Supfile&) = delete;

    // Appends "Procid#msgType#MsgCode#desc#MsgInfo" (desc trimmed, further
    // fields ignored) to the object's day; sets SvcItm. The caller holds the lock.
    int WriteFile(const QString& p_Str);
    // Reads the entry at entry position p_Pos and its item; sets ReturnItm.
    int ReadFile(qint32 p_Pos);
    QString ReturnItm() const { return m_returnItm; }
    // "entry position#msgType#Procid" of the last successful write.
    QString SvcItm() const { return m_svcItm; }

    // Takes the lock and opens day `p_filenm` ("yyyymmdd") for reading; on
    // success the lock stays held until UnLockFile.
    int InitFileToLog(const QString& p_filenm);
    // Reads the whole day opened by InitFileToLog into the day list.
    int ReadFileToLog();
    qint32 LogReturnItmSz() const { return static_cast<qint32>(m_dayList.size()) - 1; }
    QString ReturnLogItm(qint32 index) const;
    bool FileEOF() const;

    int LockFile();
    int UnLockFile();

    // Remote mode touches no file and no lock; the remote host, port and
    // password are only stored (no remote reading exists).
    qint16 Remote() const { return m_remote ? -1 : 0; }
    void setRemote(bool on);
    QString RemoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString& host) { m_remoteHost = host; }
    void setRemotePort(qint32 port) { m_remotePort = port; }
    void setRemotePassword(const QString& password);

    // The files of the object's day (tests, tools).
    QString itemFilePath() const;
    QString indexFilePath() const;
    // "yyyymmdd" of a date, the day name of the files.
    static QString dayName(const QDate& day);

private:
    struct Open;
    void closeFiles();

    QString m_folder;  // log/ of the installation, with a trailing '/'
    QString m_supName; // "yyyymmdd.sup"
    QString m_sphName; // "yyyymmdd.sph"
    std::unique_ptr<mrv::platform::NamedMutex> m_lock;
    std::unique_ptr<Open> m_open; // files kept open by InitFileToLog
    bool m_eofRead = false;
    bool m_remote = false;
    bool m_remoteTouched = false;
    QString m_remoteHost;
    qint32 m_remotePort = 0;
    QByteArray m_remotePassword = QByteArray(16, '\0');
    QString m_svcItm;
    QString m_returnItm;
    QStringList m_dayList;
};

} // namespace mrv::supervision
