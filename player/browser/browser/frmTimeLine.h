#pragma once
// The time line window: one row per camera with a bar per recording in a
// window of six hours, a day, a week or a month, coloured by type; each type
// can be hidden. Releasing the mouse over a bar names its recording
// (SelectRec), a double click the moment under the pointer (OpenRec); the
// owner learns of the window's end from Unload.
#include "browser/TimeLineModel.h"

#include <QImage>
#include <QWidget>

#include <array>

class QScrollBar;
class QToolBar;
class QAction;

namespace mrv::player {

class frmTimeLine : public QWidget {
    Q_OBJECT
public:
    explicit frmTimeLine(QWidget* parent = nullptr);
    ~frmTimeLine() override;

    TimeLineModel& model() { return model_; }
    // A toolbar button by key ("prev", "6hours", "sched" ...).
    QAction* button(const QString& key) const;
    // Runs a toolbar key as its button does.
    void ButtonClick(const QString& key);
    // The bars of the last drawing, in drawing order, and its picture.
    const QList<RecRect>& bars() const { return bars_; }
    const QImage& graphImage() const { return graph_; }
    // The types shown (0..3), by their buttons.
    std::array<bool, 4> shownTypes() const;
    // Total height of the rows, for the scroll bar.
    int totalHeight() const { return static_cast<int>(model_.cameras().size()) * TimeLineModel::kRowHeight; }

    QToolBar* tlbTimeLine = nullptr;
    QWidget* picContainer = nullptr;
    QWidget* picHeader = nullptr;
    QWidget* picGraph = nullptr;
    QScrollBar* vsTimeLine = nullptr;

signals:
    void Unload();
    void SelectRec(std::int32_t id);
    void OpenRec(double date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutContainer();
    void UpdateScrollBar();
    void paintGraph();

    TimeLineModel model_;
    QList<RecRect> bars_;
    QImage graph_;
    bool unloaded_ = false;
};

} // namespace mrv::player
