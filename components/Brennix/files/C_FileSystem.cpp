/*
 * Sends file requests to the service or, for ExistFile and KillFile without Remote, does the work
 * on the local file system. The listings go through scrambledRequest, which opens a separate
 * channel for each request because their replies need decoding. The other two use this object's
 * own connection and read a four-byte result from replyData_, where 0 means success. KillFile also
 * leaves its reason in killRefusal_ for the caller to fetch afterwards.
 */
#include "files/C_FileSystem.h"

#include "files/modNetShare.h"
#include "recording/RecordingSet.h"

#include <QtEndian>

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace mrv::brennix {

namespace {

// The channel object of the listing requests, whose replies the service
// scrambles: it hands them on unscrambled.
class ScrambledReplies : public RemoteChannel {
protected:
    // Only the two listing requests, 17 from LookPath and 18 from GetDrives, run on this channel.
    bool acceptsReplyCode(std::int32_t code) const override { return code == 17 || code == 18; }
    bool decodesReply() const override { return true; }
};

QByteArray pathPayload(const std::string& path)
{
    // The text goes out in the ANSI code page with a closing zero byte.
    QByteArray payload = toAnsi(QString::fromStdString(path));
    payload.append('\0');
    return payload;
}

} // namespace

bool C_FileSystem::scrambledRequest(std::int32_t code, const QByteArray& payload, QByteArray& reply)
{
    ScrambledReplies channel;
    // Set whatever this object's own Remote() says, so a listing goes to the service even from an
    // object used for local files.
    channel.setRemote(true);
    channel.setRemoteHost(RemoteHost());
    channel.setRemotePort(RemotePort());
    channel.setRemotePassword(RemotePassword());
    const bool ok = channel.SendCommandBytes(code, payload) == 0;
    // Copied back so that this object reports the outcome of a request that ran on another
    // channel. The reply too is taken before the channel closes.
    responseCode_ = channel.ResponseCode();
    reply = channel.replyData();
    channel.closeChannel();
    return ok;
}

std::int32_t C_FileSystem::LookPath(const QString& p_strRuta, std::int32_t p_Attributes, QStringList& p_ArrData,
                                    const QString& p_ExtFile)
{
    // Three fields parted by zero characters, for example path, "32", "*.wav". The filter comes
    // last, so more filters joined by zeros simply extend the text.
    QString argument = p_strRuta + QChar(0) + QString::number(p_Attributes) + QChar(0) + p_ExtFile;
    QByteArray reply;
    // A listing always holds something ("NOTHING" at least): no data is a
    // failed search.
    if (!scrambledRequest(17, toAnsi(argument), reply) || reply.isEmpty())
        return -1;
    // Splitting "a.wav", zero, "b.wav", zero gives three elements, the last one empty.
    p_ArrData = fromAnsi(reply).split(QChar(0));
    return 0;
}

std::int16_t C_FileSystem::GetDrives(QStringList& p_ArrData)
{
    QByteArray reply;
    if (!scrambledRequest(18, QByteArrayLiteral("GETDRIVES"), reply) || reply.isEmpty())
        return -1;
    // Assigned only after a successful request, so a failure leaves the caller's list as it was.
    p_ArrData = fromAnsi(reply).split(QChar(0));
    return 0;
}

bool C_FileSystem::ExistFile(const std::string& p_FileName)
{
    bool result = false;
    if (Remote()) {
        // The size is checked before four bytes are read as a number; a shorter reply counts as
        // "does not exist".
        result = SendCommandBytes(16, pathPayload(p_FileName)) == 0 && replyData_.size() >= 4 &&
                 qFromLittleEndian<qint32>(replyData_.constData()) == 0;
    } else {
        struct stat st {};
        // stat follows links, so a link whose target is gone counts as missing.
        result = !p_FileName.empty() && ::stat(modNetShare::LocalPath(p_FileName).c_str(), &st) == 0;
    }
    closeChannel();
    return result;
}

std::int16_t C_FileSystem::KillFile(const std::string& p_FileName)
{
    // Cleared first, so that a reason from an earlier call does not outlive a success.
    killRefusal_.clear();
    std::int16_t result = -1;
    if (Remote()) {
        if (SendCommandBytes(14, pathPayload(p_FileName)) == 0 && replyData_.size() >= 4) {
            result = qFromLittleEndian<qint32>(replyData_.constData()) == 0 ? 0 : -1;
            // The reply says no more than that: the service logs why.
            if (result != 0)
                killRefusal_ = "the server deleted nothing: it matches no file there, a file of its recording is "
                               "open in a writer or a player there, or it lies outside the folders the server "
                               "serves (the server's log says which)";
        } else {
            killRefusal_ = "the server did not answer";
        }
        closeChannel();
        return result;
    }
    if (p_FileName.empty()) {
        killRefusal_ = "no file named";
        return -1;
    }
    // Only the last part of the path is a pattern: "/rec/cam1/a*.wav" searches "/rec/cam1" for
    // "a*.wav", and a wildcard in a folder name is taken literally.
    const fs::path pattern(modNetShare::LocalPath(p_FileName));
    const std::string name = pattern.filename().string();
    const fs::path dir = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
    // Stays open through the whole loop, because RecordingSetInUse is asked about each name
    // relative to this folder.
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec || folder < 0) {
        if (folder >= 0)
            ::close(folder);
        killRefusal_ = "cannot read the folder " + dir.string();
        return -1;
    }
    int matched = 0;
    result = 0;
    for (const auto& entry : it) {
        const std::string candidate = entry.path().filename().string();
        // FNM_PERIOD keeps "*" from matching names that begin with a dot; such a file goes only if
        // the pattern itself starts with one.
        if (::fnmatch(name.c_str(), candidate.c_str(), FNM_PERIOD) != 0)
            continue;
        std::error_code fileEc;
        // Skipped before counting, so a pattern that matches nothing but folders ends as "it
        // matches no file".
        if (entry.is_directory(fileEc))
            continue;
        ++matched;
        // No file of a recording a writer or a player has open goes, not
        // only the files it holds: the recording would go on into nothing.
        if (RecordingSetInUse(folder, candidate)) {
            // The loop goes on after a refusal. With three matches of which one is in use, the
            // other two are deleted and the result is still -1. After several refusals the text
            // names the last.
            killRefusal_ = entry.path().string() + " belongs to a recording that is still being recorded or is "
                                                   "open in a player; it is kept";
            result = -1;
        } else if (!fs::remove(entry.path(), fileEc)) {
            killRefusal_ = "cannot delete " + entry.path().string() + ": " + fileEc.message();
            result = -1;
        }
    }
    ::close(folder);
    if (matched == 0)
        killRefusal_ = "it matches no file";
    return matched == 0 ? -1 : result;
}

} // namespace mrv::brennix
