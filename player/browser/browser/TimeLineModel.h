#pragma once
// What the time line draws: every camera of the installation as one row
// (the reserved camera last, the others by name), the recordings that
// overlap a window of six hours, a day, a week or a calendar month kept in
// memory per camera, and the picture of both with the rectangle of every
// bar drawn, for picking. Cameras that share a name keep their own rows and
// bars: rows are matched by code, never by name.
#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QPainter;

namespace mrv::player {

struct RecRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    std::int32_t id = 0;
    std::uint8_t type = 0;
};

class TimeLineModel {
public:
    enum Scale { SixHours, Day, Week, Month };

    struct Camera {
        std::int32_t cod = 0;
        QString name;
        QPixmap icon;
    };
    struct Recording {
        std::int32_t id = 0;
        int type = 0;
        double start = 0; // local day numbers
        std::optional<double> end; // none while running
    };

    // Layout of the graph, in pixels.
    static constexpr int kTimeOrigin = 230;
    static constexpr int kRowHeight = 20;
    // Bar colours by type, and the row line's and the grid's.
    static QColor typeColour(int type);
    // A small bar of that colour, for the windows that name the types.
    static QPixmap typeIcon(int type);
    static constexpr QRgb kRowLine = 0xFFC0C0C0;
    static constexpr QRgb kGrid = 0xFFF0F0F0;

    // Today at midnight, on the day scale.
    TimeLineModel();

    double start() const { return start_; }
    double end() const { return end_; }
    double span() const { return end_ - start_; }
    Scale scale() const { return scale_; }
    // Sets the scale and a window of that scale beginning at `start` (a
    // month from the first of start's month), as mrvtool asks for one.
    void setWindow(Scale scale, double start);

    // A toolbar key: "6hours", "day", "week", "month", "prev", "next".
    // True when the window changed (the recordings are to be queried again).
    bool ButtonClick(const QString& key);

    // The cameras of ref the user may see (not the settings row -1), by
    // name; false when the query failed (no rows then).
    bool LoadCameraRows();
    // The recordings overlapping the window that the recordings list would
    // show the user, one running counted until
    // `now` (the present local moment when not given); false when the query
    // failed (no bars then).
    bool QueryRecordings(std::optional<double> now = std::nullopt);

    const QList<Camera>& cameras() const { return cameras_; }
    // A camera's recordings in drawing order: scheduled, imported, on
    // demand, alarm, each by start.
    QList<Recording> recordings(std::int32_t cod) const { return recordings_.value(cod); }

    // The width of the time area for a graph `graphWidth` wide.
    static int timeWidth(int graphWidth);
    // Divisions of the window (6, 24, 7 or the days of the month).
    int divisions() const;
    // The header's division labels and title.
    QStringList labels() const;
    QString title() const;

    // Draws the graph (grid, rows, bars of the shown types) without
    // antialiasing on a painter `size` big whose top left is row 0; the
    // bars drawn, in drawing order.
    QList<RecRect> DrawTimeLine(QPainter& p, QSize size, const std::array<bool, 4>& shown,
                                std::optional<double> now = std::nullopt) const;
    // Draws the 40-pixel header `width` wide.
    void DrawHeader(QPainter& p, int width) const;

    // The recording at a pixel of a drawn graph: the bar whose colour the
    // pixel has, first in drawing order; -1 on anything else.
    static std::int32_t Pick(const QImage& graph, const QList<RecRect>& bars, QPoint at);
    // The moment under x.
    double DateAt(int x, int graphWidth) const;

private:
    void setSpan(double start, double end) { start_ = start, end_ = end; }
    // The day shown stays when the new window holds it, else it becomes
    // the window's first day.
    void keepDayShown();

    double start_ = 0;
    double end_ = 0;
    Scale scale_ = Day;
    // The day the user looks at (midnight, local): the window holds it; the
    // month scale opens on its month.
    double day_ = 0;
    QList<Camera> cameras_;
    QHash<std::int32_t, QList<Recording>> recordings_;
};

} // namespace mrv::player
