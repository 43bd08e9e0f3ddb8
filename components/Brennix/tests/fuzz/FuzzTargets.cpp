// Fuzz entries of the data components: the remote channel's result replies
// and result files, camera definition files (.rcm), recording file sets
// (.dsc, .hhh, .dat and their companions) and the DeviceInfo answers of
// cameras.
#include "camera/C_DBCam.h"
#include "channel/modCodec.h"
#include "database/C_Rcd.h"
#include "recording/CRecording.h"
#include "detection/BrandProbes.h"
#include "util/modFuncs.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace mrv::brennix;

// A private installation folder (lock files, settings) and a scratch folder
// for inputs the readers take by path, made once per process.
struct Scratch {
    QString root;
    QString files;
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        root = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/mrv-fuzz-brennix-%1").arg(::getpid());
        files = root + QStringLiteral("/files");
        QDir().mkpath(root + QStringLiteral("/home"));
        QDir().mkpath(files);
        ::setenv("MORVANE_HOME", (root + QStringLiteral("/home")).toLocal8Bit().constData(), 1);
    }
    ~Scratch() { QDir(root).removeRecursively(); }
};

const QString& scratch()
{
    static const Scratch s;
    return s.files;
}

void writeFile(const QString& path, const char* data, qsizetype size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, size);
}

// Byte 0: 0 the decoded data of a query reply, 1 the same as it travels
// (scrambled), 2 a result file.
int fuzzRcdReply(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    C_Rcd rcd;
    bool decoded = false;
    switch (data[0] % 3) {
    case 0: decoded = rcd.DecodeResult(rest); break;
    case 1: {
        bool ok = false;
        const QByteArray plain = modCodec::Decode(rest, &ok);
        decoded = ok && rcd.DecodeResult(plain);
        break;
    }
    default: {
        const QString path = scratch() + QStringLiteral("/result.rcd");
        writeFile(path, rest.constData(), rest.size());
        decoded = rcd.LoadRcdFromFile(path) == 0;
        QFile::remove(path);
        break;
    }
    }
    if (!decoded)
        return 0;
    // Walk what was decoded as a caller would.
    for (int guard = 0; !rcd.RECEOF() && guard < 64; ++guard) {
        for (std::int16_t f = 0; f < rcd.FieldsCount() && f < 64; ++f)
            rcd.Values(f);
        rcd.MoveNext();
    }
    return 0;
}

// The whole input is a camera definition file.
int fuzzCameraDefinition(const std::uint8_t* data, std::size_t size)
{
    const QString path = scratch() + QStringLiteral("/camera.rcm");
    writeFile(path, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    C_DBCam cam;
    cam.LoadFromFile(path);
    QFile::remove(path);
    return 0;
}

// The files of one recording: each a kind byte (the extension, from the
// table below), a 16-bit big-endian length and the bytes. The recording is
// then loaded (through its archive header when there is one) and read as the
// player reads it.
int fuzzRecordingFiles(const std::uint8_t* data, std::size_t size)
{
    static const char* const kExtensions[] = {"dsc", "hhh", "dat", "h00001", "d00001", "ads", "aud", "syn",
                                              "tes", "lll", "tex", "000.mds", "000.nnn", "000.mtd", "arch"};
    constexpr std::size_t kKinds = sizeof kExtensions / sizeof kExtensions[0];
    const QString base = scratch() + QStringLiteral("/rec");
    std::size_t at = 0;
    bool written[kKinds] = {};
    while (at + 3 <= size) {
        const std::size_t kind = data[at] % kKinds;
        std::size_t n = (std::size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        if (n > size - at)
            n = size - at;
        writeFile(base + QLatin1Char('.') + QLatin1String(kExtensions[kind]), reinterpret_cast<const char*>(data + at),
                  static_cast<qsizetype>(n));
        written[kind] = true;
        at += n;
    }
    {
        CRecording r;
        r.setMetaDataEnabled(true);
        // With an archive header the recording is opened through it.
        const QString name = written[kKinds - 1] ? base + QStringLiteral(".arch") : base;
        if (r.LoadRecording(name.toStdString()) == 0) {
            const std::int32_t total = r.TotalFrames();
            for (std::int32_t i = 0; i < total && i < 16; ++i) {
                QByteArray image;
                std::int32_t length = 0;
                std::int64_t date = 0;
                r.GetImage(i, image, length, date);
            }
            // The times are the file's: halve each before adding, so any two fit.
            std::int64_t when = r.StartTime() / 2 + r.EndTime() / 2;
            r.GetFrameIndexByDate(when, true);
            if (total > 0)
                r.GetPrevIFrameNum(total - 1);
            if (r.HasAudio()) {
                r.SetAudioPosition(r.StartTime());
                QByteArray samples;
                std::int32_t read = 0;
                r.GetSamples(samples, 800, read);
            }
            for (std::int32_t t = 0; t < r.TotalMetaDataTracks() && t < 4; ++t) {
                for (std::int32_t i = 0; i < r.TotalMetaData(t) && i < 8; ++i) {
                    QByteArray entry;
                    std::int32_t length = 0;
                    std::int64_t date = 0;
                    r.GetMetaData(t, i, entry, length, date);
                }
            }
            for (std::int32_t i = 0; i < r.TotalText() && i < 8; ++i) {
                QByteArray text;
                std::int32_t length = 0;
                std::int64_t date = 0;
                r.GetText(i, text, length, date);
            }
        }
    }
    for (std::size_t k = 0; k < kKinds; ++k)
        if (written[k])
            QFile::remove(base + QLatin1Char('.') + QLatin1String(kExtensions[k]));
    return 0;
}

// A camera's DeviceInfo answer (XML).
int fuzzDeviceInfoXml(const std::uint8_t* data, std::size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString value;
    for (const char* name : {"deviceName", "model", "serialNumber", "macAddress", "firmwareVersion"})
        modFuncs::GetDeviceInfoValue(xml, value, QString::fromLatin1(name));
    return 0;
}

// A camera's answer to a detection request, read by every make's model and
// MAC rules at every sub-step, as the camera detection reads it.
int fuzzCameraAnswers(const std::uint8_t* data, std::size_t size)
{
    using namespace mrv::brennix::detection;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Answer a;
    a.text = QString::fromLatin1(bytes);
    a.bytes = bytes;
    // The model database knows the model or not, by the answer's first byte.
    const std::int16_t known = size > 0 && (data[0] & 1) ? 0 : -1;
    a.setModel = [known](const QString&) { return known; };
    a.macFromTable = [] { return QString(); };
    a.redirect = [](CAMBRAND, int) {};
    isErrorPage(a.text);
    for (const CAMBRAND brand : probedBrands()) {
        const BrandProbe* probe = probeFor(brand);
        for (int step = 0; step <= 6; ++step) {
            a.step = step;
            const Result model = probe->model(a);
            if (model.verdict == Verdict::Accept)
                acceptableModel(model.value, brandKey(brand));
            probe->mac(a);
        }
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(RcdReply, fuzzRcdReply);
MRV_FUZZ_REGISTER(CameraDefinition, fuzzCameraDefinition);
MRV_FUZZ_REGISTER(RecordingFiles, fuzzRecordingFiles);
MRV_FUZZ_REGISTER(DeviceInfoXml, fuzzDeviceInfoXml);
MRV_FUZZ_REGISTER(CameraAnswers, fuzzCameraAnswers);
