/*
 * Turns a protection password into a CRC key, runs that CRC over the stored frames of a recording
 * and words the outcome for the user. The interactive path asks for the password, derives the key,
 * then hands the frame loop two callbacks: one moves the progress bar, the other lets a closing
 * window end the loop. The result struct carries the outcome from the loop to the message text.
 */
#include "browser/mdl_wm.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/frmPassword.h"
#include "mrvplayer/frmprogress.h"
#include "mrvwindows/WindowLoop.h"

#include "recording/CRecording.h"

#include "wyq11.h"

#include <QApplication>
#include <QProgressBar>

namespace mrv::player::mdl_wm {

using mrv::lang::mdl_ml::GetTextOrEnglish;

std::int32_t KeyOf(const QString& password)
{
    // Cut before the conversion: "Wm-Secret-1" gives the key of "Wm-Secre".
    const QByteArray text = password.left(8).toLatin1();
    return GetKey(text.constData());
}

WmResult CheckWatermark(mrv::brennix::CRecording& recording, std::int32_t key,
                        const std::function<void(int)>& progress, const std::function<bool()>& goOn)
{
    WmResult result;
    const std::int32_t table = InitCRCTable(key);
    if (table == 0) {
        result.noTable = true;
        return result;
    }
    // Releases the table on every way out below, the early returns and the catch included.
    struct Close {
        std::int32_t table;
        ~Close() { CloseCRCTable(table); }
    } close{table};
    if (progress)
        progress(0);
    const std::int32_t total = recording.TotalFrames();
    try {
        // Frames count from 1. With no frames the loop is skipped and the result is matched with a
        // count of 0.
        for (std::int32_t i = 1; i <= total; ++i) {
            QByteArray bytes;
            std::int32_t size = 0;
            std::int64_t date = 0;
            std::uint8_t type = 0;
            // A failed read ends the check like a mismatch, keeping the count so far. The minimum
            // of 8 keeps the at(size - 8) below inside the buffer.
            if (recording.GetImage(i, bytes, size, date, &type, 255, QVariant(255), 0) != 0 || size < 8 ||
                size > bytes.size())
                return result;
            const auto at = [&](std::int32_t p) { return static_cast<unsigned char>(bytes[p]); };
            // A frame some writers end with CR LF after the picture's end
            // marker and its checksum is checked without the last byte.
            if (at(size - 2) == 13 && at(size - 1) == 10 && at(size - 8) == 0xFF && at(size - 7) == 0xD9)
                --size;
            if (GetCRC(bytes.constData(), size, table) != 0)
                return result;
            result.framesMatched = i;
            // Truncated to a whole percent: 500 of 1000 frames gives 50, 1 of 3 gives 33.
            if (progress)
                progress(static_cast<int>(static_cast<float>(i) * 100.0f / static_cast<float>(total)));
            // Asked after the last frame too, so a stop there leaves matched false although every
            // frame was counted.
            if (goOn && !goOn())
                return result;
        }
    } catch (...) {
        return result;
    }
    result.matched = true;
    return result;
}

QString ResultText(const WmResult& result, bool* warning)
{
    if (warning)
        *warning = !result.matched;
    if (result.matched)
        return GetTextOrEnglish(28118) + QStringLiteral("\r\n") + GetTextOrEnglish(28119);
    // Tested after matched, because a recording without frames matches with a count of 0.
    if (result.framesMatched == 0)
        return GetTextOrEnglish(28115);
    return GetTextOrEnglish(28116) + QLatin1Char(' ') + QString::number(result.framesMatched) + QLatin1Char(' ') +
           GetTextOrEnglish(28117);
}

std::optional<WmResult> CheckWithPrompt(QWidget* owner, mrv::brennix::CRecording& recording)
{
    QString password;
    {
        // Escape closes the prompt and the check is not made; confirming an
        // empty password asks again.
        mrv::login::frmPassword prompt(owner);
        prompt.setMsg(GetTextOrEnglish(28113));
        while (password.isEmpty()) {
            prompt.exec();
            if (prompt.Cancelled())
                return std::nullopt;
            password = prompt.Password();
        }
    }
    const std::int32_t key = KeyOf(password);
    password.fill(QChar(0));
    if (owner)
        owner->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmprogress progress(owner);
    progress.setMsg(GetTextOrEnglish(28114));
    progress.SetVal(0);
    progress.show();
    // Closing the owner, or the player, ends the check first.
    mrv::windows::WindowLoop loop(owner);
    const WmResult result = CheckWatermark(
        recording, key, [&progress](int value) { progress.SetVal(value); }, [&loop] { return loop.pump(); });
    progress.hide();
    QApplication::restoreOverrideCursor();
    if (owner)
        owner->setEnabled(true);
    // Read once the cursor and the owner are restored; a stopped check drops its partial count and
    // shows no message.
    if (loop.stopRequested())
        return std::nullopt;
    bool warning = false;
    const QString text = ResultText(result, &warning);
    mrv::login::messageBoxes().show(owner, warning ? QMessageBox::Warning : QMessageBox::Information,
                                    owner ? owner->window()->windowTitle() : QString(), text, QMessageBox::Ok);
    return result;
}

} // namespace mrv::player::mdl_wm
