/*
 * Draws a grid of cells in a drawing area, lets the operator select and merge them, and stores the
 * result as layout rows. The cells lie in one list, row by row, and the drawing, merging and
 * saving code derives column and row from a cell's index. A merge leaves its result in the cells'
 * tags, which saving reads back, while the overlay frame only shows it. A new grid size or a reset
 * throws away cells and blocks together, since both depend on the column count they were built
 * with.
 */
#include "views/frmEditGeom.h"

#include "views/VrData.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

constexpr int kAreaWidth = 480;
constexpr int kAreaHeight = 360;
constexpr int kDefaultGrid = 5;
// At 16 by 16 a cell is still 30 pixels wide and 22 or 23 high, so it can be clicked.
constexpr int kMaxGrid = 16;
// Text numbers of the editor.
constexpr int kTextCaption = 20461;
constexpr int kTextNoName = 20462;
constexpr int kTextSaveFailed = 20463;
constexpr int kTextNotSquare = 510;

// An edge as stored: a fraction with two decimals.
double edge(int units, int count) { return std::round(100.0 * units / count) / 100.0; }

QString edgeText(double value) { return value == 0 ? QStringLiteral("0") : QString::number(value, 'g', 3); }

} // namespace

frmEditGeom::frmEditGeom(mrv::brennix::C_DBConnection& connection, QWidget* parent) : QDialog(parent), db_(connection)
{
    setObjectName(QStringLiteral("frmEditGeom"));
    setWindowTitle(GetTextOrEnglish(kTextCaption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    tlb = new QToolBar(this);
    tlb->setObjectName(QStringLiteral("tlb"));
    actMerge = tlb->addAction(mrv::windows::IconTable::icon(QStringLiteral("layout/merge")), GetTextOrEnglish(511));
    actReset = tlb->addAction(mrv::windows::IconTable::icon(QStringLiteral("layout/reset")), GetTextOrEnglish(512));
    actUndo = tlb->addAction(mrv::windows::IconTable::icon(QStringLiteral("layout/undo")), GetTextOrEnglish(513));
    for (QAction* a : {actMerge, actReset, actUndo})
        a->setToolTip(a->text());
    actUndo->setEnabled(false);
    connect(actMerge, &QAction::triggered, this, [this] { MergeSelection(); });
    connect(actReset, &QAction::triggered, this, [this] { ResetGrid(); });
    connect(actUndo, &QAction::triggered, this, [this] { UndoBlock(); });
    layout->addWidget(tlb);

    auto* form = new QFormLayout;
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(50);
    form->addRow(GetTextOrEnglish(114), txtName);
    auto* size = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        udMedidas[i] = new QSpinBox(this);
        udMedidas[i]->setObjectName(QStringLiteral("udMedidas%1").arg(i));
        udMedidas[i]->setRange(1, kMaxGrid);
        // Set before the signal is connected: the slot uses picLayout, which does not exist yet at
        // this point.
        udMedidas[i]->setValue(kDefaultGrid);
        size->addWidget(new QLabel(i == 0 ? QStringLiteral("X:") : QStringLiteral("Y:"), this));
        size->addWidget(udMedidas[i]);
        // A new grid size starts a new grid: merged blocks go with the old one.
        connect(udMedidas[i], &QSpinBox::valueChanged, this, [this] {
            // Hidden during the exchange, so that up to 256 frames are not drawn one after the
            // other.
            picLayout->hide();
            ClearSelection();
            ClearGrid();
            BuildGrid();
            picLayout->show();
            actUndo->setEnabled(false);
        });
    }
    size->addStretch();
    form->addRow(GetTextOrEnglish(514), size);
    layout->addLayout(form);

    layout->addWidget(new QLabel(GetTextOrEnglish(166), this));
    picLayout = new QWidget(this);
    picLayout->setObjectName(QStringLiteral("picLayout"));
    // The fixed size takes effect at once, so BuildGrid can measure the area before the dialog has
    // ever been shown.
    picLayout->setFixedSize(kAreaWidth, kAreaHeight);
    picLayout->setAutoFillBackground(true);
    QPalette dark = picLayout->palette();
    dark.setColor(QPalette::Window, Qt::darkGray);
    picLayout->setPalette(dark);
    layout->addWidget(picLayout);

    auto* keys = new QHBoxLayout;
    keys->addStretch();
    auto* ok = new QPushButton(GetTextOrEnglish(301), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(GetTextOrEnglish(302), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    keys->addWidget(ok);
    keys->addWidget(cancel);
    layout->addLayout(keys);
    connect(ok, &QPushButton::clicked, this, [this] {
        // The dialog closes only after a successful save; otherwise the grid and the name stay as
        // they are for another try.
        if (Accept())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_SaveGeom = false;
        reject();
    });

    // Comes last because it reads both spin boxes and adds its frames to picLayout.
    BuildGrid();
}

// Appends to cells_, so the list must be empty: call ClearGrid first. Cell i ends up at column i %
// m_Cols and row i / m_Cols. m_Cols and m_Rows are copied from the spin boxes here, so merging and
// saving work with the grid that is drawn.
void frmEditGeom::BuildGrid()
{
    m_BlockCount = 0;
    m_Cols = udMedidas[0]->value();
    m_Rows = udMedidas[1]->value();
    const int w = picLayout->width();
    const int h = picLayout->height();
    for (int i = 0; i < m_Rows; ++i) {
        for (int k = 0; k < m_Cols; ++k) {
            // Edges to the nearest pixel, halves to the even one, so that
            // neighbouring cells share their edge.
            const int left = static_cast<int>(std::nearbyint(static_cast<double>(k) * w / m_Cols));
            const int top = static_cast<int>(std::nearbyint(static_cast<double>(i) * h / m_Rows));
            const int right = static_cast<int>(std::nearbyint(static_cast<double>(k + 1) * w / m_Cols));
            const int bottom = static_cast<int>(std::nearbyint(static_cast<double>(i + 1) * h / m_Rows));
            Cell cell;
            cell.box = new QFrame(picLayout);
            cell.box->setObjectName(QStringLiteral("picVr%1").arg(cells_.size()));
            cell.box->setFrameShape(QFrame::Box);
            cell.box->setAutoFillBackground(true);
            // The size is the distance between rounded edges, so cells may differ by a pixel but
            // leave no gap: 7 columns on 480 pixels have edges 0, 69, 137 and 206, hence widths
            // 69, 68 and 69.
            cell.box->setGeometry(left, top, right - left, bottom - top);
            // A QFrame has no click signal; its mouse presses are picked up in eventFilter.
            cell.box->installEventFilter(this);
            cells_.append(cell);
            paintCell(static_cast<int>(cells_.size()) - 1);
            // Needed on a rebuild: a child added to a parent that was already shown stays hidden
            // until it is shown itself.
            cell.box->show();
            cell.box->raise();
        }
    }
}

// Has to be called after each change of a cell's selected flag, as the colour does not follow the
// flag by itself.
void frmEditGeom::paintCell(int cell)
{
    QFrame* box = cells_[cell].box;
    QPalette p = box->palette();
    p.setColor(QPalette::Window, cells_[cell].selected ? QColor(255, 0, 0) : QColor(255, 255, 255));
    box->setPalette(p);
}

void frmEditGeom::ClearSelection()
{
    for (int i = 0; i < cells_.size(); ++i) {
        if (cells_[i].selected) {
            cells_[i].selected = false;
            paintCell(i);
        }
    }
}

// Deletes the frames at once, so it must not be called from eventFilter, where one of them is
// still receiving its mouse press. The lists are emptied along with the frames so that no dangling
// pointer remains.
void frmEditGeom::ClearGrid()
{
    for (Block& b : blocks_)
        delete b.overlay;
    blocks_.clear();
    m_BlockCount = 0;
    for (Cell& c : cells_)
        delete c.box;
    cells_.clear();
}

bool frmEditGeom::isSelected(int cell) const { return cell >= 0 && cell < cells_.size() && cells_[cell].selected; }

QString frmEditGeom::tag(int cell) const { return cell >= 0 && cell < cells_.size() ? cells_[cell].tag : QString(); }

// A plain click on a selected cell only takes that cell out: with cells 0 and 1 selected, clicking
// 1 leaves 0 selected. The rest of the selection is dropped only when the clicked cell was free.
// An index outside the grid is ignored.
void frmEditGeom::clickCell(int cell, bool add)
{
    if (cell < 0 || cell >= cells_.size())
        return;
    if (add) {
        cells_[cell].selected = !cells_[cell].selected;
        paintCell(cell);
        return;
    }
    if (cells_[cell].selected) {
        cells_[cell].selected = false;
        paintCell(cell);
        return;
    }
    ClearSelection();
    cells_[cell].selected = true;
    paintCell(cell);
}

// Only cell frames are matched. A block's overlay has no filter and covers its cells, so merged
// cells cannot be picked with the mouse.
bool frmEditGeom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < cells_.size(); ++i) {
            if (cells_[i].box != watched)
                continue;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Other modifier bits, such as the keypad's, are masked out and do not block a click.
            const Qt::KeyboardModifiers mods =
                mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (mouse->button() == Qt::LeftButton && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
                clickCell(i, mods == Qt::ShiftModifier);
            // A press on a cell ends here, even one with another button or with Ctrl or Alt, which
            // selects nothing.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Turns the selected cells into one block. An empty selection returns false silently, a wrong
// shape with a message. A single free cell counts as a 1 × 1 square and is accepted.
bool frmEditGeom::MergeSelection()
{
    QList<int> chosen;
    for (int i = 0; i < cells_.size(); ++i)
        if (cells_[i].selected)
            chosen.append(i);
    if (chosen.isEmpty())
        return false;
    // The selection must be exactly the cells of one n × n square, none of
    // them already part of a block: anything else would save cells that
    // overlap or leave holes.
    const int c0 = chosen.first() % m_Cols;
    // chosen is in ascending order, so its first cell is the top left corner of a valid square and
    // its last the bottom right one. In a 5 × 5 grid, cells 6, 7, 11 and 12 give c0 = 1, r0 = 1
    // and n = 2.
    const int r0 = chosen.first() / m_Cols;
    int n = 0;
    while (c0 + n < m_Cols && cells_[r0 * m_Cols + c0 + n].selected)
        ++n;
    // The count alone is not enough: cells 0, 1, 5 and 7 are four with n = 2, but 7 lies in column
    // 2, outside the square. The loop below finds such cells.
    bool square = r0 + n <= m_Rows && chosen.size() == n * n;
    for (int i : chosen) {
        const int c = i % m_Cols;
        const int r = i / m_Cols;
        if (c < c0 || c >= c0 + n || r < r0 || r >= r0 + n || !cells_[i].tag.isEmpty())
            square = false;
    }
    if (!square) {
        ClearSelection();
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(kTextNotSquare),
                                        QMessageBox::Ok);
        return false;
    }

    Block block;
    block.cells = chosen;
    for (int i : chosen)
        cells_[i].tag = QStringLiteral("R");
    // Replaces the "R" just set on the first cell, so one cell of the block is saved and carries
    // its outer edges. Cells 6, 7, 11 and 12 of a 5 × 5 grid give "0.2#0.2#0.6#0.6".
    cells_[chosen.first()].tag = edgeText(edge(c0, m_Cols)) + QLatin1Char('#') + edgeText(edge(r0, m_Rows)) +
                                 QLatin1Char('#') + edgeText(edge(c0 + n, m_Cols)) + QLatin1Char('#') +
                                 edgeText(edge(r0 + n, m_Rows));
    for (int i : chosen)
        if (i != chosen.first())
            cells_[i].box->setToolTip(QStringLiteral("R"));
    // The corner cells span the whole block: cell 6 at (96, 72) and cell 12 at (192, 144), each 96
    // × 72, unite to 192 × 144 pixels.
    const QRect first = cells_[chosen.first()].box->geometry();
    const QRect last = cells_[chosen.last()].box->geometry();
    block.overlay = new QFrame(picLayout);
    block.overlay->setObjectName(QStringLiteral("PicSave%1").arg(blocks_.size()));
    block.overlay->setFrameShape(QFrame::Box);
    block.overlay->setAutoFillBackground(true);
    QPalette grey = block.overlay->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    block.overlay->setPalette(grey);
    block.overlay->setGeometry(first.united(last));
    block.overlay->show();
    block.overlay->raise();
    blocks_.append(block);
    m_BlockCount = static_cast<int>(blocks_.size());
    // Cells left selected under the overlay would get into the next merge and make it fail, since
    // they now have a tag.
    ClearSelection();
    actUndo->setEnabled(true);
    return true;
}

void frmEditGeom::ResetGrid()
{
    ClearSelection();
    ClearGrid();
    BuildGrid();
    actUndo->setEnabled(false);
}

// Takes back the newest block first. Clearing the tags makes its cells free for another merge.
void frmEditGeom::UndoBlock()
{
    if (blocks_.isEmpty())
        return;
    // The block's cells become cells of their own again: an undone block is
    // not saved.
    Block block = blocks_.takeLast();
    for (int i : block.cells) {
        cells_[i].tag.clear();
        cells_[i].box->setToolTip(QString());
    }
    delete block.overlay;
    m_BlockCount = static_cast<int>(blocks_.size());
    actUndo->setEnabled(!blocks_.isEmpty());
}

bool frmEditGeom::Accept()
{
    // Trimmed first, so a name of spaces only counts as empty, and the stored name has none at its
    // ends.
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(kTextNoName),
                                        QMessageBox::Ok);
        txtName->setFocus();
        return false;
    }
    QString error;
    if (!SaveLayout(name, &error)) {
        // Nothing was written: the operator sees why and may try again.
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                        GetTextOrEnglish(kTextSaveFailed) + QStringLiteral("\n") + error,
                                        QMessageBox::Ok);
        return false;
    }
    m_SaveGeom = true;
    return true;
}

