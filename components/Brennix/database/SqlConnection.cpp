#include "database/SqlConnection.h"

#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mrv::brennix {
namespace {

std::atomic<unsigned> g_connectionCounter{0};

bool isAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The letters of a text without their accents, folded: "Émile" -> "emile".
QString baseLetters(std::string_view s)
{
    const QString decomposed =
        QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

// Texts sort by their letters first, so that accented letters sit beside
// their plain ones ("bob" < "Émile" < "Zoé"); texts equal in that order are
// ordered, and told equal, without regard to case only.
int compareNoCaseCollation(void*, int n1, const void* p1, int n2, const void* p2)
{
    const std::string_view a(static_cast<const char*>(p1), static_cast<size_t>(n1));
    const std::string_view b(static_cast<const char*>(p2), static_cast<size_t>(n2));
    if (!isAscii(a) || !isAscii(b)) {
        const int primary = baseLetters(a).compare(baseLetters(b));
        if (primary != 0)
            return primary < 0 ? -1 : 1;
    }
    return mrv::platform::compareNoCase(a, b);
}

template <bool Upper>
void foldCaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int len = sqlite3_value_bytes(argv[0]);
    const std::string_view in(text ? text : "", static_cast<size_t>(len));
    const std::string out = Upper ? mrv::platform::toUpper(in) : mrv::platform::toLower(in);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// One element of a LIKE pattern: a character to match, any one character
// (_) or any run of characters (%).
struct LikeToken {
    enum Kind { Char, One, Any } kind;
    QChar c;
};

std::vector<LikeToken> likeTokens(const QString& pattern, std::optional<QChar> escape)
{
    std::vector<LikeToken> tokens;
    tokens.reserve(static_cast<std::size_t>(pattern.size()));
    for (qsizetype p = 0; p < pattern.size(); ++p) {
        const QChar c = pattern[p];
        if (escape && c == *escape && p + 1 < pattern.size())
            tokens.push_back({LikeToken::Char, pattern[++p]});
        else if (c == QLatin1Char('%')) {
            if (tokens.empty() || tokens.back().kind != LikeToken::Any)
                tokens.push_back({LikeToken::Any, {}});
        } else if (c == QLatin1Char('_'))
            tokens.push_back({LikeToken::One, {}});
        else
            tokens.push_back({LikeToken::Char, c});
    }
    return tokens;
}

// LIKE with % and _ (and an optional escape character), letters compared
// without regard to case, accented ones too. Any pattern runs in at most
// pattern x text steps: on a mismatch only the last % takes one more
// character, since what an earlier % could take instead, the last one takes
// as well.
bool likeMatch(const QString& pattern, const QString& text, std::optional<QChar> escape)
{
    const std::vector<LikeToken> tokens = likeTokens(pattern, escape);
    const std::size_t m = tokens.size();
    std::size_t p = 0;
    qsizetype t = 0;
    std::optional<std::size_t> star; // the token after the last % met
    qsizetype starText = 0;          // where the text after that % starts
    while (t < text.size()) {
        if (p < m && tokens[p].kind == LikeToken::Any) {
            star = ++p;
            starText = t;
        } else if (p < m && (tokens[p].kind == LikeToken::One || tokens[p].c == text[t])) {
            ++p;
            ++t;
        } else if (star) {
            p = *star;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < m && tokens[p].kind == LikeToken::Any)
        ++p;
    return p == m;
}

QString foldedText(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(text ? text : "", sqlite3_value_bytes(v)).toCaseFolded();
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // like(pattern, text [, escape]) is what "text LIKE pattern" calls.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    std::optional<QChar> escape;
    if (argc == 3) {
        const QString e = foldedText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // The same bound as the built-in LIKE keeps a query from running for
    // minutes on a pattern of megabytes.
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    sqlite3_result_int(ctx, likeMatch(foldedText(argv[0]), foldedText(argv[1]), escape) ? 1 : 0);
}

constexpr const char* kOldCollation = "MRVNOCASE";

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// ATTACH names a file to open or create, and so does VACUUM INTO, which
// attaches its target. A name written as an expression reaches the
// authorizer as no name at all, so every ATTACH is refused, whatever form
// its name takes.
int refuseOtherFilesAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_ATTACH ? SQLITE_DENY : SQLITE_OK;
}

// The engine's fts3_tokenizer() hands out the address of a tokenizer and,
// with two arguments, takes one to call: a statement, or a trigger planted
// in the file, could leak the library's addresses or make the program call
// through a pointer of its choosing. Nothing of the suite uses it.
void refuseTokenizerFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_error(ctx, "fts3_tokenizer is not available", -1);
}

// What no connection of the suite needs and a statement could misuse: the
// tokenizer function above and the loading of extensions.
int closeEngineBackDoors(sqlite3* h)
{
    int rc = sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    for (int args = 1; rc == SQLITE_OK && args <= 2; ++args)
        rc = sqlite3_create_function_v2(h, "fts3_tokenizer", args, SQLITE_UTF8, nullptr, refuseTokenizerFunction,
                                        nullptr, nullptr, nullptr);
    return rc;
}

// The functions a statement sent by a remote client may call: those the
// suite's own statements use, and plain text, number and date functions.
// Functions that make large values from small statements (randomblob,
// zeroblob), that tell about the engine or reach beyond the database
// (load_extension, fts3_tokenizer, sqlite_*) are not among them.
constexpr std::array<std::string_view, 48> kRemoteFunctions{
    "abs",      "avg",       "ceil",        "ceiling",   "char",        "changes",  "coalesce", "concat",
    "concat_ws", "count",    "date",        "datetime",  "floor",       "format",   "glob",     "group_concat",
    "ifnull",   "iif",       "instr",       "julianday", "last_insert_rowid", "length", "like", "likely",
    "lower",    "ltrim",     "max",         "min",       "nullif",      "printf",   "replace",  "round",
    "rtrim",    "sign",      "strftime",    "string_agg", "substr",     "substring", "sum",     "time",
    "total",    "trim",      "trunc",       "typeof",    "unicode",     "unixepoch", "unlikely", "upper"};

// Pragmas that only tell about the tables and change nothing; they take a
// table's or an index's name, or nothing.
constexpr std::array<std::string_view, 7> kRemotePragmas{"table_info",  "table_xinfo",      "index_list", "index_info",
                                                         "index_xinfo", "foreign_key_list", "user_version"};

bool listed(std::string_view name, auto const& list)
{
    return std::any_of(list.begin(), list.end(), [&](std::string_view entry) {
        return mrv::platform::compareNoCase(entry, name) == 0;
    });
}

bool isEngineTable(const char* table)
{
    return table && mrv::platform::compareNoCase(std::string_view(table).substr(0, 7), "sqlite_") == 0;
}

} // namespace

// The bounds of the statement that runs on a restricted connection, and why
// it was stopped or refused. The callbacks run on the connection's thread;
// the flags that stop it are set from others.
struct SqlConnection::Guard {
    RemoteBounds bounds;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::atomic<bool> stopping{false};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> makeWay{false};
    // The statement was stopped by makeWay (read on the connection's thread).
    bool madeWay = false;
    // Set while the connection's owner runs its own transaction statements.
    bool ownTransaction = false;
    std::string reason;
    sqlite3* handle = nullptr;
    // Since when the running statement (or batch) holds the write lock, as
    // its steps have seen; max while it holds none.
    std::chrono::steady_clock::time_point writingSince = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point busySince;
};

namespace {

int remoteAuthorizer(void* data, int action, const char* a3, const char* a4, const char*, const char*)
{
    auto* guard = static_cast<SqlConnection::Guard*>(data);
    auto refuse = [&](std::string why) {
        if (guard->reason.empty())
            guard->reason = std::move(why);
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // The connection runs the statements of many clients one after
        // another: a transaction a statement opened would hold the write
        // lock of the file for every program, and take the next client's
        // writes into it. Only the owner's own transactions (one statement
        // batch, begun and ended within its job) are run.
        if (guard->ownTransaction)
            return SQLITE_OK;
        return refuse("not allowed: transactions (a statement batch writes its statements in one)");
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // The rows of the database's tables. The schema table is asked for
        // while a statement's schema is read and on every schema change;
        // the engine itself keeps statements from writing it (and the
        // pragma that would let them is refused below), and the schema
        // changes are refused by their own actions. The engine's other
        // tables (counters, statistics) are the engine's to write.
        if (!isEngineTable(a3) || mrv::platform::compareNoCase(a3, "sqlite_master") == 0 ||
            mrv::platform::compareNoCase(a3, "sqlite_schema") == 0 ||
            mrv::platform::compareNoCase(a3, "sqlite_temp_master") == 0)
            return SQLITE_OK;
        return refuse(std::string("not allowed: writing ") + a3);
    case SQLITE_FUNCTION:
        return a4 && listed(a4, kRemoteFunctions) ? SQLITE_OK
                                                  : refuse(std::string("not allowed: function ") + (a4 ? a4 : ""));
    case SQLITE_PRAGMA:
        // A pragma with a value would set it; user_version only without one.
        if (a3 && listed(a3, kRemotePragmas) && !(a4 && mrv::platform::compareNoCase(a3, "user_version") == 0))
            return SQLITE_OK;
        return refuse(std::string("not allowed: pragma ") + (a3 ? a3 : ""));
    case SQLITE_ATTACH:
        return refuse("not allowed: attach");
    case SQLITE_CREATE_VTABLE:
        return refuse("not allowed: create virtual table");
    default:
        // Schema changes (tables, indexes, views, triggers), detaching,
        // analysing, reindexing and anything a newer engine adds.
        return refuse("not allowed: statement " + std::to_string(action));
    }
}

constexpr int kProgressSteps = 100;

using SteadyClock = std::chrono::steady_clock;

// A hold of the write lock longer than this leaves the lock to the other
// programs' writers for kWriteRest before a restricted connection takes it
// again. SQLite's busy wait polls every 100 ms once it has waited a little,
// so the rest lets such a writer poll a few times even on a loaded machine.
constexpr auto kLongWrite = std::chrono::milliseconds(100);
constexpr auto kWriteRest = std::chrono::milliseconds(500);
// The busy time of a restricted connection's statement that waits for the lock.
constexpr auto kBusyWait = std::chrono::milliseconds(10000);

// When the restricted connections of this process may take the write lock
// again (steady clock, in its ticks).
std::atomic<SteadyClock::rep> g_writeTurnAt{0};

SteadyClock::time_point writeTurnAt() { return SteadyClock::time_point(SteadyClock::duration(g_writeTurnAt.load())); }

// The hold of the write lock ended (commit or rollback): a long one leaves
// the lock to others for a while.
void endWrite(SqlConnection::Guard* guard)
{
    const auto now = SteadyClock::now();
    if (guard->writingSince != SteadyClock::time_point::max() && now - guard->writingSince > kLongWrite) {
        const auto turn = (now + kWriteRest).time_since_epoch().count();
        auto at = g_writeTurnAt.load();
        while (at < turn && !g_writeTurnAt.compare_exchange_weak(at, turn)) {
        }
    }
    guard->writingSince = SteadyClock::time_point::max();
}

int remoteCommit(void* data)
{
    endWrite(static_cast<SqlConnection::Guard*>(data));
    return 0;
}

void remoteRollback(void* data) { endWrite(static_cast<SqlConnection::Guard*>(data)); }

// Why the running statement is to stop now, whatever it is doing (running,
// or waiting for the lock); false when it goes on.
bool stopAsked(SqlConnection::Guard* guard, SteadyClock::time_point now)
{
    if (guard->stopping.load(std::memory_order_relaxed))
        guard->reason = "stopped: the service is stopping";
    else if (guard->interrupted.load(std::memory_order_relaxed))
        guard->reason = "stopped: its client went";
    else if (guard->makeWay.load(std::memory_order_relaxed)) {
        guard->reason = "stopped: other clients' statements go first";
        guard->madeWay = true;
    } else if (now > guard->deadline)
        guard->reason = "stopped: the statement ran longer than " + std::to_string(guard->bounds.statementMs) + " ms";
    else
        return false;
    return true;
}

int remoteProgress(void* data)
{
    auto* guard = static_cast<SqlConnection::Guard*>(data);
    const auto now = SteadyClock::now();
    if (stopAsked(guard, now))
        return 1;
    if (sqlite3_memory_used() > guard->bounds.memoryBytes) {
        guard->reason =
            "stopped: the statement took more than " + std::to_string(guard->bounds.memoryBytes) + " bytes of memory";
        return 1;
    }
    if (sqlite3_txn_state(guard->handle, nullptr) == SQLITE_TXN_WRITE) {
        if (guard->writingSince == SteadyClock::time_point::max())
            guard->writingSince = now;
        else if (now - guard->writingSince > std::chrono::milliseconds(guard->bounds.writeLockMs)) {
            guard->reason = "stopped: the statement held the database's write lock longer than " +
                            std::to_string(guard->bounds.writeLockMs) + " ms";
            return 1;
        }
    }
    return 0;
}

// A statement that finds the lock taken waits for it, and for the rest
// others are given after a long hold, unless it is to stop.
int remoteBusy(void* data, int count)
{
    auto* guard = static_cast<SqlConnection::Guard*>(data);
    const auto now = SteadyClock::now();
    if (count == 0)
        guard->busySince = now;
    if (stopAsked(guard, now) || now - guard->busySince > kBusyWait)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(count + 1, 10) * 10));
    // The engine tries again as soon as this returns: never within a rest
    // that began while it slept.
    for (auto turn = writeTurnAt(); SteadyClock::now() < turn; turn = writeTurnAt())
        std::this_thread::sleep_until(turn + std::chrono::milliseconds(5));
    return 1;
}

