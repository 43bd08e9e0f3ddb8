#pragma once
// The speech window of a text window: never shown, it holds the speech
// engine that reads the alarm text aloud.
#include "varneth/Speech.h"

#include <QWidget>

#include <memory>

namespace mrv::varneth {

class frmTTS : public QWidget {
    Q_OBJECT
public:
    explicit frmTTS(QWidget* parent = nullptr);
    ~frmTTS() override;
    void Talk(const QString& text);
    Speech* TTS() const { return tts_.get(); }

private:
    std::unique_ptr<Speech> tts_;
};

} // namespace mrv::varneth
