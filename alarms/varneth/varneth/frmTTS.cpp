/*
 * Speaks texts through the object MakeSpeech returned, in a window kept off the screen; without
 * one, Talk does nothing.
 */
#include "varneth/frmTTS.h"

namespace mrv::varneth {

frmTTS::frmTTS(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , tts_(MakeSpeech())
{
    setAttribute(Qt::WA_DontShowOnScreen);
}

frmTTS::~frmTTS() = default;

void frmTTS::Talk(const QString& text)
{
    if (tts_)
        tts_->Speak(text);
}

} // namespace mrv::varneth