// Writes the layout and its cells in one transaction. When no id comes back, savedId_ keeps its
// former value and *error holds the reason.
bool frmEditGeom::SaveLayout(const QString& name, QString* error)
{
    // Views hold their layout's id in a byte.
    const auto id = WriteWithNextId(db_, QStringLiteral("rgnm"), 255, [&](mrv::brennix::WriteTransaction& t,
                                                                          std::int32_t cod) {
        t.exec(mrv::brennix::Sql("insert into rgnm (cod,nm) values (?,?)") << cod << name);
        // Counts saved cells, not grid cells, so the numbers have no gaps. With cells 6, 7, 11 and
        // 12 of a 5 × 5 grid merged, cell 6 gets 6, cell 7 is skipped and cell 8 gets 7; 22 rows
        // are written.
        int idx = 0;
        for (int i = 0; i < cells_.size() && !t.failed(); ++i) {
            const QString& tag = cells_[i].tag;
            if (tag == QLatin1String("R"))
                continue;
            const int c = i % m_Cols;
            const int r = i / m_Cols;
            // Neighbours compute their common edge from the same numbers, so rounding opens no
            // gap: three columns give 0, 0.33, 0.67 and 1. For a block's first cell the edges from
            // its tag replace these.
            double e[4] = {edge(c, m_Cols), edge(r, m_Rows), edge(c + 1, m_Cols), edge(r + 1, m_Rows)};
            if (!tag.isEmpty()) {
                const QStringList parts = tag.split(QLatin1Char('#'));
                for (int k = 0; k < 4 && k < parts.size(); ++k)
                    e[k] = parts[k].toDouble();
            }
            t.exec(mrv::brennix::Sql("insert into rgns (cod,idx,l,t,r,b) values (?,?,?,?,?,?)")
                   << cod << idx << e[0] << e[1] << e[2] << e[3]);
            ++idx;
        }
    }, error);
    if (!id)
        return false;
    savedId_ = *id;
    return true;
}

} // namespace mrv::client
