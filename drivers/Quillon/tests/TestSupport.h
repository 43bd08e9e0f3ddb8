#pragma once
// Shared pieces of the driver tests: a small camera model database written as
// the real file format (a cabinet holding CR LF separated ';' records) and
// printing of Qt texts in failure messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QString>
#include <QVariant>

#include "Hawkridge/CHawkridge.h"

QT_BEGIN_NAMESPACE
// One printer of texts for every test header that brings one.
#ifndef MRV_TEST_PRINT_QSTRING
#define MRV_TEST_PRINT_QSTRING
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
#endif
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << "QVariant(" << v.toString().toStdString() << ')'; }
QT_END_NAMESPACE

namespace quillon_test {

// One model record: 39 fields, those not given empty except the numbers the
// record needs to be read whole.
inline std::string modelLine(const std::map<int, std::string>& fields)
{
    std::vector<std::string> f(39);
    for (int i : {3, 6, 7, 8, 19, 20, 21, 24, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38})
        f[i] = "0";
    f[8] = "2";
    for (const auto& [i, v] : fields)
        f[i] = v;
    std::string line;
    for (int i = 0; i < 39; ++i)
        line += (i ? ";" : "") + f[i];
    return line;
}

// Writes the records as the model database and points the model record class
// at it. The folder is removed when the object goes.
class ModelDatabase {
public:
    explicit ModelDatabase(const std::vector<std::string>& lines)
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("quillon-db-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        {
            std::ofstream out(dir_ / "models.txt", std::ios::binary);
            for (const auto& l : lines)
                out << l << "\r\n";
        }
        const std::string cmd = "cd '" + dir_.string() + "' && gcab -c -z HAWKRIDGE.BIN models.txt >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "gcab could not write the model database";
        mrv::hawkridge::CHawkridge::setDatabaseFile(dir_ / "HAWKRIDGE.BIN");
    }
    ~ModelDatabase() { std::filesystem::remove_all(dir_); }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
};

// The models the driver tests use.
inline std::vector<std::string> standardModels()
{
    return {
        modelLine({{0, "AXIS"}, {1, "Cam Two"}, {3, "1"},
                   {4, "CIF=352x288=352x288*4CIF=704x576=704x576*2"},
                   {5, "CIF=352x240=352x240*4CIF=704x480=704x480*2"},
                   {24, "500"}, {36, "1"}, {37, "0"}, {38, "2"}}),
        modelLine({{0, "AXIS"}, {1, "Plain"}, {3, "1"}, {4, "352x288*704x576*2"}, {5, "352x240*704x480*2"}}),
        modelLine({{0, "AXIS"}, {1, "Quad"}, {2, "1"}, {3, "4"}, {4, "352x288*704x576*2"}}),
        modelLine({{0, "AXIS"}, {1, "Gen One"}, {3, "1"}, {4, "352x288*704x576*2"}, {8, "1"}}),
        modelLine({{0, "AXIS"}, {1, "Gen Three"}, {3, "1"}, {4, "352x288*2"}, {8, "3"}}),
        modelLine({{0, "AXIS"}, {1, "AXIS M3007 Network Camera"}, {3, "1"}, {4, "800x600*1600x1200*2"}}),
        modelLine({{0, "AXIS"}, {1, "Inverted"}, {3, "1"}, {4, "352x288*1"}, {22, "1"}, {24, "500"}}),
        modelLine({{0, "AXIS"}, {1, "Odd NTSC"}, {3, "1"}, {4, "QCIF=176x144*1"}, {5, "Q=176x120*1"}}),
        modelLine({{0, "AXIS"}, {1, "Short NTSC"}, {3, "1"}, {4, "A=1x1*B=2x2*2"}, {5, "A=1x1*2"}}),
        modelLine({{0, "AXIS"}, {1, "No default"}, {3, "1"}, {4, "352x288*"}}),
        modelLine({{0, "AXIS"}, {1, "Only default"}, {3, "1"}, {4, "1"}}),
        modelLine({{0, "AXIS"}, {1, "Many cams"}, {3, "300"}, {4, "352x288*1"}}),
        modelLine({{0, "SONY"}, {1, "Sony Cam"}, {3, "1"}, {4, "640x480*1"}, {8, "3"}}),
    };
}

// Runs a shell command line and collects its standard output.
struct ShellResult {
    int exitCode = -1;
    std::string out;
};

inline ShellResult runShell(const std::string& cmd)
{
    ShellResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace quillon_test
