#include "LanguageTexts.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace mrv::corrimar {
namespace {

using mrv::platform::InstallationFolder;

QString installationPath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The first value of the pending language file: up to the first comma or
// line end, quotes and blanks removed. False when it cannot be read.
bool readPendingValue(const QString& file, QString* value)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        return false;
    QString first = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(','), 0, 0);
    first = first.trimmed();
    if (first.startsWith(QLatin1Char('"')))
        first = first.mid(1);
    if (first.endsWith(QLatin1Char('"')))
        first.chop(1);
    *value = first.trimmed();
    return true;
}

} // namespace

std::int16_t LanguageTexts::LoadLanguage(const QString& connection, QString* error)
{
    auto fail = [&](const QString& why) -> std::int16_t {
        if (error)
            *error = why;
        return -1;
    };
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        return fail(QStringLiteral("the database is not open"));

    const QString pending = installationPath(InstallationFolder::path("\\tmp\\def.lng"));
    if (QFile::exists(pending)) {
        QString value;
        if (!readPendingValue(pending, &value))
            return fail(QStringLiteral("cannot read %1").arg(pending));
        bool numeric = false;
        const int number = value.toInt(&numeric);
        if (numeric) {
            QSqlQuery(db).exec(QStringLiteral("update lng set actv=0"));
            QSqlQuery set(db);
            set.prepare(QStringLiteral("update lng set actv=1 where value=?"));
            set.addBindValue(number);
            set.exec();
        }
        QFile::remove(pending);
    }

    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select file from lng where actv=1")))
        return fail(query.lastError().text());
    if (!query.next())
        return fail(QStringLiteral("no active language in table lng"));
    FreeLanguage();
    const QString name = query.value(0).toString();
    if (name.isEmpty())
        return fail(QStringLiteral("the active language names no file"));
    QString path = installationPath(InstallationFolder::path(name.toStdString()));
    if (!QFile::exists(path))
        path = installationPath(InstallationFolder::langDir() / name.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open the language file %1").arg(path));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        const int number = tab > 0 ? line.left(tab).trimmed().toInt(&ok) : 0;
        if (ok)
            texts_.insert(number, line.mid(tab + 1).left(511));
    }
    loaded_ = true;
    return 0;
}

QString LanguageTexts::GetText(std::int32_t number) const { return texts_.value(number); }

void LanguageTexts::FreeLanguage()
{
    texts_.clear();
    loaded_ = false;
}

} // namespace mrv::corrimar
