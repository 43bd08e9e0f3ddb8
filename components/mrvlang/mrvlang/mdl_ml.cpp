#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"
#include "files/SiteFile.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

#include <unistd.h>

namespace mrv::lang {
namespace {

using mrv::brennix::C_DBConnection;
using mrv::platform::InstallationFolder;

std::mutex gMutex;
bool gLoaded = false;
QHash<std::int32_t, QString> gTexts;

QString installPath(const QString& windowsStylePath)
{
    return QString::fromStdString(InstallationFolder::path(windowsStylePath.toStdString()).string());
}

// The active row names a file of the installation's "lang" folder, written
// "lang/NAME" (or "lang\\NAME", or NAME alone). The row is data anybody with
// database access may change, so it never leads out of that folder: any
// other form gives an empty name.
QString languageFileName(const QString& stored)
{
    QString name = stored.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1String("lang/"), Qt::CaseInsensitive))
        name = name.mid(5);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QString();
    return name;
}

void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

// The first input field of the pending file: up to the first comma or line
// end, a quoted field up to its closing quote, blanks around it removed.
QString firstField(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < text.size() && text[i] == QLatin1Char('"')) {
        const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
        return text.mid(i + 1, end < 0 ? -1 : end - i - 1);
    }
    qsizetype end = i;
    while (end < text.size() && text[end] != QLatin1Char(',') && text[end] != QLatin1Char('\n') &&
           text[end] != QLatin1Char('\r'))
        ++end;
    return text.mid(i, end - i).trimmed();
}

void execIgnoringResult(QSqlDatabase db, const QString& statement, const QVariant& value = QVariant())
{
    QSqlQuery query(db);
    if (!query.prepare(statement))
        return;
    if (value.isValid())
        query.addBindValue(value);
    query.exec();
}

// Text of a texts-file line after the TAB: "\n" is a line break, "\\" a
// backslash, any other backslash stays as it is.
QString unescape(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            if (raw[i + 1] == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (raw[i + 1] == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

} // namespace

bool readTextsFile(const QString& path, QHash<std::int32_t, QString>* texts, QString* error)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, QFileInfo(path).isDir()
                                                                         ? QStringLiteral("it is a folder")
                                                                         : file.errorString());
        return false;
    }
    QHash<std::int32_t, QString> result;
    int lineNo = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        ++lineNo;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (lineNo == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString line = QString::fromUtf8(bytes);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        const std::int32_t number = tab > 0 ? line.left(tab).trimmed().toInt(&ok) : 0;
        if (!ok) {
            if (error)
                *error = QStringLiteral("%1 line %2: expected a number, a TAB and the text").arg(path).arg(lineNo);
            return false;
        }
        if (result.contains(number)) {
            if (error)
                *error = QStringLiteral("%1 line %2: number %3 is there twice").arg(path).arg(lineNo).arg(number);
            return false;
        }
        result.insert(number, unescape(QStringView(line).mid(tab + 1)));
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *texts = std::move(result);
    return true;
}

namespace mdl_ml {

std::int16_t ApplyPendingLanguage(C_DBConnection& connection, const QString& pendingFile, QString* reason)
{
    (void)reason; // a pending choice this program cannot use is no failure
    if (pendingFile.isEmpty())
        return 0;
    const QString path = installPath(pendingFile);
    const QFileInfo info(path);
    // An empty file may be one a tool is still writing: it stays for later.
    if (!info.exists() || !info.isFile() || info.size() == 0)
        return 0;
    // The choice is taken by moving it to a name of this process's own
    // first, so that it is read and deleted by one program only. In the
    // shared, sticky tmp folder a file another operator left cannot be moved
    // (nor deleted) by this one: it stays where it is, changes nothing here
    // and is its owner's to consume; a choice that cannot be consumed is not
    // applied at every start over later ones.
    static std::atomic<unsigned> claims{0};
    const QString claimed = QStringLiteral("%1.%2.%3").arg(path).arg(::getpid()).arg(claims++);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(claimed).constData()) != 0)
        return 0;
    QFile file(claimed);
    QByteArray bytes;
    // Whatever was under the name was moved: read only a regular file of
    // the suite or its group, never a pipe (whose open would wait) nor
    // through a link.
    if (mrv::brennix::OpenSiteFile(file, QIODevice::ReadOnly, mrv::brennix::kGroupFile)) {
        bytes = file.readAll();
        file.close();
    }
    QFile::remove(claimed);

    const QString value = firstField(bytes);
    bool numeric = false;
    const double number = value.toDouble(&numeric);
    if (numeric) {
        // The results are not checked: a number no row has leaves none active.
        const QSqlDatabase db = connection.ADODBConnection()->database();
        execIgnoringResult(db, QStringLiteral("update lng set actv=0"));
        const bool whole = number == static_cast<double>(static_cast<qint64>(number));
        execIgnoringResult(db, QStringLiteral("update lng set actv=1 where value=?"),
                           whole ? QVariant(static_cast<qint64>(number)) : QVariant(number));
    }
    return 0;
}

