/*
 * Keeps one process-wide copy of the camera model text and of what is derived from it: the rows,
 * their upper-cased lookup keys and the joined name list. Data flows from file to text to rows to
 * list. Each stage does nothing when it finds its result in place, so the stages must run in that
 * order and a change of file has to clear them all. The functions ending in Locked expect the
 * caller to hold the mutex; the public ones take it and hand data out by value, so no reference to
 * the shared state escapes.
 */
#include "ModelDatabase.h"

#include "CHawkridge.h"
#include "mrvcabinet.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Text.h"

#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace mrv::hawkridge {
namespace {

struct Database {
    std::mutex mutex;
    std::optional<fs::path> file; // set by setDatabaseFile
    std::string text;             // UTF-8
    std::size_t length = 0;       // bytes of the member as stored
    std::vector<ModelRow> rows;
    // Parallel to rows: entry i belongs to rows[i], so both must be filled and cleared together.
    // Kept so that a lookup need not upper-case every row again.
    std::vector<std::pair<std::string, std::string>> upperKeys; // brand and model, upper-cased, per row
    std::string list;
};

Database& db()
{
    static Database instance;
    return instance;
}

// Characters, not bytes: the text is UTF-8 here but one byte a character in
// the file.
std::size_t characters(const std::string& s)
{
    std::size_t n = 0;
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts as
    // one.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::pair<std::string, std::string> upperKey(const std::string& brand, const std::string& model)
{
    return {platform::toUpper(brand), platform::toUpper(model)};
}

fs::path fileLocked(const Database& d)
{
    if (d.file)
        return *d.file;
    // The database ships beside this library.
    static const int anchor = 0;
    return platform::InstallationFolder::moduleDirOf(&anchor) / "HAWKRIDGE.BIN";
}

int loadLocked(Database& d)
{
    if (!d.text.empty())
        return static_cast<int>(d.length);
    const std::string path = fileLocked(d).string();
    // The first call, without a buffer, yields the size to allocate; the second fills the buffer
    // and reports success as 0.
    const int n = GetHawkridgeFromFile(path.c_str(), nullptr, 0);
    if (n <= 0)
        return -1;
    std::string buffer(static_cast<std::size_t>(n), '\0');
    if (GetHawkridgeFromFile(path.c_str(), buffer.data(), n) != 0)
        return -1; // changed under us or unreadable: try again next time
    // The last of the n bytes is not part of the text. The length is noted before the conversion,
    // because a non-ASCII character takes more bytes in UTF-8.
    buffer.resize(static_cast<std::size_t>(n) - 1);
    d.length = buffer.size();
    d.text = platform::cp1252ToUtf8(buffer);
    return 0;
}

void indexLocked(Database& d)
{
    if (d.rows.size() > 1)
        return;
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const auto end = d.text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(d.text.substr(start));
            break;
        }
        lines.push_back(d.text.substr(start, end - start));
        start = end + 2;
    }
    // The loop above pushes at least one line, so back() is valid even for an empty text. A text
    // ending in CR LF leaves an empty last line, which goes here too.
    if (characters(lines.back()) < 10)
        lines.pop_back();
    d.rows.clear();
    d.upperKeys.clear();
    d.rows.reserve(lines.size());
    d.upperKeys.reserve(lines.size());
    for (auto& line : lines) {
        ModelRow row;
        const auto first = line.find(';');
        if (first == std::string::npos) {
            row.brand = line;
        } else {
            row.brand = line.substr(0, first);
            const auto second = line.find(';', first + 1);
            // For "AXIS;M1;1" first is 4 and second is 7, so the model is the 2 characters from
            // position 5.
            row.model = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        }
        // The line is moved only after brand and model were copied out of it, and the key is built
        // before the row itself is moved.
        row.line = std::move(line);
        d.upperKeys.push_back(upperKey(row.brand, row.model));
        d.rows.push_back(std::move(row));
    }
}

void listLocked(Database& d)
{
    if (!d.list.empty())
        return;
    std::string list;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        if (i)
            list += '#';
        list += d.rows[i].model;
    }
    d.list = std::move(list);
}

} // namespace

int LoadModelDatabase()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    return loadLocked(d);
}

void IndexModelDatabase()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    indexLocked(d);
}

void BuildModelList()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    listLocked(d);
}

void EnsureModelDatabase()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    // A failed load is not reported here: the text stays empty, which gives no rows and an empty
    // list, and the next object tries again.
    loadLocked(d);
    indexLocked(d);
    listLocked(d);
}

std::vector<std::string> ModelNames()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    std::vector<std::string> names;
    names.reserve(d.rows.size());
    for (const auto& r : d.rows)
        names.push_back(r.model);
    return names;
}

std::vector<ModelRow> ModelRows()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    return d.rows;
}

std::string ModelList()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    return d.list;
}

std::optional<std::string> FindModelLine(const std::string& brand, const std::string& model)
{
    const auto key = upperKey(brand, model);
    auto& d = db();
    std::lock_guard lock(d.mutex);
    for (std::size_t i = 0; i < d.rows.size(); ++i)
        if (d.upperKeys[i] == key)
            return d.rows[i].line;
    return std::nullopt;
}

std::filesystem::path CHawkridge::databaseFile()
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    return fileLocked(d);
}

void CHawkridge::setDatabaseFile(const std::filesystem::path& file)
{
    auto& d = db();
    std::lock_guard lock(d.mutex);
    // A relative path is fixed against the current folder now, so a later change of folder does
    // not redirect the load.
    if (file.empty())
        d.file.reset();
    else
        d.file = fs::absolute(file);
    d.text.clear();
    d.length = 0;
    d.rows.clear();
    d.upperKeys.clear();
    d.list.clear();
}

} // namespace mrv::hawkridge
