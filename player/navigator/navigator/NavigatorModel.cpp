/*
 * Holds the navigator's state and fills its cells one level at a time. setGrid sizes the cells;
 * Bind then sets up the decoder, restarts the history and shows the whole recording. Zoom, Back
 * and Home each choose a frame range and hand it to ShowInterval, which plans the frames, reads
 * the thumbnails and resets the selection. The AVI marks are frame numbers rather than cell
 * indices, so they outlast a change of level.
 */
#include "navigator/NavigatorModel.h"

#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <QDateTime>
#include <QLocale>

namespace mrv::navigator {

NavigatorModel::NavigatorModel(mrv::brennix::CRecording& rec) : rec_(rec), reader_(rec) {}
NavigatorModel::~NavigatorModel() = default;

// Drops the thumbnails along with the old grid, so a level has to be shown again afterwards.
void NavigatorModel::setGrid(const CellGrid& grid)
{
    grid_ = grid;
    cells_.assign(static_cast<std::size_t>(std::max(0, grid.count())), Cell{});
    selected_ = -1;
}

void NavigatorModel::setRemoteRead(std::uint8_t scale, std::uint8_t quality, bool canReencode)
{
    const bool changed = scale != scale_ || quality != quality_ || canReencode != canReencode_;
    scale_ = scale;
    quality_ = quality;
    canReencode_ = canReencode;
    // Before the first set-up the values are only stored; InitThumbDecoder picks them up when it
    // runs.
    if (changed && decoderSet_)
        InitThumbDecoder();
}

void NavigatorModel::InitThumbDecoder()
{
    reader_.InitThumbDecoder(scale_, quality_, canReencode_);
    decoderSet_ = true;
}

bool NavigatorModel::Bind()
{
    if (!decoderSet_)
        InitThumbDecoder();
    history_.Clear();
    history_.Push(1, rec_.TotalFrames());
    backEnabled_ = false;
    return ShowInterval(1, rec_.TotalFrames());
}

void NavigatorModel::clearCells()
{
    for (auto& c : cells_)
        c = Cell{};
    selected_ = -1;
}

bool NavigatorModel::ShowInterval(std::int32_t first, std::int32_t last)
{
    error_.clear();
    failedFrame_ = 0;
    const int C = static_cast<int>(cells_.size());
    plan_ = PlanLevel(first, last, C);
    level_ = {first, last};
    // The number of cells to be filled, as the base of the percentage: 5 frames on 20 cells give
    // 20 after the first. The lower bound of 1 keeps the division valid.
    const int base = std::max(1, std::min<int>(last - first + 1, C));
    std::size_t j = 0;
    for (std::int32_t frame : plan_.frames) {
        if (j >= cells_.size())
            break;
        std::int64_t utc = 0;
        bool ok = true;
        QImage thumb = reader_.Thumbnail(frame, grid_.thumb, utc, ok);
        if (!ok) {
            error_ = QStringLiteral("frame %1 of the recording cannot be read").arg(frame);
            failedFrame_ = frame;
            clearCells();
            return false;
        }
        Cell& c = cells_[j];
        if (!thumb.isNull()) {
            c.frame = frame;
            c.utc = utc;
            c.thumb = thumb;
            c.visible = true;
        }
        ++j;
        if (progress_ && !progress_(static_cast<int>(j * 100 / static_cast<std::size_t>(base)))) {
            // failedFrame_ stays 0 here, which tells a stop from a failed read.
            error_ = QStringLiteral("stopped");
            clearCells();
            return false;
        }
    }
    // Cells beyond a short level are only hidden and keep their old frame and thumbnail, so
    // visible must be checked before either is used.
    for (; j < cells_.size(); ++j)
        cells_[j].visible = false;
    SelectCell(0);
    // setAviIniFrame can move the start past the end without touching the end; this restores the
    // order.
    if (aviFin_ < aviIni_)
        aviFin_ = aviIni_;
    return true;
}

std::vector<std::int32_t> NavigatorModel::visibleFrames() const
{
    std::vector<std::int32_t> frames;
    for (const auto& c : cells_) {
        // Stopping at the first hidden cell keeps list positions equal to cell indices, which
        // CellSpan relies on.
        if (!c.visible)
            break;
        frames.push_back(c.frame);
    }
    return frames;
}

Span NavigatorModel::ZoomSpan(int k) const
{
    if (k < 0 || k >= static_cast<int>(cells_.size()) || !cells_[static_cast<std::size_t>(k)].visible)
        return {};
    return CellSpan(visibleFrames(), k, level_.second);
}

bool NavigatorModel::Zoom(int k)
{
    if (k < 0 || k >= static_cast<int>(cells_.size()) || !cells_[static_cast<std::size_t>(k)].visible)
        return false;
    // The last visible cell stands up to the level's end; a hidden cell's
    // frame of an earlier level is no end.
    const Span span = CellSpan(visibleFrames(), k, level_.second);
    if (!span.zoomable())
        return false;
    if (!ShowInterval(span.first, span.last))
        return false;
    // Pushed only once the level is filled, so a failed or stopped zoom leaves the history as it
    // was.
    history_.Push(span.first, span.last);
    backEnabled_ = true;
    return true;
}

// The ring steps back without looking at backEnabled_, so the caller has to ask BackEnabled first.
// Whether another step is possible is judged from the new position.
void NavigatorModel::Back()
{
    const auto level = history_.Back();
    ShowInterval(level.first, level.second);
    backEnabled_ = history_.BackEnabledAfterBack();
}

void NavigatorModel::Home()
{
    ShowInterval(1, rec_.TotalFrames());
    // The whole recording becomes one more level instead of clearing the ring, so earlier levels
    // remain in it.
    history_.Push(1, rec_.TotalFrames());
}

void NavigatorModel::SelectCell(int k)
{
    if (k < 0 || k >= static_cast<int>(cells_.size()))
        return;
    selected_ = k;
}

bool NavigatorModel::MoveSelection(int delta)
{
    const int k = selected_ + delta;
    if (k < 0 || k >= static_cast<int>(cells_.size()) || !cells_[static_cast<std::size_t>(k)].visible)
        return false;
    SelectCell(k);
    return true;
}

void NavigatorModel::AviIni()
{
    if (selected_ >= 0 && cells_[static_cast<std::size_t>(selected_)].visible)
        aviIni_ = cells_[static_cast<std::size_t>(selected_)].frame;
    // Moving the start past the end drags the end along: marks 100 to 200 with a new start of 250
    // become 250 to 250.
    if (aviFin_ < aviIni_)
        aviFin_ = aviIni_;
}

void NavigatorModel::AviFin()
{
    if (selected_ >= 0 && cells_[static_cast<std::size_t>(selected_)].visible)
        aviFin_ = cells_[static_cast<std::size_t>(selected_)].frame;
    // An end before the start snaps to the start: marks 100 to 200 with a new end of 50 become 100
    // to 100.
    if (aviFin_ < aviIni_)
        aviFin_ = aviIni_;
}

void NavigatorModel::CancelAviMarks()
{
    aviIni_ = 0;
    aviFin_ = 0;
}

QString NavigatorModel::CellLabel(std::int64_t utc)
{
    // The time counts 100-nanosecond ticks, so 10000 make a millisecond: 25000000 ticks after the
    // Unix epoch become 2500 ms.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch((utc - mrv::platform::kFileTimeUnixEpoch) / 10000, Qt::UTC)
                            .toTimeZone(mrv::brennix::modTimeZones::ConfiguredZone());
    return QLocale().toString(t.date(), QLocale::ShortFormat) + QLatin1Char('\n') +
           QLocale().toString(t.time(), QStringLiteral("HH:mm:ss"));
}

void NavigatorModel::Paint(QPainter& painter) const
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        const Cell& c = cells_[static_cast<std::size_t>(i)];
        if (!c.visible)
            continue;
        const QRect img = grid_.image(i);
        // Both marks are inclusive, and a start of 0 means that nothing is marked.
        const bool marked = aviIni_ > 0 && c.frame >= aviIni_ && c.frame <= aviFin_;
        if (marked)
            painter.fillRect(img.adjusted(-2, -2, 2, 2), QColor::fromRgb(kMarkColour));
        painter.drawImage(img, c.thumb);
        painter.setPen(Qt::black);
        painter.drawRect(img.adjusted(0, 0, -1, -1));
        painter.drawText(grid_.label(i), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, CellLabel(c.utc));
    }
    // Drawn after all cells so that no neighbour's mark or picture covers the selection frame.
    if (selected_ >= 0 && cells_[static_cast<std::size_t>(selected_)].visible) {
        const QRect img = grid_.image(selected_);
        painter.setPen(QPen(QColor::fromRgb(kSelectionColour), 3));
        painter.drawRect(img.adjusted(-1, -1, 0, 0));
    }
}

QImage NavigatorModel::Picture(QSize size) const
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    Paint(p);
    return out;
}

} // namespace mrv::navigator