std::int16_t LoadLanguage(C_DBConnection& connection, QString* reason, const QString& pendingFile)
{
    if (ApplyPendingLanguage(connection, pendingFile, reason) != 0)
        return -1;

    QSqlQuery query(connection.ADODBConnection()->database());
    if (!query.exec(QStringLiteral("select [file] from lng where actv=1"))) {
        setReason(reason, QStringLiteral("cannot read the active language: %1").arg(query.lastError().text()));
        return -1;
    }
    if (!query.next()) {
        setReason(reason, QStringLiteral("no language is active"));
        return -1;
    }
    const QString file = query.value(0).isNull() ? QString() : query.value(0).toString();
    query.finish();

    // A load frees the texts loaded before, whether the new file loads or not.
    FreeLanguage();
    if (file.trimmed().isEmpty()) {
        setReason(reason, QStringLiteral("the active language names no file"));
        return -1;
    }
    const QString name = languageFileName(file);
    if (name.isEmpty()) {
        setReason(reason, QStringLiteral("the active language file %1 is not a name in the lang folder").arg(file));
        return -1;
    }
    const QString path = installPath(QStringLiteral("lang/") + name);
    QHash<std::int32_t, QString> texts;
    QString error;
    if (!readTextsFile(path, &texts, &error)) {
        setReason(reason, error);
        return -1;
    }
    std::lock_guard lock(gMutex);
    gTexts = std::move(texts);
    gLoaded = true;
    return 0;
}

namespace {

// GetText's limits on a text.
QString clipped(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    if (text.size() > kMaxTextLength) {
        qsizetype keep = kMaxTextLength;
        if (text[keep - 1].isHighSurrogate()) // never keep half a character
            --keep;
        text.truncate(keep);
    }
    return text;
}

// The English texts the library carries (read once, on first use): what a
// caption falls back to when the loaded texts lack its number.
QHash<std::int32_t, QString> readShipped(const QString& fileName)
{
    QHash<std::int32_t, QString> read;
    QString error;
    if (!readTextsFile(QStringLiteral(":/mrvlang/") + fileName, &read, &error))
        qWarning("mrvlang: %s", qPrintable(error));
    return read;
}

// In the test build a number without a text is reported once, naming it, on
// standard error: the tests that drive the programs as an operator does read
// it there and fail, since the person would see an empty caption.
void reportMissing(std::int32_t number)
{
#ifdef MRV_REPORT_MISSING_TEXTS
    static std::mutex reportedMutex;
    static std::set<std::int32_t> reported;
    {
        std::lock_guard lock(reportedMutex);
        if (!reported.insert(number).second)
            return;
    }
    std::fprintf(stderr, "mrvlang: text %d is missing from the catalogue\n", static_cast<int>(number));
    std::fflush(stderr);
#else
    (void)number;
#endif
}

const QHash<std::int32_t, QString>& builtInEnglish()
{
    static const QHash<std::int32_t, QString> texts =
        readShipped(QFileInfo(QString::fromLatin1(kDefaultLanguageFile)).fileName());
    return texts;
}

} // namespace

QString GetText(std::int32_t number)
{
    QString text;
    {
        std::lock_guard lock(gMutex);
        if (!gLoaded)
            return QString();
        const auto it = gTexts.constFind(number);
        if (it == gTexts.cend()) {
            reportMissing(number);
            return QString();
        }
        text = *it;
    }
    return clipped(std::move(text));
}

QString GetTextOrEnglish(std::int32_t number)
{
    {
        std::lock_guard lock(gMutex);
        const auto it = gTexts.constFind(number);
        if (gLoaded && it != gTexts.cend() && !it->isEmpty())
            return clipped(*it);
    }
    const QString english = builtInEnglish().value(number);
    if (english.isEmpty())
        reportMissing(number);
    return clipped(english);
}

QString GetTextFmt(std::int32_t number, const QString& arguments, const QString& delimiter)
{
    QString text = GetText(number);
    if (text.isEmpty() || delimiter.isEmpty())
        return text;
    const QStringList parts = arguments.split(delimiter);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString marker = QLatin1Char('%') + QString::number(i + 1);
        const qsizetype at = text.indexOf(marker);
        if (at >= 0)
            text.replace(at, marker.size(), parts[i]);
    }
    return text;
}

void FreeLanguage()
{
    std::lock_guard lock(gMutex);
    gTexts.clear();
    gLoaded = false;
}

bool IsLoaded()
{
    std::lock_guard lock(gMutex);
    return gLoaded;
}

} // namespace mdl_ml

QString LanguageErrorDetail(const QString& reason)
{
    const QString remedy =
        mdl_ml::GetTextOrEnglish(30020).arg(QString::fromStdString(InstallationFolder::langDir().string()));
    return reason.isEmpty() ? remedy : reason + QStringLiteral("\n\n") + remedy;
}

