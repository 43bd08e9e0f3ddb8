#pragma once
// Speech for the console's text alarms. The engine is espeak-ng, run as its
// own program; the text goes to its standard input, never onto its command
// line, so that no alarm text can become an option.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QProcess;

namespace mrv::varneth {

class Speech {
public:
    virtual ~Speech() = default;
    // Starts speaking `text`; returns at once. A text still being spoken
    // is cut short.
    virtual void Speak(const QString& text) = 0;
};

class EspeakSpeech : public QObject, public Speech {
    Q_OBJECT
public:
    explicit EspeakSpeech(QObject* parent = nullptr);
    ~EspeakSpeech() override;
    void Speak(const QString& text) override;
    // Writes the speech into this WAV file instead of the sound device.
    QString waveFile;
    // The program (espeak-ng unless set).
    QString program = QStringLiteral("espeak-ng");
    QProcess* process() const { return process_; }

private:
    QProcess* process_ = nullptr;
};

// The engine the speech windows make (espeak-ng unless replaced).
using SpeechFactory = std::function<std::unique_ptr<Speech>()>;
void setSpeechFactory(SpeechFactory factory);
std::unique_ptr<Speech> MakeSpeech();

} // namespace mrv::varneth
