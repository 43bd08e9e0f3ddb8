// Run: build-bench/bin/aapp_bench [--rounds N] [--actions A]
// The largest alarm application a device holds: 1024 sensors with 255
// actions each (A, for a smaller one), of every kind, each with a time table. For both file forms
// (the device file alarm_app and the saved copy .pma) it is written to a
// file and read back into an empty model, which must come back equal; beside
// each, the same bytes written with one sized write(2) and read back with one
// read(2) of the file's size (what the disk and the kernel cost anyway). Then the
// input event list page is built over the whole model (1024 rows) and the
// sensor editor filled for one sensor (255 rows), beside a plain QTreeWidget
// filled with the same texts. Each figure is the median of the rounds, in
// milliseconds, with the ratio ours / plain.
#include "kestraniui/FrmSens.h"
#include "kestraniui/FrmEvents.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/AlarmAppFiles.h"

#include "camera/C_DBIODevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mrv::kestrani;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

std::string param(const char* key, const std::string& value) { return std::string(key) + "=" + value + '\0'; }

void fill(AlarmAppModel& m, int actions)
{
    m.ResetModel();
    for (int s = 0; s < kSensorCount; ++s)
        for (int a = 0; a < actions; ++a) {
            const int kind = (s + a) % 11;
            const std::string n = std::to_string(s * 1000 + a);
            std::string params;
            switch (kind) {
            case 0: params = param("DISP", std::to_string(a % 32)) + param("ON", "1") + param("TM", "5"); break;
            case 1: params = param("PC", "REC" + n) + param("CAM", "3") + param("TM", "30"); break;
            case 2: params = param("TLFNO", "600" + n) + param("SMS", "alarm " + n); break;
            case 3: params = param("URL", "http://10.0.0.7/axis-cgi/com/ptz.cgi?gotoserverpresetno=" + n); break;
            case 7: params = param("TO", "ops" + n + "@example.com") + param("SUBJECT", "Alarm"); break;
            default: params = param("IP", "10.1." + std::to_string(s % 250) + "." + std::to_string(a)) + param("SEN", n);
            }
            const std::uint8_t p = m.AddAction(s, kind == 8 ? 10 : kind, "Action " + n, params, {});
            m.AppendDayIntervals(s, p, 1 + a % 7, {Interval{{8, 0, 0}, {12, 30, 0}}, Interval{{14, 0, 0}, {18, 0, 0}}});
        }
    m.setSaved();
}

bool sameActions(const AlarmAppModel& a, const AlarmAppModel& b)
{
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor &x = a.sensor(s), &y = b.sensor(s);
        if (x.ActionCount != y.ActionCount)
            return false;
        // The device file groups a sensor's actions by kind: compare as sets.
        std::vector<std::string> l, r;
        for (int p = 0; p < x.ActionCount; ++p) {
            const ActionRecord &i = x.Actions[static_cast<std::size_t>(p)], &j = y.Actions[static_cast<std::size_t>(p)];
            l.push_back(std::to_string(i.Kind) + i.Description + i.Params + TimeTableText(a, s, p));
            r.push_back(std::to_string(j.Kind) + j.Description + j.Params + TimeTableText(b, s, p));
        }
        std::sort(l.begin(), l.end());
        std::sort(r.begin(), r.end());
        if (l != r)
            return false;
    }
    return true;
}

// The plain side: the file's bytes in one read of its size, and written in one
// write of theirs (each repeated only for a short transfer).
std::string readSized(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st{};
    if (::fstat(fd, &st) == 0)
        bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    ::close(fd);
    return bytes;
}

