#pragma once
// Language texts. Every caption, tooltip and message of the suite is a number
// whose text comes from the language file of the active row of table `lng`
// (one file per language in lang/ of the installation folder, lines
// "<number><TAB><text>", UTF-8). The loaded texts are one process-wide table:
// LoadLanguage fills it, GetText reads it (from any thread), FreeLanguage
// drops it.
//
// Failure reporting differs from program to program (a message box, a log
// line), so LoadLanguage only returns -1 with the reason; the caller reports
// it, with kLanguageError in front.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::lang {

// The first words of every report of a failed language load.
inline constexpr const char* kLanguageError = "Language library error.";
// What a report of a failed load says after kLanguageError: the reason and
// what the operator can do about it.
QString LanguageErrorDetail(const QString& reason);
// The pending language choice left by installation or an outside tool.
inline constexpr const char* kPendingFile = "\\tmp\\def.lng";
// The language a new installation starts with, and its file.
inline constexpr std::int16_t kDefaultLanguage = 271;
inline constexpr const char* kDefaultLanguageFile = "lang/english.txt";
// The longest text GetText returns (the texts were read into 512-character
// buffers with a terminating NUL).
inline constexpr int kMaxTextLength = 511;

namespace mdl_ml {

// 1. When the pending file exists (a path written the Windows way under the
//    installation folder; empty: none), reads its first value and, when it
//    is a number, makes the row of that `value` the only active one (a
//    number no row has leaves none active); then deletes the file.
// 2. Loads the texts file of the first active row of `lng`, relative to the
//    installation folder, replacing any loaded table.
// Returns 0 when texts are loaded, -1 otherwise with the reason in *reason.
// A pending file this program cannot take (empty, or another operator's in
// the shared tmp folder) stays in place and changes nothing; it is never a
// reason to fail.
// Statements run on the connection's local database.
std::int16_t LoadLanguage(mrv::brennix::C_DBConnection& connection, QString* reason = nullptr,
                          const QString& pendingFile = QString::fromLatin1(kPendingFile));

// Step 1 alone (for programs that only need the active language's number):
// 0 whether or not there was a file this program could take.
std::int16_t ApplyPendingLanguage(mrv::brennix::C_DBConnection& connection, const QString& pendingFile,
                                  QString* reason = nullptr);

// The text of a message number: at most kMaxTextLength characters, cut at
// its first NUL; empty when no texts are loaded or the number has none (the
// services' log lines and the user log's entries read it as it is).
QString GetText(std::int32_t number);

// The text of a number for what a person sees (captions, messages): the
// loaded texts' own; where they have none, the English text built into this
// library (the english.txt every installation is given). That covers a start
// that fails before any texts are loaded (its errors still read as
// sentences), an installation whose texts file predates the number (an
// existing file is never overwritten) and another language's file written
// before the number existed. Empty only for a number the built-in English has
// no text for either; cut as GetText cuts.
QString GetTextOrEnglish(std::int32_t number);

// The text of a number with its markers %1, %2 ... filled, in order, by the
// parts of `arguments` split at `delimiter`: each marker's first occurrence
// only; a marker without a part stays; a part that holds a later marker's
// text takes part in the later replacements.
QString GetTextFmt(std::int32_t number, const QString& arguments, const QString& delimiter);

// Drops the loaded texts; nothing happens when none are loaded.
void FreeLanguage();

// True while texts are loaded.
bool IsLoaded();

} // namespace mdl_ml

// Reads a texts file into number -> text. False with *error (naming the line)
// when the file cannot be read or a line is malformed or repeats a number.
bool readTextsFile(const QString& path, QHash<std::int32_t, QString>* texts, QString* error);

// The catalogues of one language: the suite's own texts (the file of its
// `lng` row), the alarm console's, whose texts the user log viewer shows
// for the console's entries, and the I/O alarm device manager's.
enum class Catalogue { Suite, AlarmConsole, DeviceManager };

// GetTextOrEnglish for the program of `catalogue`: the loaded texts' own,
// else the English text of that catalogue built into this library.
QString GetTextOrEnglish(Catalogue catalogue, std::int32_t number);

// The file name in the installation's "lang" folder of a language's
// catalogue, chosen by the language's `value` (270 Spanish, 271 English,
// 352 Italian, 389 Portuguese); empty for a value the suite has no such
// catalogue for.
QString catalogueFile(Catalogue catalogue, std::int32_t language);

// Like LoadLanguage, but loads the catalogue `catalogue` of the active row's
// language (chosen by its `value`, see catalogueFile) instead of the row's
// own file. The name must be a bare file name of the "lang" folder.
std::int16_t LoadCatalogue(mrv::brennix::C_DBConnection& connection, Catalogue catalogue, QString* reason = nullptr,
                           const QString& pendingFile = QString::fromLatin1(kPendingFile));

// Writes every catalogue the suite ships (kDefaultLanguageFile among them)
// into the installation's "lang" folder, each unless a file is there
// already; *path gets kDefaultLanguageFile's path. With `replaced`, an
// installed catalogue that differs from the shipped one (an older version,
// or one the site changed) is brought up to date too, the file it replaces
// kept as "<name>.old", and its path added to *replaced. Files the suite
// does not ship are never touched. False with *error when one cannot be
// written.
bool installDefaultTexts(QString* path = nullptr, QString* error = nullptr, QStringList* replaced = nullptr);

} // namespace mrv::lang