bool registerExtensions(QSqlDatabase& db, QString* error)
{
    if (!sqliteHandle(db)) {
        if (error)
            *error = QStringLiteral("the database driver gives no SQLite handle");
        return false;
    }
    sqlite3* h = sqliteHandle(db);
    if (const int rc = closeEngineBackDoors(h); rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot turn off the engine's extension functions: ") +
                     QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    // The text columns are declared with SQLite's own NOCASE, so that the
    // sqlite3 shell can read and write the file; inside the suite that name
    // stands for the comparison above. It orders ASCII texts exactly as the
    // built-in one does. MRVNOCASE is the name older files declare.
    int rc = SQLITE_OK;
    for (const char* collation : {"NOCASE", kOldCollation})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_collation_v2(h, collation, SQLITE_UTF8, nullptr, compareNoCaseCollation, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        foldCaseFunction<true>, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        foldCaseFunction<false>, nullptr, nullptr, nullptr);
    for (int args = 2; rc == SQLITE_OK && args <= 3; ++args)
        rc = sqlite3_create_function_v2(h, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && error)
        *error = QStringLiteral("cannot register the text functions: ") + QString::fromUtf8(sqlite3_errstr(rc));
    return rc == SQLITE_OK;
}

std::int64_t singleNumber(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// Files made before name the suite's own collation in their schema, which
// the sqlite3 shell does not know, so the shell cannot compare, sort or
// insert there. The declarations are rewritten to NOCASE in place: the rows
// and the schema version stay as they are, and since the suite compares
// with the same function under either name, the indexes keep their order
// (rebuilt all the same, cheaply: only small tables have text keys). A file
// that cannot be written now is upgraded at a later open.
void upgradeOldCollation(sqlite3* h)
{
    static constexpr const char* kDeclaresOld =
        "select count(*) from sqlite_master where instr(sql, 'COLLATE MRVNOCASE') > 0";
    if (singleNumber(h, kDeclaresOld) <= 0 || sqlite3_db_readonly(h, "main") == 1)
        return;
    if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    bool ok = true;
    const std::int64_t schemaVersion = singleNumber(h, "PRAGMA schema_version");
    // Another program may have done it meanwhile.
    if (singleNumber(h, kDeclaresOld) > 0 && schemaVersion >= 0) {
        const std::string bump = "PRAGMA schema_version=" + std::to_string(schemaVersion + 1);
        for (const char* sql : {"PRAGMA writable_schema=ON",
                                "UPDATE sqlite_master SET sql=replace(sql, 'COLLATE MRVNOCASE', 'COLLATE NOCASE') "
                                "WHERE instr(sql, 'COLLATE MRVNOCASE') > 0",
                                bump.c_str(), "PRAGMA writable_schema=OFF", "REINDEX NOCASE"})
            if (ok)
                ok = sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok)
        sqlite3_exec(h, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

// The log and its index lie beside the file, made by whichever program opens
// the file first. The engine gives them the file's mode but, unless it runs as
// root, the group of the process, which the suite's user and the operators do
// not all share: made by this process (their owner), they get the suite's
// modes and group. Done by their names: opening and closing them here would
// drop the locks this process's other connections hold on them.
void giveLogFilesSiteModes(const QByteArray& file)
{
    namespace platform = mrv::platform;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path path(file.toStdString() + suffix);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ((st.st_mode & 07777) != platform::kSiteFileMode || platform::suiteGroup().value_or(st.st_gid) != st.st_gid))
            platform::setSiteMode(path, platform::kSiteFileMode);
    }
}

// A connection that only reads cannot take away the log and index its
// reading made beside the file; one that may write, opened and closed at
// once, does when it is the file's last connection.
void removeLogLeftByReader(const QByteArray& file)
{
    if (::access((file + "-wal").constData(), F_OK) != 0)
        return;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// Readers (the backup among them) read the file as it was at their start
// while a writer goes on committing, instead of holding every writer off for
// as long as they read; the mode is kept in the file, so every program and
// the sqlite3 shell follow it. A file that cannot be switched now (another
// program is in it in the old mode) is switched at a later open.
// With the log a commit waits for the disk only when the log is copied into
// the file: a commit survives the program's end at once and the file stays
// whole whatever happens; only a power cut may take back the last commits.
// Waiting for the disk at every commit held writers for the better part of a
// second while another program (the backup) wrote much.
void useWriteAheadLog(sqlite3* h)
{
    if (!h || sqlite3_db_readonly(h, "main") != 0)
        return;
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(h, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wal = sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    if (wal)
        sqlite3_exec(h, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

} // namespace

SqlConnection::SqlConnection()
    : name_(QStringLiteral("mrv-brennix-%1").arg(g_connectionCounter.fetch_add(1)))
{
}

SqlConnection::~SqlConnection()
{
    close();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

bool SqlConnection::open(const QString& file, QString* error, bool create)
{
    return openFile(file, error, create, false);
}

bool SqlConnection::openReadOnly(const QString& file, QString* error) { return openFile(file, error, false, true); }

bool SqlConnection::openFile(const QString& file, QString* error, bool create, bool readOnly)
{
    if (!create && !QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("database file not found: ") + file;
        return false;
    }
    close();
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("the SQLite database driver is not available");
        return false;
    }
    // A file that is being replaced (the use lock held exclusively) is waited
    // for as long as for another writer.
    std::string why;
    if (!lockHeldByCaller_ && !useLock_.acquire(QFile::encodeName(file).toStdString(), mrv::platform::FileShareLock::Mode::Shared,
                                                std::chrono::milliseconds(10000), &why)) {
        if (error)
            *error = QString::fromStdString(why) + QStringLiteral("; try again later");
        return false;
    }
    db.setDatabaseName(file);
    // Several programs share the file: wait for another writer rather than fail.
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY")
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        useLock_.release();
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (!registerExtensions(db, error)) {
        db.close();
        useLock_.release();
        return false;
    }
    if (!readOnly)
        useWriteAheadLog(sqliteHandle(db));
    // Its first read opens the log and its index where the file keeps one.
    upgradeOldCollation(sqliteHandle(db));
    giveLogFilesSiteModes(QFile::encodeName(file));
    file_ = file;
    readOnly_ = readOnly;
    return true;
}

void SqlConnection::close()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isValid() && db.isOpen()) {
        db.close();
        if (readOnly_)
            removeLogLeftByReader(QFile::encodeName(file_));
    }
    useLock_.release();
}

bool SqlConnection::isOpen() const
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    return db.isValid() && db.isOpen();
}

int SqlConnection::state() const { return isOpen() ? 1 : 0; }

QSqlDatabase SqlConnection::database() const { return QSqlDatabase::database(name_, false); }

bool SqlConnection::refuseOtherFiles()
{
    sqlite3* h = isOpen() ? sqliteHandle(database()) : nullptr;
    if (!h)
        return false;
    // No database may be attached at all: should a statement ever pass the
    // authorizer, the engine itself still refuses to open a second file.
    // VACUUM attaches its temporary copy, so it is refused too.
    sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
    return sqlite3_set_authorizer(h, refuseOtherFilesAuthorizer, nullptr) == SQLITE_OK &&
           sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, -1) == 0;
}

bool SqlConnection::restrictToRemoteStatements(const RemoteBounds& bounds)
{
    sqlite3* h = isOpen() ? sqliteHandle(database()) : nullptr;
    if (!h)
        return false;
    guard_ = std::make_unique<Guard>();
    guard_->bounds = bounds;
    sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, bounds.valueBytes);
    sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, bounds.sqlBytes);
    sqlite3_limit(h, SQLITE_LIMIT_EXPR_DEPTH, bounds.exprDepth);
    sqlite3_limit(h, SQLITE_LIMIT_COMPOUND_SELECT, bounds.compoundSelects);
    sqlite3_limit(h, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, bounds.likePattern);
    sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, bounds.functionArgs);
    guard_->handle = h;
    sqlite3_progress_handler(h, kProgressSteps, remoteProgress, guard_.get());
    sqlite3_busy_handler(h, remoteBusy, guard_.get());
    sqlite3_commit_hook(h, remoteCommit, guard_.get());
    sqlite3_rollback_hook(h, remoteRollback, guard_.get());
    return sqlite3_set_authorizer(h, remoteAuthorizer, guard_.get()) == SQLITE_OK &&
           sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, -1) == 0 && sqlite3_limit(h, SQLITE_LIMIT_LENGTH, -1) == bounds.valueBytes;
}

