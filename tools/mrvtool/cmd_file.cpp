// mrvtool file: files of this machine or, with --remote, of the machine of a
// publishing service, read and written through the suite's file classes
// exactly as the programs reach recordings.
#include "Command.h"
#include "RemoteOption.h"

#include "files/C_File.h"
#include "files/C_FileSystem.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

// One text serves all the subcommands, because only "file" is registered and runFile picks among
// them.
constexpr std::string_view kUsage =
    "file get [--remote HOST:PORT --password -] PATH OUTFILE | file put [--remote ...] PATH INFILE | "
    "file exists [--remote ...] PATH | file rm [--remote ...] PATH | "
    "file ls --remote ... FOLDER [--attr 16|32|48] [EXT...] | file drives --remote ...";

// Runs `run` with a file class set up from the options, when exactly
// `argCount` arguments remain.
template <typename Channel, typename Run>
int withChannel(Args& args, std::size_t argCount, Run run)
{
    Channel target;
    std::string error;
    // The remote options have to be taken out before the arguments are counted: "--remote
    // HOST:PORT --password - PATH OUTFILE" must come down to two. The lambdas passed as `run` hold
    // args by reference, so they see the shortened list, with PATH at args[0].
    if (!takeRemote(args, target, &error))
        return fail(error);
    if (args.size() != argCount)
        return usage("file");
    return run(target);
}

int get(C_File& file, const Args& args)
{
    file.setCachingEnabled(false);
    if (file.FileOpen(args[0], AMREAD + AMBINARY) < 0)
        return fail("cannot open " + args[0] + " (missing, or outside the folders the server serves)");
    QByteArray all;
    const std::int32_t length = file.FileLOF();
    // Positions in the file count from 1. With 100000 bytes the first read takes 65536 at position
    // 1, the second 100000 - 65537 + 1 = 34464 at position 65537, and position 100001 ends the
    // loop. An empty file skips the loop and is written out empty.
    for (std::int32_t pos = 1; length > 0 && pos <= length;) {
        QByteArray chunk(std::min<std::int32_t>(65536, length - pos + 1), '\0');
        const std::int32_t n = file.FileGetAt(pos, chunk);
        // Inside the known length there must be more to read, so 0 bytes is a failure too; going
        // on would repeat the same position for ever.
        if (n <= 0) {
            file.FileClose();
            return fail("reading " + args[0] + " failed at byte " + std::to_string(pos));
        }
        // A read may give less than was asked for. Only the bytes received are kept, and the
        // position moves by that number.
        all.append(chunk.left(n));
        pos += n;
    }
    file.FileClose();
    // OUTFILE is opened only once everything has been read, so a failed read leaves an existing
    // file there untouched.
    QFile out(QString::fromStdString(args[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(all) != all.size())
        return fail("cannot write " + args[1]);
    print("bytes", all.size());
    return 0;
}

int put(C_File& file, const Args& args)
{
    // The input is opened and read before the target, so a missing INFILE never starts a
    // replacement of PATH.
    QFile in(QString::fromStdString(args[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read " + args[1]);
    const QByteArray data = in.readAll();
    // Written whole beside the name and put in its place at the close: the
    // name holds the file sent, or, when the put is cut, what it held.
    if (file.FileOpen(args[0], AMWRITE + AMBINARY + AMREPLACE) < 0)
        return fail("cannot open " + args[0] + " for writing (outside the folders the server serves?)");
    // Written in pieces the channel carries.
    for (qsizetype at = 0; at < data.size(); at += 65536) {
        // The last piece is whatever remains: 150000 bytes go as 65536, 65536 and 18928. After a
        // failed piece the file must be discarded and not closed, because the close would put the
        // incomplete file in place.
        if (file.FilePut(data.mid(at, 65536)) != 0) {
            file.FileDiscard();
            return fail("writing " + args[0] + " failed; " + args[0] + " keeps what it held");
        }
    }
    // The replacement takes place in the close, so the put has succeeded only when this returns 0.
    if (file.FileClose() != 0)
        return fail(args[0] + " could not take the file written; it keeps what it held");
    print("bytes", data.size());
    return 0;
}

int exists(C_FileSystem& files, const Args& args)
{
    // The answer is in the printed line; the exit code is 0 for a file that does not exist as
    // well.
    print("exists", files.ExistFile(args[0]) ? 1 : 0);
    return 0;
}

int rm(C_FileSystem& files, const Args& args)
{
    if (files.KillFile(args[0]) != 0)
        return fail("not deleted: " + args[0] + ": " + files.KillRefusal());
    print("result", 0);
    return 0;
}

int runLs(Args& args)
{
    C_FileSystem files;
    std::string error;
    if (!takeRemote(args, files, &error))
        return fail(error);
    // Taken out before args is read by position, where args[0] is the folder and all that follows
    // are extensions.
    const auto attr = takeOption(args, "attr");
    if (!files.Remote() || args.empty())
        return usage("file");
    QStringList filters;
    for (std::size_t i = 1; i < args.size(); ++i)
        filters << QString::fromStdString(args[i]);
    QStringList names;
    // The extensions travel as one string with a NUL character between them; without any, the
    // string is empty. The temporary string behind c_str() lives until the whole call expression
    // ends, so atoi reads valid memory.
    if (files.LookPath(QString::fromStdString(args[0]), std::atoi(attr.value_or("48").c_str()), names,
                       filters.join(QChar(0))) != 0)
        return fail("cannot list " + args[0]);
    // Empty names and the word NOTHING are not entries; a list of only those prints nothing and
    // still succeeds.
    for (const QString& name : names)
        if (!name.isEmpty() && name != QLatin1String("NOTHING"))
            print("entry", name.toStdString());
    return 0;
}

int runDrives(Args& args)
{
    C_FileSystem files;
    std::string error;
    if (!takeRemote(args, files, &error))
        return fail(error);
    if (!files.Remote() || !args.empty())
        return usage("file");
    QStringList roots;
    if (files.GetDrives(roots) != 0)
        return fail("the server listed no drives");
    for (const QString& root : roots)
        print("drive", root.toStdString());
    return 0;
}

int runFile(Args& args)
{
    if (args.empty())
        return usage("file");
    // A copy, not a reference: the erase below removes the element. After it the subcommand's own
    // arguments begin at args[0], as the handlers expect.
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "get")
        return withChannel<C_File>(args, 2, [&](C_File& f) { return get(f, args); });
    if (sub == "put")
        return withChannel<C_File>(args, 2, [&](C_File& f) { return put(f, args); });
    if (sub == "exists")
        return withChannel<C_FileSystem>(args, 1, [&](C_FileSystem& f) { return exists(f, args); });
    if (sub == "rm")
        return withChannel<C_FileSystem>(args, 1, [&](C_FileSystem& f) { return rm(f, args); });
    if (sub == "ls")
        return runLs(args);
    if (sub == "drives")
        return runDrives(args);
    return usage("file");
}

Registrar fileCmd({"file", std::string(kUsage), "files of this machine or of a publishing service's machine",
                   runFile});

} // namespace
} // namespace mrv::tool
