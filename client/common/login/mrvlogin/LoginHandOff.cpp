#include "mrvlogin/LoginHandOff.h"

#include <QProcess>

#include <string>

namespace mrv::login::LoginHandOff {
namespace {

QByteArray lines(const QStringList& passwords)
{
    QByteArray out;
    for (const QString& p : passwords)
        out += p.toUtf8() + '\n';
    return out;
}

int passwordField(const QString& itemName)
{
    if (itemName.compare(QLatin1String("LOGIN"), Qt::CaseInsensitive) == 0)
        return 2;
    if (itemName.compare(QLatin1String("REMOTE"), Qt::CaseInsensitive) == 0)
        return 4;
    return -1;
}

bool readLine(std::FILE* input, QString& line)
{
    std::string text;
    for (;;) {
        const int c = std::fgetc(input);
        if (c == EOF) {
            if (text.empty())
                return false;
            break;
        }
        if (c == '\n')
            break;
        text.push_back(static_cast<char>(c));
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return true;
}

} // namespace

QString LoginItem(const QString& user) { return QStringLiteral("LOGIN#") + user + QStringLiteral("#-"); }

bool Start(QProcess& process, const QString& program, const QStringList& arguments, const QStringList& passwords,
           const QString& workingFolder)
{
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // The child writes where this program writes; opened for writing only,
    // QProcess would send its output to the null device instead and warn
    // that this contradicts the forwarded channels.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted())
        return false;
    process.write(lines(passwords));
    process.waitForBytesWritten();
    process.closeWriteChannel();
    return true;
}

bool ReadPasswords(QStringList& items, std::FILE* input)
{
    bool complete = true;
    for (QString& item : items) {
        QStringList fields = item.split(QLatin1Char('#'));
        const int field = passwordField(fields.value(0).trimmed());
        if (field < 0 || field >= fields.size() || fields[field] != QLatin1String("-"))
            continue;
        QString line;
        if (!readLine(input, line)) {
            complete = false;
            line.clear();
        }
        fields[field] = line;
        item = fields.join(QLatin1Char('#'));
    }
    return complete;
}

} // namespace mrv::login::LoginHandOff