void SqlConnection::beginStatement()
{
    if (!guard_)
        return;
    guard_->reason.clear();
    guard_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_->bounds.statementMs);
}

void SqlConnection::awaitWriteTurn()
{
    if (!guard_)
        return;
    for (auto now = SteadyClock::now(); now < writeTurnAt() && !stopAsked(guard_.get(), now); now = SteadyClock::now())
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(writeTurnAt() - now, std::chrono::milliseconds(20)));
}

QString SqlConnection::refusal(const QSqlError& error) const
{
    if (guard_ && !guard_->reason.empty())
        return QString::fromStdString(guard_->reason);
    // The engine's own bounds: a value, a statement or an expression too big.
    int code = SQLITE_OK;
    QString text;
    if (error.type() != QSqlError::NoError) {
        bool ok = false;
        code = error.nativeErrorCode().toInt(&ok) & 0xFF;
        text = error.databaseText();
    } else if (sqlite3* h = isOpen() ? sqliteHandle(database()) : nullptr) {
        code = sqlite3_errcode(h) & 0xFF;
        text = QString::fromUtf8(sqlite3_errmsg(h));
    }
    if (code == SQLITE_TOOBIG || code == SQLITE_NOMEM || text.contains(QLatin1String("too large")) ||
        text.contains(QLatin1String("too many")))
        return QStringLiteral("refused: ") + text;
    return {};
}

