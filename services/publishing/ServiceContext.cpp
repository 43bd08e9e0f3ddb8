#include "ServiceContext.h"

#include "channel/RemoteChannel.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "database/Variant.h"
#include "recording/RecordingRoots.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Text.h"

#include <QSqlQuery>

#include <filesystem>

namespace mrv::lindqvar {
namespace {

constexpr const char* kConfigSection = "Publishing";

// Compares without leaking where the texts differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

QByteArray folded(const QString& text)
{
    return QByteArray::fromStdString(mrv::platform::toUpper(text.toStdString()));
}

} // namespace

ServiceContext::ServiceContext() { readConfig(); }

ServiceContext::~ServiceContext()
{
    files_.closeAll();
    closeDatabase();
}

bool ServiceContext::openDatabase(const QString& file, QString* error)
{
    // Clients send any SQL: it may reach the database file only, never
    // open or create another one.
    if (!db_.ADODBConnection()->open(file, error))
        return false;
    databaseFile_ = file;
    if (!db_.ADODBConnection()->refuseOtherFiles()) {
        if (error)
            *error = QStringLiteral("cannot restrict the statements of the database connection");
        db_.ADODBConnection()->close();
        return false;
    }
    return true;
}

void ServiceContext::closeDatabase()
{
    if (db_.state() != 0)
        db_.CloseDB();
}

QString ServiceContext::GetPrmDef(const QString& name, const QString& fallback)
{
    return mrv::brennix::GetPrmDef(db_, name, fallback);
}

bool ServiceContext::SetPrm(const QString& name, const QString& value)
{
    mrv::brennix::Sql del("delete from prms where nm=?");
    del << name;
    mrv::brennix::Sql ins("insert into prms (nm,val) values (?,?)");
    ins << name << value;
    return db_.Execute(del) == 0 && db_.Execute(ins) == 0;
}

bool ServiceContext::checkChannelPassword(const std::array<std::uint8_t, 16>& field)
{
    QByteArray bytes;
    for (std::uint8_t b : field)
        if (b != 0)
            bytes.append(static_cast<char>(b));
    const QString password = mrv::brennix::fromAnsi(bytes);
    mrv::brennix::C_Rcd rcd;
    mrv::brennix::Sql sql("select val from prms where nm=?");
    sql << QStringLiteral("PUB");
    if (rcd.OpenRcd(sql, db_) != 0 || rcd.RECEOF())
        return false;
    const QVariant stored = rcd.Values(0);
    const QString value = stored.isNull() ? QString() : stored.toString();
    if (password.isEmpty() || value.isEmpty())
        return password.isEmpty() && value.isEmpty();
    return equalConstantTime(folded(password), folded(value));
}

void ServiceContext::readConfig()
{
    namespace platform = mrv::platform;
    platform::IniFile config(platform::InstallationFolder::root() / "config.ini");
    std::string refusal;
    configRefusal_.clear();
    if (!config.loadTrusted(&refusal))
        configRefusal_ = QString::fromStdString(refusal);
    folders_.clear();
    for (const std::string& key : config.keys(kConfigSection)) {
        if (!QString::fromStdString(key).startsWith(QLatin1String("folder"), Qt::CaseInsensitive))
            continue;
        // A share path may carry credentials behind a tab.
        const QString folder =
            QString::fromStdString(config.value(kConfigSection, key, "")).section(QLatin1Char('\t'), 0, 0).trimmed();
        if (!folder.isEmpty())
            folders_.append(folder);
    }
    bindAddress_ = QString::fromStdString(config.value(kConfigSection, "BindAddress", "")).trimmed();
}

PathGuard ServiceContext::pathGuard() const
{
    namespace platform = mrv::platform;
    namespace fs = std::filesystem;
    const fs::path home = platform::InstallationFolder::root();
    auto text = [](const fs::path& path) { return QString::fromStdString(path.string()); };
    // Remote file commands reach the data folders only: the folders of
    // [Publishing], the installation's recording folders and its subfolders
    // that hold data clients fetch or leave (temporary files, logs, maps,
    // overlay and synthetic pictures, fetched camera clips, records). The
    // service's logs are read, never written. Everything a service runs,
    // loads or obeys, and the settings and secrets, stay out of reach, even
    // where a recording folder holds them.
    QStringList roots = folders_;
    // The recording folders ([Recording]) are where the installation's
    // cameras record and fetch into, so a remote player opens what the list
    // shows. They are read here, not at start: the administrator's tools
    // add a camera's folder while the services run.
    const auto recording = mrv::brennix::RecordingRoots::Configured();
    for (const fs::path& folder : recording.folders())
        roots.append(text(folder));
    for (const char* data : {"tmp", "log", "Maps", "overlays", "synthetic", "CamAlarms", "Records"})
        roots.append(text(home / data));
    QStringList forbidden;
    for (const char* part : {"config.ini", "registry", "run", "bin", "lib", "scripts", "alarm_app", "bufferd.conf",
                             "morvane.vpn"})
        forbidden.append(text(home / part));
    const fs::path programs = platform::InstallationFolder::executableDir();
    forbidden.append(text(programs));
    forbidden.append(text(programs.parent_path() / "lib"));
    if (!databaseFile_.isEmpty())
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            forbidden.append(databaseFile_ + QLatin1String(suffix));
    return PathGuard(roots, {text(home / "log")}, forbidden, text(home));
}

QString ServiceContext::appPath()
{
    // The installation folder, where a client finds the server's log/ and
    // tmp/ (the programs may lie elsewhere).
    return QString::fromStdString(mrv::platform::InstallationFolder::root().string());
}

} // namespace mrv::lindqvar
