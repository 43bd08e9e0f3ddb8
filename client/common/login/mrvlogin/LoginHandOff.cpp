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

// The passwords read so far. The items keep a reference in their place, so
// that a password holding "$" or "#" neither cuts its item nor makes new
// items or fields when a program joins its items and cuts them again.
QStringList& handed()
{
    static QStringList passwords;
    return passwords;
}

constexpr QChar kReference(0xFDD0); // a noncharacter: no text carries it

enum class Line { Read, Missing, TooLong };

Line readLine(std::FILE* input, QString& line)
{
    std::string text;
    bool any = false;
    bool tooLong = false;
    for (;;) {
        const int c = std::fgetc(input);
        if (c == EOF) {
            if (!any)
                return Line::Missing;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        // The rest of a line beyond the bound is read and dropped, so that
        // the next password is the next line.
        if (text.size() < kMaxPasswordBytes + 1)
            text.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (tooLong || text.size() > kMaxPasswordBytes)
        return Line::TooLong;
    line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return Line::Read;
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

bool ReadPasswords(QStringList& items, std::FILE* input, QString* problem)
{
    bool complete = true;
    for (QString& item : items) {
        QStringList fields = item.split(QLatin1Char('#'));
        const int field = passwordField(fields.value(0).trimmed());
        if (field < 0 || field >= fields.size() || fields[field] != QLatin1String("-"))
            continue;
        QString line;
        switch (readLine(input, line)) {
        case Line::Read:
            break;
        case Line::Missing:
            complete = false;
            if (problem && problem->isEmpty())
                *problem = QStringLiteral("a \"-\" password field has no line on standard input");
            break;
        case Line::TooLong:
            complete = false;
            if (problem && problem->isEmpty())
                *problem = QStringLiteral("a password on standard input is longer than %1 bytes: not taken")
                               .arg(kMaxPasswordBytes);
            break;
        }
        handed().append(line);
        fields[field] = kReference + QString::number(handed().size() - 1);
        item = fields.join(QLatin1Char('#'));
    }
    return complete;
}

QString HandedPassword(const QString& field)
{
    if (!field.startsWith(kReference))
        return field;
    bool ok = false;
    const qsizetype n = field.mid(1).toLongLong(&ok);
    return ok && n >= 0 && n < handed().size() ? handed().at(n) : QString();
}

} // namespace mrv::login::LoginHandOff
