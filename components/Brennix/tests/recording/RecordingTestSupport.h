#pragma once
// Shared pieces of the recording store tests: a private installation folder,
// small file helpers, clips made by ffmpeg and the mrvtool runner.
#include "../TestHome.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <mrv/test/QtProgramOutput.h>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <string>
#include <mrv/test/TestPaths.h>

namespace mrv::brennix::test {

inline QByteArray readFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeFile(const std::string& path, const QByteArray& data)
{
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

template <typename T>
T at(const QByteArray& a, int offset)
{
    T v{};
    if (offset >= 0 && offset + static_cast<int>(sizeof v) <= a.size())
        std::memcpy(&v, a.constData() + offset, sizeof v);
    return v;
}

struct RunResult {
    int code = -1;
    QByteArray out, err;
};

inline RunResult run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            mrv::test::keepStandardError(p)};
}

inline RunResult mrvtool(const QStringList& args) { return run(QString(mrv::test::program("mrvtool")), args); }

// A value of a name=value line of mrvtool's output.
inline std::string value(const QByteArray& out, const std::string& name)
{
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith(QByteArray::fromStdString(name + "=")))
            return line.mid(static_cast<qsizetype>(name.size()) + 1).toStdString();
    return {};
}

inline bool haveFfmpeg() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

// A test pattern clip of `seconds` at 25 frames per second, encoded with the
// given ffmpeg output arguments into `file`.
inline bool makeClip(const QString& file, const QStringList& codecArgs, int seconds = 4)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-t"), QString::number(seconds)};
    args += codecArgs;
    args += file;
    return run(QStringLiteral("ffmpeg"), args).code == 0;
}

} // namespace mrv::brennix::test
