/*
 * Keeps the facts about the running stream that the viewer consults between pictures, without
 * touching the stream itself. The viewer sets the kind, calls restart for a new stream, then feeds
 * in frames, information texts and camera answers. The kind decides whether a codec header is
 * looked for at all, so setStream has to come before the first picture.
 */
#include "liveviewer/ViewerStreamState.h"

#include "mrvclient/CameraTables.h"

#include "Quillon/C_Cam.h"

#include <stdexcept>

namespace mrv::client {

void ViewerStreamState::clear()
{
    header_.clear();
    size_.clear();
    sizeParts_.clear();
    logged_ = false;
    waiting_ = true;
}

void ViewerStreamState::setStream(std::uint8_t coder, std::uint8_t kind)
{
    coder_ = coder;
    kind_ = kind;
}

void ViewerStreamState::restart()
{
    headerDone_ = false;
    keyFrameCheck_ = false;
}

void ViewerStreamState::restartPictures()
{
    headerDone_ = false;
    waiting_ = true;
}

bool ViewerStreamState::lookForHeader(const QString& brandKey,
                                      const std::function<std::optional<QByteArray>()>& frame)
{
    // A header already found also returns false, so true comes once after a restart and can
    // trigger one-time work.
    if (selfContained() || headerDone_)
        return false;
    if ((kind_ == 3 || kind_ == 4) && brandKey == QLatin1String("BOSCH")) {
        headerDone_ = true;
    } else if (const std::optional<QByteArray> current = frame()) {
        try {
            // ExtractConfigHeader reports success as -1; other results leave the search open for
            // the next picture.
            if (modICCTools::ExtractConfigHeader(*current, header_, modICCTools::GetFrameCodec(kind_, brandKey)) == -1)
                headerDone_ = true;
        } catch (const std::exception&) {
            // A frame too short to hold a header: the next one is tried.
        }
    }
    return headerDone_;
}

bool ViewerStreamState::pictureHandled()
{
    const bool first = !logged_;
    logged_ = true;
    waiting_ = false;
    return first;
}

bool ViewerStreamState::takeSize(const QString& info, mrv::quillon::C_Cam* driver, std::uint8_t tvStandard)
{
    // The control may name the codec before the size ("h264 640x360").
    const QString sizeText = info.trimmed().section(QLatin1Char(' '), -1);
    const QStringList parts = sizeText.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2)
        return false;
    bool okW = false, okH = false;
    int w = parts[0].trimmed().toInt(&okW);
    int h = parts[1].trimmed().toInt(&okH);
    if (!okW || !okH)
        return false;
    // Kept as received, before the correction below. A 704x240 picture is then shown as 704x480,
    // since 2 * 240 is less than 704, while receivedSize still gives 704x240.
    sizeParts_ = parts;
    // Half-frame pictures are shown at full-frame proportions.
    if (2 * h < w)
        h *= 2;
    else if (2 * w < h)
        w *= 2;
    size_ = QStringLiteral("%1x%2").arg(w).arg(h);
    if (!driver)
        return true;
    // ResNum() itself is tried as an index too. Without a match the corrected size stays.
    for (int i = 0; i <= driver->ResNum(); ++i) {
        if (driver->GetRes(static_cast<std::uint8_t>(i), tvStandard).compare(size_, Qt::CaseInsensitive) == 0) {
            size_ = driver->GetResWnd(static_cast<std::uint8_t>(i), tvStandard);
            break;
        }
    }
    return true;
}

QSize ViewerStreamState::receivedSize() const
{
    return sizeParts_.size() == 2 ? QSize(sizeParts_[0].trimmed().toInt(), sizeParts_[1].trimmed().toInt()) : QSize();
}

QSize ViewerStreamState::SizeOf(const QString& text, bool swapped)
{
    const int x = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0)
        return {};
    bool okW = false, okH = false;
    int w = text.left(x).trimmed().toInt(&okW);
    int h = text.mid(x + 1).trimmed().toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return {};
    if (swapped)
        std::swap(w, h);
    return QSize(w, h);
}

ViewerStreamState::KeyFrameAnswer ViewerStreamState::takeKeyFrameAnswer(const QByteArray& answer)
{
    // An answer of another length leaves the check pending.
    if (answer.size() != 4)
        return KeyFrameAnswer::None;
    keyFrameCheck_ = false;
    // The four bytes are 10 with the highest byte first. The length must be given, as the text
    // starts with zero bytes and would otherwise count as empty.
    return answer == QByteArray("\x00\x00\x00\x0A", 4) ? KeyFrameAnswer::Right : KeyFrameAnswer::Wrong;
}

} // namespace mrv::client