QString catalogueFile(Catalogue catalogue, std::int32_t language)
{
    struct Row {
        std::int32_t language;
        const char* suite;
        const char* alarmConsole;
        const char* deviceManager;
    };
    static constexpr Row kRows[] = {{270, nullptr, "SarnwickEs.txt", "DefZudEs.txt"},
                                    {271, "english.txt", "SarnwickEn.txt", "DefZudEn.txt"},
                                    {352, nullptr, "SarnwickIt.txt", "DefZudIt.txt"},
                                    {389, nullptr, "SarnwickPt.txt", "DefZudPt.txt"}};
    for (const Row& row : kRows)
        if (row.language == language)
            return QString::fromLatin1(catalogue == Catalogue::Suite          ? row.suite
                                       : catalogue == Catalogue::AlarmConsole ? row.alarmConsole
                                                                              : row.deviceManager);
    return QString();
}

QString GetTextOrEnglish(Catalogue catalogue, std::int32_t number)
{
    if (catalogue == Catalogue::Suite)
        return mdl_ml::GetTextOrEnglish(number);
    {
        std::lock_guard lock(gMutex);
        const auto it = gTexts.constFind(number);
        if (gLoaded && it != gTexts.cend() && !it->isEmpty())
            return mdl_ml::clipped(*it);
    }
    static const QHash<std::int32_t, QString> console = mdl_ml::readShipped(catalogueFile(Catalogue::AlarmConsole, 271));
    static const QHash<std::int32_t, QString> devices = mdl_ml::readShipped(catalogueFile(Catalogue::DeviceManager, 271));
    const QString english = (catalogue == Catalogue::AlarmConsole ? console : devices).value(number);
    if (english.isEmpty())
        mdl_ml::reportMissing(number);
    return mdl_ml::clipped(english);
}

std::int16_t LoadCatalogue(C_DBConnection& connection, Catalogue catalogue, QString* reason, const QString& pendingFile)
{
    if (mdl_ml::ApplyPendingLanguage(connection, pendingFile, reason) != 0)
        return -1;
    QSqlQuery query(connection.ADODBConnection()->database());
    if (!query.exec(QStringLiteral("select [value] from lng where actv=1")) || !query.next()) {
        setReason(reason, QStringLiteral("no language is active"));
        return -1;
    }
    const std::int32_t language = query.value(0).toInt();
    query.finish();
    mdl_ml::FreeLanguage();
    const QString name = catalogueFile(catalogue, language);
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (name.isEmpty() || !bare.match(name).hasMatch() || name == QLatin1String(".") || name == QLatin1String("..")) {
        setReason(reason, QStringLiteral("language %1 has no catalogue of this program").arg(language));
        return -1;
    }
    QHash<std::int32_t, QString> texts;
    QString error;
    if (!readTextsFile(installPath(QStringLiteral("lang/") + name), &texts, &error)) {
        setReason(reason, error);
        return -1;
    }
    std::lock_guard lock(gMutex);
    gTexts = std::move(texts);
    gLoaded = true;
    return 0;
}

namespace {

bool writeCatalogue(const QString& target, const QByteArray& bytes, QString* error)
{
    QSaveFile out(target);
    // Only the administrator writes the texts every program shows.
    if (!out.open(QIODevice::WriteOnly) || !mrv::platform::setSiteMode(out.handle(), mrv::platform::kAdminFileMode) ||
        out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    return true;
}

// The shipped catalogue `resource` at `target`: written when missing; when
// `update`, also when the file there differs from it, the file it replaces
// kept beside it as "<name>.old" (*replaced then true).
bool installCatalogue(const QString& resource, const QString& target, bool update, bool* replaced, QString* error)
{
    *replaced = false;
    const bool exists = QFileInfo::exists(target);
    if (exists && !update)
        return true;
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("the built-in texts are missing from the library");
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (exists) {
        QFile current(target);
        if (!current.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1: %2").arg(target, current.errorString());
            return false;
        }
        const QByteArray old = current.readAll();
        if (old == bytes)
            return true;
        // A site that changed a catalogue finds its own file here.
        if (!writeCatalogue(target + QStringLiteral(".old"), old, error))
            return false;
        *replaced = true;
    }
    if (!QFileInfo(target).dir().exists() &&
        !mrv::platform::makeSiteFolders(QFile::encodeName(QFileInfo(target).path()).constData(), nullptr,
                                        mrv::platform::kAdminFolderMode)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(QFileInfo(target).path());
        return false;
    }
    return writeCatalogue(target, bytes, error);
}

} // namespace

bool installDefaultTexts(QString* path, QString* error, QStringList* replaced)
{
    const QString suite = installPath(QString::fromLatin1(kDefaultLanguageFile));
    if (path)
        *path = suite;
    const QString folder = QFileInfo(suite).path();
    const QDir shipped(QStringLiteral(":/mrvlang"));
    const QStringList files = shipped.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (!files.contains(QFileInfo(suite).fileName())) {
        if (error)
            *error = QStringLiteral("the built-in texts are missing from the library");
        return false;
    }
    for (const QString& file : files) {
        const QString target = folder + QLatin1Char('/') + file;
        bool was = false;
        if (!installCatalogue(shipped.filePath(file), target, replaced != nullptr, &was, error))
            return false;
        if (was)
            *replaced << target;
    }
    return true;
}

} // namespace mrv::lang