void writeSized(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

struct Figures {
    std::vector<double> ours, plain;
};

void print(const char* name, const Figures& f, const char* extra = "")
{
    const double o = median(f.ours), p = median(f.plain);
    std::printf("%-28s ours_ms=%.1f plain_ms=%.1f ratio=%.2f%s\n", name, o, p, p > 0 ? o / p : 0.0, extra);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5, actions = kMaxActions;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--actions") == 0)
            actions = std::clamp(std::atoi(argv[i + 1]), 1, kMaxActions);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AlarmAppModel& model = mdl_main::Model();
    fill(model, actions);
    std::printf("sensors=%d actions_per_sensor=%d rounds=%d\n", kSensorCount, actions, rounds);

    const DeviceLogin login{80, "admin", "secret"};
    bool equal = true;
    for (const bool device : {true, false}) {
        const std::string path = (dir.path() + (device ? "/alarm_app" : "/copy.pma")).toStdString();
        const std::string plainPath = path + ".plain";
        Figures write, read;
        std::size_t bytes = 0;
        for (int r = 0; r < rounds; ++r) {
            std::string error;
            write.ours.push_back(timed([&] {
                const int rc = device ? WriteAlarmApp(model, path, login, &error) : WriteAlarmCopy(model, path, &error);
                if (rc != 0)
                    std::fprintf(stderr, "write failed: %s\n", error.c_str());
            }));
            const std::string body = readSized(path);
            bytes = body.size();
            write.plain.push_back(timed([&] { writeSized(plainPath, body); }));
            AlarmAppModel back;
            read.ours.push_back(timed([&] {
                back.ResetModel();
                if (ReadAlarmApp(back, path, false, &error) != 0)
                    std::fprintf(stderr, "read failed: %s\n", error.c_str());
            }));
            std::string again;
            read.plain.push_back(timed([&] { again = readSized(plainPath); }));
            if (r == 0)
                equal = equal && sameActions(model, back) && again == body;
        }
        char extra[64];
        std::snprintf(extra, sizeof extra, " bytes=%zu", bytes);
        print(device ? "device file write" : "saved copy write", write, extra);
        print(device ? "device file read back" : "saved copy read back", read);
    }
    std::printf("read_back_equal=%d\n", equal ? 1 : 0);

    // The event list over the whole model, on the 8-input Net-ZEMB.
    mdl_main::Device().Brand = QStringLiteral("MOXA");
    mdl_main::Device().Model = QStringLiteral("Morvane Net-ZEMB 4730K");
    Figures list, sens;
    int listed = 0, actionRows = 0;
    for (int r = 0; r < rounds; ++r) {
        QStringList texts;
        list.ours.push_back(timed([&] {
            FrmEvents page(model);
            listed = page.lvwCargaEventos()->topLevelItemCount();
            for (int i = 0; i < listed; ++i)
                texts << page.lvwCargaEventos()->topLevelItem(i)->text(0);
        }));
        list.plain.push_back(timed([&] {
            QTreeWidget plain;
            plain.setColumnCount(3);
            for (int i = 0; i < kSensorCount; ++i) {
                auto* it = new QTreeWidgetItem(&plain);
                it->setText(0, texts.value(i));
                it->setText(1, QStringLiteral("Device 1"));
                it->setText(2, QStringLiteral("Port 1"));
            }
        }));
        FrmSens editor(model);
        editor.ClaveSens = 1023;
        editor.Load();
        sens.ours.push_back(timed([&] {
            editor.FillGrd();
            actionRows = editor.Lst()->topLevelItemCount();
        }));
        sens.plain.push_back(timed([&] {
            QTreeWidget plain;
            plain.setColumnCount(2);
            for (int i = 0; i < actionRows; ++i) {
                auto* it = new QTreeWidgetItem(&plain);
                it->setText(0, editor.Lst()->topLevelItem(i)->text(0));
                it->setText(1, editor.Lst()->topLevelItem(i)->text(1));
            }
        }));
    }
    char rows[64];
    std::snprintf(rows, sizeof rows, " rows=%d", listed);
    print("event list page", list, rows);
    std::snprintf(rows, sizeof rows, " rows=%d", actionRows);
    print("sensor editor list", sens, rows);
    return equal && listed == kSensorCount && actionRows == actions ? 0 : 1;
}
