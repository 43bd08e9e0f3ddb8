// Text events of a recording control: broadcast messages of type 10 for this
// camera (or every camera) go into the open recording's text track, and the
// control-input markers are sent as such messages.
#include "ctrlRecording.h"

#include "RecordingExtras.h"
#include "TextEventReceiver.h"

#include "recording/CActiveRecording.h"
#include "recording/TimeHelpers.h"

#include <mrv/platform/ComError.h>
#include <mrv/platform/Text.h>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace mrv::recording {

namespace {
constexpr int kTextEvent = TextEventReceiver::kTextEvent;
constexpr qsizetype kHeader = 20;

// A sender's text as the log line and the log record carry it: '$' and '#'
// separate the record's fields and a line end would start a forged line, so
// they, the other control characters and '%' itself are written as %XX.
QString escapedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'%' || u == u'$' || u == u'#' || u < 0x20 || u == 0x7F)
            out += QStringLiteral("%%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}
} // namespace

void ctrlRecording::setRecTextInFile(bool on) { extras().textInFile = on; }

void ctrlRecording::setMessengerPort(int port)
{
    RecordingExtras& x = extras();
    x.messengerPort = port;
    x.textChannel.reset(); // the next subscription or send uses the new port
}

bool ctrlRecording::textInFile() const
{
    if (ext_ && ext_->textInFile)
        return *ext_->textInFile;
    return brennix::modRecTextInFile::LoadRecTextInFileFlag();
}

void ctrlRecording::startTextEvents()
{
    if (!textInFile() || !rec_)
        return;
    rec_->InitializeText(true);
    RecordingExtras& x = extras();
    x.textEvents = textEventChannel().subscribe(
        this, [this](const QByteArray& data) { l_msgreceiver_OnMessageReceived(TextEventReceiver::kTextEvent, data); });
}

void ctrlRecording::stopTextEvents()
{
    if (!textInFile() || !ext_)
        return;
    ext_->textEvents = {};
}

TextEventReceiver& ctrlRecording::textEventChannel()
{
    RecordingExtras& x = extras();
    if (!x.textChannel)
        x.textChannel = TextEventReceiver::forPort(x.messengerPort);
    return *x.textChannel;
}

void ctrlRecording::sendTextEvent(const QString& text)
{
    double date = brennix::modTimeZones::NowTZ();
    if (brennix::modUTC::LoadUTCFlag())
        date = brennix::modTimeZones::LocalToUTC(date);
    textEventChannel().send(brennix::modRecTextInFile::BuildTextMessage(camera_, text, date));
}

void ctrlRecording::l_msgreceiver_OnMessageReceived(int MsgType, const QByteArray& MsgData)
{
    if (MsgType != kTextEvent)
        return;
    RecordingExtras& x = extras();
    x.msgType = MsgType;
    x.msgData = MsgData;
    AddTextEvent();
}

void ctrlRecording::AddTextEvent()
{
    const QByteArray& m = extras().msgData;
    const QString failure = QStringLiteral("in %1: l_msgreceiver_OnMessageReceived %2 : %3");
    if (m.size() < kHeader) {
        writeLog(1049, failure.arg(camName_).arg(9).arg(QStringLiteral("message shorter than its fields")), true,
                 tagWith(9));
        return;
    }
    std::array<char, kHeader> head{};
    std::copy(m.cbegin(), m.cbegin() + kHeader, head.begin());
    double date = 0;
    std::memcpy(&date, head.data() + 4, 8);
    const std::int32_t camId = qFromLittleEndian<qint32>(head.data() + 12);
    const std::int32_t n = qFromLittleEndian<qint32>(head.data() + 16);
    if (n < 0 || n > m.size() - kHeader) {
        writeLog(1049, failure.arg(camName_).arg(9).arg(QStringLiteral("text longer than the message")), true,
                 tagWith(9));
        return;
    }
    if (camId != camera_ && camId != -1)
        return;
    if (recStopped_ || !rec_)
        return; // no open recording to write into
    const QByteArray ansi = m.mid(kHeader, n);
    std::int32_t result = -1;
    try {
        result = rec_->AddText(ansi, brennix::modTimeFuncs::DateToFileTime(date, 0));
    } catch (const mrv::platform::ComError& e) {
        writeLog(1049, failure.arg(camName_).arg(e.number()).arg(QString::fromStdString(e.description())), true,
                 tagWith(e.number()));
        return;
    } catch (const std::exception& e) {
        writeLog(1049, failure.arg(camName_).arg(5).arg(QString::fromUtf8(e.what())), true, tagWith(5));
        return;
    }
    if (result == -1)
        return;
    const QString text = escapedText(
        QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string_view(ansi.constData(), ansi.size()))));
    writeLog(0, QStringLiteral("Adding text in ") + camName_ + QStringLiteral(": ") + text, false,
             QStringLiteral("5341$") + tag() + QLatin1Char('$') + text);
}

} // namespace mrv::recording