bool SqlConnection::transaction(const char* statement)
{
    sqlite3* h = isOpen() ? sqliteHandle(database()) : nullptr;
    if (!h)
        return false;
    if (guard_)
        guard_->ownTransaction = true;
    const bool ok = sqlite3_exec(h, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (guard_)
        guard_->ownTransaction = false;
    return ok;
}

bool SqlConnection::endOpenTransaction()
{
    sqlite3* h = isOpen() ? sqliteHandle(database()) : nullptr;
    if (!h || sqlite3_get_autocommit(h) != 0)
        return false;
    beginStatement(); // the rollback is not cut short by the last job's time
    transaction("ROLLBACK");
    return true;
}

void SqlConnection::stop()
{
    if (guard_)
        guard_->stopping = true;
}

void SqlConnection::interrupt(bool on)
{
    if (guard_)
        guard_->interrupted = on;
}

void SqlConnection::makeWay(bool on)
{
    if (!guard_)
        return;
    guard_->makeWay = on;
    if (!on)
        guard_->madeWay = false;
}

bool SqlConnection::madeWay() const { return guard_ && guard_->madeWay; }

void SqlConnection::limitEngineMemory(std::int64_t bytes) { sqlite3_hard_heap_limit64(bytes); }

bool SqlConnection::isReadOnlyStatement(const QString& sql) const
{
    sqlite3* h = isOpen() ? sqliteHandle(database()) : nullptr;
    if (!h)
        return false;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), static_cast<int>(text.size()), &st, &tail) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return false;
    }
    const bool readOnly = sqlite3_stmt_readonly(st) != 0;
    sqlite3_finalize(st);
    // Nothing but blanks and semicolons after it.
    for (const char* p = tail; p && p < text.constData() + text.size(); ++p)
        if (*p != ';' && !QChar::isSpace(static_cast<unsigned char>(*p)))
            return false;
    return readOnly;
}

