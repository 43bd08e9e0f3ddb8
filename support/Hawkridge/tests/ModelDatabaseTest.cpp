// The process-wide model database: reading the cabinet, splitting it into
// rows, the list of model names, and the shipped HAWKRIDGE.BIN.
#include "CHawkridge.h"
#include "Fixture.h"
#include "ModelDatabase.h"
#include "ModelRecord.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace mrv::hawkridge;
using namespace hawkridge_test;

namespace {

// Fields 2 to 38 of a valid record. HasH264, field 13, is 1.
const std::string kRest = "0;1;640x480*1;640x480*1;25;30;2;/;0;0;0;1;0;1;0;1;0;1;1;1;0;0;0;;0;0;;0;7;0;7;0;0;1;0;0;0";

// Pins down how the text is cut into rows. A lone LF does not end a row, so two records joined by
// it count as one with the first one's model, and a row without ';' stays in the list with an
// empty name.
TEST(ModelDatabase, LinesEndAtCrLfAndAShortLastLineIsDropped)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> models;
    };
    const std::string a = record("AXIS", "A1", kRest), b = record("AXIS", "B2", kRest);
    const Case cases[] = {
        {"final CR LF", a + "\r\n" + b + "\r\n", {"A1", "B2"}},
        {"no final CR LF", a + "\r\n" + b, {"A1", "B2"}},
        {"last line of 9 characters", a + "\r\n" + "AXIS;B2;1", {"A1"}},
        {"last line of 10 characters", a + "\r\n" + "AXIS;B2;12", {"A1", "B2"}},
        {"lone LF inside a line", a + "\n" + b + "\r\n", {"A1"}},
        {"line without ';'", a + "\r\nno separator here\r\n", {"A1", ""}},
    };
    DbFolder folder;
    for (const auto& c : cases) {
        // packText reuses the same path for every case, so naming the file again is what makes the
        // new contents visible; otherwise the rows of the previous case would remain.
        CHawkridge::setDatabaseFile(folder.packText(c.text));
        CHawkridge h;
        EXPECT_EQ(h.GetAvailableCameras(), c.models) << c.what;
        EXPECT_EQ(ModelRows().size(), c.models.size()) << c.what;
    }
}

// Calls the steps directly, in the order they depend on: load the text, index it into rows, then
// build the name list from them.
TEST(ModelDatabase, ModuleStepsRunOnceAndReportWhatTheyFound)
{
    DbFolder folder;
    const std::string text = record("AXIS", "A1", kRest) + "\r\n" + record("3S", "N1", kRest) + "\r\n";
    CHawkridge::setDatabaseFile(folder.packText(text));
    // The first call reads the file and returns 0; a repeated call returns the length of the text
    // already held.
    EXPECT_EQ(LoadModelDatabase(), 0);
    EXPECT_EQ(LoadModelDatabase(), int(text.size()));
    IndexModelDatabase();
    BuildModelList();
    // Models of all brands share one list in file order, joined by '#'. This is why the build step
    // refuses a model name that holds '#'.
    EXPECT_EQ(ModelList(), "A1#N1");
    EXPECT_EQ(ModelRows()[1].brand, "3S");
    // A row keeps its whole line, brand included, but without the CR LF.
    EXPECT_EQ(ModelRows()[1].line, record("3S", "N1", kRest));
}

// A failed read must not count as done. An unknown model still answers with defaults, here
// HTTPAPIVersion 2.
TEST(ModelDatabase, MissingFileLeavesTablesEmptyAndTheNextObjectTriesAgain)
{
    DbFolder folder;
    const auto file = folder.dir() / "HAWKRIDGE.BIN";
    CHawkridge::setDatabaseFile(file);
    {
        CHawkridge h;
        EXPECT_TRUE(h.GetAvailableCameras().empty());
        h.setBrand("AXIS");
        h.setModel("A1");
        h.LoadProperties();
        EXPECT_FALSE(h.Found());
        EXPECT_EQ(h.HTTPAPIVersion(), 2);
    }
    EXPECT_EQ(LoadModelDatabase(), -1);
    // pack() writes under its default name, which is the path set above, so `later` finds the file
    // without another setDatabaseFile().
    folder.pack({record("AXIS", "A1", kRest)});
    CHawkridge later;
    EXPECT_EQ(later.GetAvailableCameras(), std::vector<std::string>{"A1"});
}

// Eight threads create 25 objects each, 200 in all, competing for the first read of the database.
TEST(ModelDatabase, ManyObjectsOnManyThreadsReadTheFileOnce)
{
    DbFolder folder;
    const auto file = folder.pack({record("AXIS", "first", kRest)});
    CHawkridge::setDatabaseFile(file);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one assigns only its own element and no lock is
    // needed.
    std::vector<std::vector<std::string>> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                CHawkridge h;
                h.setBrand("AXIS");
                h.setModel("first");
                h.LoadProperties();
                if (h.Found())
                    seen[t] = h.GetAvailableCameras();
            }
        });
    // The results may be read only after every thread has been joined.
    for (auto& th : threads)
        th.join();
    // A thread that never found the model leaves its list empty and fails here.
    for (const auto& s : seen)
        EXPECT_EQ(s, std::vector<std::string>{"first"});
    // Once read, the file is not read again: a changed file goes unnoticed...
    folder.pack({record("AXIS", "second", kRest)});
    EXPECT_EQ(CHawkridge().GetAvailableCameras(), std::vector<std::string>{"first"});
    // ...until the database file is named again.
    CHawkridge::setDatabaseFile(file);
    EXPECT_EQ(CHawkridge().GetAvailableCameras(), std::vector<std::string>{"second"});
}

// The database the build packs lies beside the library, and every line of it
// is a complete record.
TEST(ModelDatabase, ShippedDatabaseLiesBesideTheLibraryAndIsComplete)
{
    // An empty path brings back the default location, undoing the file an earlier test in this
    // process may have named.
    CHawkridge::setDatabaseFile({});
    Dl_info info{};
    // dladdr names the loaded object that contains LoadModelDatabase, which gives the library's
    // own path wherever the build put it. canonical() then resolves symbolic links.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadModelDatabase), &info), 0);
    const auto expected = fs::canonical(info.dli_fname).parent_path() / "HAWKRIDGE.BIN";
    EXPECT_EQ(CHawkridge::databaseFile(), expected);
    ASSERT_TRUE(fs::exists(expected));

    CHawkridge h;
    const auto rows = ModelRows();
    ASSERT_GT(rows.size(), 20u);
    std::set<std::string> brands;
    // Parsing must take all fields of every row; a smaller count means that parsing stopped at a
    // bad or absent field.
    for (const auto& row : rows) {
        ModelRecord r;
        EXPECT_EQ(parseModelRecord(row.line, r), kModelRecordFields) << row.line;
        brands.insert(row.brand);
    }
    for (const char* brand : {"AXIS", "3S", "MOBOTIX", "ARECONT", "CANON", "MORVANE"})
        EXPECT_TRUE(brands.count(brand)) << brand;

    // One object is used for two lookups in a row, so the second LoadProperties() has to replace
    // the result of the first.
    h.setBrand("AXIS");
    h.setModel("AXIS M1065-L Network Camera");
    h.LoadProperties();
    EXPECT_TRUE(h.Found());
    EXPECT_TRUE(h.HasH264());
    h.setBrand("MORVANE");
    h.setModel("MORVANE Virtual Matrix");
    h.LoadProperties();
    EXPECT_TRUE(h.Found());
}

} // namespace
