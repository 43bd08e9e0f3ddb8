#pragma once
// Whole files and folders: whether a file exists and deleting files, on this
// machine or (Remote) on the publishing service's machine, and listing the
// folders and drives of the service's machine. Share paths
// ("\\[user:password@]server\share\...") are used through their mount
// points (modNetShare). Every member closes its connection when it ends.
#include "channel/RemoteChannel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

namespace mrv::brennix {

// What LookPath lists.
enum AttributesDir : std::int32_t {
    FS_Directory = 16, // the sub-folders, each as "\" + name
    FS_Archive = 32,   // the files matching the path taken as a pattern
    FS_Both = 48,      // the sub-folders, then the files matching each filter
};

class C_FileSystem : public RemoteChannel {
public:
    using RemoteChannel::setRemoteHost;
    using RemoteChannel::setRemotePassword;
    void setRemoteHost(const std::string& value) { setRemoteHost(QString::fromStdString(value)); }
    void setRemotePassword(const std::string& value) { setRemotePassword(QString::fromStdString(value)); }
    void setRemoteHost(const char* value) { setRemoteHost(QString::fromUtf8(value)); }
    void setRemotePassword(const char* value) { setRemotePassword(QString::fromUtf8(value)); }

    // Lists a folder of the service's machine (always remote): the names
    // found, each followed by an empty element at the end, or the single
    // element "NOTHING". 0, or -1 with p_ArrData unchanged. Further filters
    // may follow p_ExtFile separated by zero characters.
    std::int32_t LookPath(const QString& p_strRuta, std::int32_t p_Attributes, QStringList& p_ArrData,
                          const QString& p_ExtFile = QString());
    // True when a file or folder of that path exists.
    bool ExistFile(const std::string& p_FileName);
    // The roots of the service machine's drives (always remote); 0 or -1.
    std::int16_t GetDrives(QStringList& p_ArrData);
    // Deletes every file the path matches ('*' and '?' in the file name),
    // except those of a recording a writer or a player has a file of open
    // (RecordingSetInUse); 0, or -1 when nothing matched, a file was kept or
    // could not be deleted, or the service refused.
    std::int16_t KillFile(const std::string& p_FileName);
    // Why the last KillFile returned -1, in words for the person who asked;
    // empty after a 0.
    const std::string& KillRefusal() const { return killRefusal_; }
    // The service has no configuration reload: always -1, nothing sent.
    std::int16_t UpdateConfig() { return -1; }

protected:
    bool acceptsReplyCode(std::int32_t code) const override
    {
        return (code >= 2 && code <= 9) || (code >= 14 && code <= 18);
    }

private:
    std::string killRefusal_;
    // A request whose reply the service scrambles.
    bool scrambledRequest(std::int32_t code, const QByteArray& payload, QByteArray& reply);
};

} // namespace mrv::brennix