namespace {

// The value FILE as the programs read it: without the terminating NUL a
// registry text may carry; blank counts as missing.
std::optional<QString> registeredFile(const mrv::platform::Registry& registry)
{
    const auto value = registry.readString(mrv::platform::kSuiteKey, "FILE");
    if (!value)
        return std::nullopt;
    QString path = QString::fromStdString(*value);
    if (path.endsWith(QChar(0)))
        path.chop(1);
    if (path.trimmed().isEmpty())
        return std::nullopt;
    return path;
}

QString installationFile()
{
    return QString::fromStdString((mrv::platform::InstallationFolder::root() / "vureda.ddd").string());
}

} // namespace

QString SqlConnection::defaultFile()
{
    return registeredFile(mrv::platform::Registry()).value_or(installationFile());
}

QString SqlConnection::programFile()
{
    const mrv::platform::Registry registry;
    if (const auto path = registeredFile(registry))
        return *path;
    // A registry that could hold FILE but does not names no database; only
    // one that can be neither read nor written falls back to the
    // installation's own file.
    const QFileInfo hive(QString::fromStdString(registry.file().string()));
    const QFileInfo folder(hive.absolutePath());
    if (hive.exists() ? hive.isWritable() : (folder.exists() && folder.isWritable()))
        return {};
    return installationFile();
}

QString SqlConnection::registerDefaultFile(QString* error)
{
    mrv::platform::Registry registry;
    if (const auto path = registeredFile(registry))
        return *path;
    const QString path = installationFile();
    if (!registry.writeString(mrv::platform::kSuiteKey, "FILE", path.toStdString())) {
        if (error)
            *error = QStringLiteral("cannot write the registry value FILE into %1: %2")
                         .arg(QString::fromStdString(registry.file().string()),
                              QString::fromStdString(registry.lastError()));
        return {};
    }
    return path;
}

QString SqlConnection::databasePassword()
{
    const mrv::platform::Registry registry;
    return QString::fromStdString(registry.readString(mrv::platform::kSuiteKey, "DBPassword", "kelpwarm"));
}

} // namespace mrv::brennix
