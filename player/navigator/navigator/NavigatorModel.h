#pragma once
// What the navigator window shows, without the window: the grid of cells of
// one recording, the level shown (its cells' frames, times and thumbnails),
// the ring of levels, the selected cell and the AVI marks, and the picture
// of it all as the window paints it.
#include "navigator/LevelHistory.h"
#include "navigator/ThumbnailLevels.h"
#include "navigator/ThumbnailReader.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mrv::brennix {
class CRecording;
}

namespace mrv::navigator {

struct Cell {
    std::int32_t frame = 0; // 0: no frame at this level
    std::int64_t utc = 0;
    QImage thumb;
    bool visible = false;
};

class NavigatorModel {
public:
    // The colours of the selection and of the marked cells.
    static constexpr QRgb kSelectionColour = 0xFF8080FF;
    static constexpr QRgb kMarkColour = 0xFFFF8080;

    explicit NavigatorModel(mrv::brennix::CRecording& rec);
    ~NavigatorModel();

    void setGrid(const CellGrid& grid);
    const CellGrid& grid() const { return grid_; }
    // Progress 0-100 while a level fills; false stops it.
    void setProgress(std::function<bool(int)> progress) { progress_ = std::move(progress); }

    // The remote read settings (255: as stored) and whether the server can
    // re-encode; the decoder is set up again when they change.
    void setRemoteRead(std::uint8_t scale, std::uint8_t quality, bool canReencode);
    // The decoder set up from the recording's first frame (once; Bind does
    // it when nobody did before).
    void InitThumbDecoder();
    // The whole recording, as the first level of a binding.
    bool Bind();
    // Fills the cells for frames first..last; false (cells cleared) when a
    // read failed.
    bool ShowInterval(std::int32_t first, std::int32_t last);
    // The span cell k stands for at this level.
    Span ZoomSpan(int k) const;
    // Zooms into cell k: false when it stands for a single frame.
    bool Zoom(int k);
    void Back();
    void Home();
    bool BackEnabled() const { return backEnabled_; }
    void SelectCell(int k);
    int SelectedCell() const { return selected_; }
    // Moves the selection by an arrow key's step; false when it would leave
    // the grid or reach a hidden cell.
    bool MoveSelection(int delta);
    void AviIni();
    void AviFin();
    void CancelAviMarks();
    std::int32_t AviIniFrame() const { return aviIni_; }
    std::int32_t AviFinFrame() const { return aviFin_; }
    void setAviIniFrame(std::int32_t f) { aviIni_ = f; }

    const std::vector<Cell>& Cells() const { return cells_; }
    const LevelPlan& Plan() const { return plan_; }
    LevelHistory::Level Level() const { return level_; }
    const LevelHistory& History() const { return history_; }
    const QString& Error() const { return error_; }
    // The frame whose read ended the last level shown (0: none).
    std::int32_t FailedFrame() const { return failedFrame_; }
    ThumbnailReader& Reader() { return reader_; }
    // A cell's date label: local date and time on two lines.
    static QString CellLabel(std::int64_t utc);

    void Paint(QPainter& painter) const;
    QImage Picture(QSize size) const;

private:
    void clearCells();
    std::vector<std::int32_t> visibleFrames() const;

    mrv::brennix::CRecording& rec_;
    ThumbnailReader reader_;
    CellGrid grid_;
    std::vector<Cell> cells_;
    LevelPlan plan_;
    LevelHistory::Level level_{0, 0};
    LevelHistory history_;
    bool backEnabled_ = false;
    int selected_ = -1;
    std::int32_t aviIni_ = 0, aviFin_ = 0;
    QString error_;
    std::int32_t failedFrame_ = 0;
    std::function<bool(int)> progress_;
    std::uint8_t scale_ = 255, quality_ = 255;
    bool canReencode_ = false;
    bool decoderSet_ = false;
};

} // namespace mrv::navigator
