/*
 * Shows recordings as bars along a time axis, in a window of its own with a toolbar, a fixed
 * header and a graph that scrolls beneath it. Toolbar clicks reach ButtonClick, which passes moves
 * and scale changes to model_ and queries again, while the type buttons merely cause a repaint.
 * Painting fills graph_ and bars_ together, and eventFilter uses the pair to turn a click into a
 * recording. Closing and destruction share unloaded_, so Unload is emitted once.
 */
#include "browser/frmTimeLine.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace mrv::player {

using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

constexpr int kHeaderHeight = 40;

struct Key {
    const char* key;
    int tip;
    int type; // -1: no type button
};
// The position in this table is the model's scale number: "week", at index 2, is shown pressed
// when model_.scale() is 2. Reordering the entries would press the wrong button.
constexpr Key kScales[] = {{"6hours", 28222, -1}, {"day", 28223, -1}, {"week", 28224, -1}, {"month", 28225, -1}};
// The buttons stand in another order than the type codes: "sched" comes first but is type 1.
constexpr Key kTypes[] = {{"sched", 28226, 1}, {"ondemand", 28227, 0}, {"alarm", 28228, 2}, {"import", 28229, 3}};

// The graph and the header draw themselves through their window.
class Canvas : public QWidget {
public:
    using QWidget::QWidget;
    // Called on each paint with a painter already open on the widget; while it is empty, nothing
    // is drawn.
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (paint)
            paint(p);
    }
};

} // namespace

frmTimeLine::frmTimeLine(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTimeLine"));
    setWindowTitle(GetTextOrEnglish(20012));
    setWindowIcon(mrv::windows::IconTable::icon(QStringLiteral("timeline"), QStringLiteral("tessaro")));
    // Closing deletes the window, so whoever opened it must drop its pointer by the time Unload
    // arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    tlbTimeLine = new QToolBar(this);
    tlbTimeLine->setIconSize(QSize(16, 16));
    const auto add = [this](const char* key, int tip, bool checkable) {
        auto* action = tlbTimeLine->addAction(
            mrv::windows::IconTable::icon(QString::fromLatin1(key), QStringLiteral("timeline")), GetTextOrEnglish(tip));
        // The key doubles as the object name, by which button() finds the action again.
        action->setObjectName(QString::fromLatin1(key));
        action->setToolTip(GetTextOrEnglish(tip));
        action->setCheckable(checkable);
        connect(action, &QAction::triggered, this, [this, key] { ButtonClick(QString::fromLatin1(key)); });
        return action;
    };
    add("prev", 28220, false);
    add("next", 28221, false);
    tlbTimeLine->addSeparator();
    // An action group is exclusive by default, so one scale button is down at a time. The type
    // buttons stay outside it and switch independently.
    auto* scales = new QActionGroup(this);
    for (const Key& k : kScales)
        scales->addAction(add(k.key, k.tip, true));
    button(QStringLiteral("day"))->setChecked(true);
    tlbTimeLine->addSeparator();
    for (const Key& k : kTypes) {
        QAction* a = add(k.key, k.tip, true);
        a->setIcon(TimeLineModel::typeIcon(k.type));
        a->setChecked(true);
    }

    picContainer = new QWidget(this);
    auto* header = new Canvas(picContainer);
    header->paint = [this](QPainter& p) { model_.DrawHeader(p, picHeader->width()); };
    picHeader = header;
    auto* graph = new Canvas(picContainer);
    // The graph is drawn into graph_ first and then copied, because Pick needs the image
    // afterwards.
    graph->paint = [this](QPainter& p) {
        paintGraph();
        p.drawImage(0, 0, graph_);
    };
    picGraph = graph;
    picGraph->setMouseTracking(false);
    picGraph->installEventFilter(this);
    vsTimeLine = new QScrollBar(Qt::Vertical, picContainer);
    connect(vsTimeLine, &QScrollBar::valueChanged, this, [this] { layoutContainer(); });

    model_.LoadCameraRows();
    model_.QueryRecordings();
    resize(1000, 600);
}

frmTimeLine::~frmTimeLine()
{
    // Covers a window destroyed without having been closed; after closeEvent the flag is already
    // set.
    if (!unloaded_) {
        unloaded_ = true;
        emit Unload();
    }
}

QAction* frmTimeLine::button(const QString& key) const { return tlbTimeLine->findChild<QAction*>(key); }

