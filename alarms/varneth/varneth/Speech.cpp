/*
 * Speaks text by running an external program, one run per text. Speak ends a run still in
 * progress, starts the program again on the same process object and feeds it the text. MakeSpeech
 * hands out this engine unless a factory has been set.
 */
#include "varneth/Speech.h"

#include <QProcess>

namespace mrv::varneth {
namespace {
SpeechFactory& factory()
{
    static SpeechFactory f;
    return f;
}
} // namespace

EspeakSpeech::EspeakSpeech(QObject* parent)
    : QObject(parent)
{
}

EspeakSpeech::~EspeakSpeech()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

void EspeakSpeech::Speak(const QString& text)
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        // A QProcess refuses to start while it is still running, so the old run must have ended
        // before start() below.
        process_->kill();
        process_->waitForFinished(2000);
    }
    if (!process_)
        process_ = new QProcess(this);
    QStringList args{QStringLiteral("-b"), QStringLiteral("1"), QStringLiteral("--stdin")};
    if (!waveFile.isEmpty())
        args << QStringLiteral("-w") << waveFile;
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(program, args);
    if (!process_->waitForStarted(5000))
        return; // no engine: no speech
    process_->write(text.toUtf8());
    // Closing the channel marks the end of the text; the bytes already queued are still written
    // first.
    process_->closeWriteChannel();
}

void setSpeechFactory(SpeechFactory f) { factory() = std::move(f); }

std::unique_ptr<Speech> MakeSpeech()
{
    if (factory())
        return factory()();
    return std::make_unique<EspeakSpeech>();
}

} // namespace mrv::varneth
