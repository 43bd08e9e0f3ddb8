#pragma once
// The camera model database of the process: the text of HAWKRIDGE.BIN, one
// row per model line and the list of model names. Built once by the first
// CHawkridge object (under a lock, so concurrent first objects read the file
// once) and only read afterwards.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mrv::hawkridge {

struct ModelRow {
    std::string brand; // field 0
    std::string model; // field 1 (empty for a line without ';')
    std::string line;  // the whole line (UTF-8)
};

// Reads the database file into the model text unless it is already there:
// 0 when read, the stored length (bytes in the file's member) when it was
// already present, -1 when the file cannot be read (the text stays empty and
// the next call tries again).
int LoadModelDatabase();
// Splits the model text into rows at CR LF (a last line shorter than 10
// characters is dropped) unless the table already holds more than one row.
void IndexModelDatabase();
// Joins the model names of all rows with '#' unless the list is present.
void BuildModelList();

// The three steps above, in order, under the database lock: what creating a
// CHawkridge object does.
void EnsureModelDatabase();

// Read access for the model record objects and tools.
std::vector<std::string> ModelNames();
std::vector<ModelRow> ModelRows();
std::string ModelList();
// The whole line of the first row whose brand and model equal `brand` and
// `model` after upper-casing; nothing when no row matches.
std::optional<std::string> FindModelLine(const std::string& brand, const std::string& model);

} // namespace mrv::hawkridge