std::array<bool, 4> frmTimeLine::shownTypes() const
{
    std::array<bool, 4> shown{};
    // Indexed by type code, not by button position: the first button, "sched", sets shown[1].
    for (const Key& k : kTypes)
        shown[static_cast<std::size_t>(k.type)] = button(QString::fromLatin1(k.key))->isChecked();
    return shown;
}

void frmTimeLine::ButtonClick(const QString& key)
{
    // A type button has already toggled itself, and paintGraph reads the buttons anew, so a
    // repaint is enough without a query.
    for (const Key& k : kTypes)
        if (key == QLatin1String(k.key)) {
            picGraph->update();
            return;
        }
    if (!model_.ButtonClick(key)) {
        // The scale shown already: its button stays down.
        for (const Key& k : kScales)
            button(QString::fromLatin1(k.key))->setChecked(model_.scale() == &k - kScales);
        return;
    }
    for (const Key& k : kScales)
        button(QString::fromLatin1(k.key))->setChecked(model_.scale() == &k - kScales);
    // update() merely schedules a paint, so both widgets draw from the new query's result.
    model_.QueryRecordings();
    picHeader->update();
    picGraph->update();
}

void frmTimeLine::paintGraph()
{
    const QSize size = picGraph->size();
    if (graph_.size() != size)
        graph_ = QImage(size, QImage::Format_RGB32);
    QPainter p(&graph_);
    p.setFont(picGraph->font());
    // bars_ describes the image just drawn; replacing one without the other would make clicks pick
    // the wrong recording.
    bars_ = model_.DrawTimeLine(p, size, shownTypes());
}

void frmTimeLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int top = tlbTimeLine->sizeHint().height();
    tlbTimeLine->setGeometry(0, 0, width(), top);
    picContainer->setGeometry(0, top, width(), std::max(0, height() - top));
    layoutContainer();
}

void frmTimeLine::layoutContainer()
{
    const int w = picContainer->width();
    const int barWidth = vsTimeLine->sizeHint().width();
    // The header over the graph's width: its columns stand over the
    // graph's, and the scroll bar covers neither.
    picHeader->setGeometry(0, 0, std::max(0, w - barWidth), kHeaderHeight);
    // Must run before value() is read below, since a smaller range can pull the value back.
    UpdateScrollBar();
    // Scrolling moves the whole widget: at value 100 its top lies at 40 - 100 = -60, behind the
    // header, which raise() keeps in front. The graph is at least as tall as the space below the
    // header, so a short list still fills it.
    picGraph->setGeometry(0, kHeaderHeight - vsTimeLine->value(), std::max(0, w - barWidth),
                          std::max(totalHeight(), picContainer->height() - kHeaderHeight));
    vsTimeLine->setGeometry(w - barWidth, 0, barWidth, picContainer->height());
    picHeader->raise();
    vsTimeLine->raise();
}

void frmTimeLine::UpdateScrollBar()
{
    int visible = picContainer->height() - kHeaderHeight;
    // Rounded down to whole rows so that the last row can scroll fully into view. If rows were 20
    // high, 355 pixels would count as 340, and a total of 500 would give a range of 0 to 160.
    visible -= visible % TimeLineModel::kRowHeight;
    // setRange can change the value, and valueChanged would call layoutContainer, which is already
    // running, once more.
    const QSignalBlocker block(vsTimeLine);
    if (visible >= 0 && visible < totalHeight()) {
        vsTimeLine->setEnabled(true);
        vsTimeLine->setRange(0, totalHeight() - visible);
        vsTimeLine->setPageStep(visible);
        vsTimeLine->setSingleStep(TimeLineModel::kRowHeight);
    } else {
        vsTimeLine->setEnabled(false);
        vsTimeLine->setRange(0, 0);
    }
}

bool frmTimeLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picGraph) {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The position is relative to picGraph, which itself moves when scrolled, so it fits
            // graph_ without adding the scroll value.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int x0 = TimeLineModel::kTimeOrigin;
            if (at.x() >= x0 && at.x() <= x0 + TimeLineModel::timeWidth(picGraph->width()))
                emit SelectRec(TimeLineModel::Pick(graph_, bars_, at));
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt sends a release before and after a double-click, so within the time columns
            // SelectRec is emitted around OpenRec as well.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            emit OpenRec(model_.DateAt(at.x(), picGraph->width()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmTimeLine::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!unloaded_) {
        unloaded_ = true;
        emit Unload();
    }
}

} // namespace mrv::player
