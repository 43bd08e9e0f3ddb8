/*
 * Beeper::create chooses once between a beeper that sounds and one that writes to a file, so
 * callers use Beep alike for both and never see a failed beep.
 */
#include "Beeper.h"

#include "mrv/platform/TestSeam.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mrv::tebbrin {

namespace {

class ToneBeeper : public Beeper {
public:
    void Beep() override
    {
        if (!sink_) {
            const QAudioDevice device = QMediaDevices::defaultAudioOutput();
            // sink_ stays empty here, so the next Beep looks for an output again.
            if (device.isNull())
                return;
            QAudioFormat format;
            format.setSampleRate(kRate);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            sink_ = std::make_unique<QAudioSink>(device, format);
            io_ = sink_->start();
            // 8000 / 100 gives 80 samples, ten periods of eight; sample 2 is the first peak, 8000.
            // The 160 bytes are built once and reused by later beeps.
            for (int i = 0; i < kRate / 100; ++i) { // 10 ms
                const auto v = static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * 1000.0 * i / kRate));
                tone_.append(reinterpret_cast<const char*>(&v), sizeof v);
            }
        }
        // io_ belongs to sink_ and is null when the start failed.
        if (io_)
            io_->write(tone_);
    }

private:
    static constexpr int kRate = 8000;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    QByteArray tone_;
};

class CountingBeeper : public Beeper {
public:
    explicit CountingBeeper(QString path) : path_(std::move(path)) {}
    void Beep() override
    {
        // Opened anew for each beep, so every line is in the file once Beep returns.
        QFile f(path_);
        if (f.open(QIODevice::Append))
            f.write("beep\n");
    }

private:
    QString path_;
};

} // namespace

std::unique_ptr<Beeper> Beeper::create()
{
    if (const auto path = mrv::platform::testSeam("MORVANE_TEBBRIN_BEEPS"); path && !path->empty())
        return std::make_unique<CountingBeeper>(QFile::decodeName(path->c_str()));
    return std::make_unique<ToneBeeper>();
}

} // namespace mrv::tebbrin
