#pragma once
// The layout editor: the operator divides a drawing area into a grid of equal
// cells, merges square blocks of free cells into larger cells, names the
// layout and saves it as a new layout (one rgnm row, one rgns row per cell).
// Existing layouts are not edited here.
#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>

class QAction;
class QFrame;
class QLineEdit;
class QSpinBox;
class QToolBar;
class QWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmEditGeom : public QDialog {
    Q_OBJECT
public:
    explicit frmEditGeom(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);

    // True once a layout was saved (the dialog that opened the editor then
    // lists its layouts again).
    bool SaveGeom() const { return m_SaveGeom; }
    // The id the saved layout got; -1 before.
    std::int32_t savedId() const { return savedId_; }

    // Selecting a cell as a click does: alone (every other cell unselected)
    // or, with `add`, toggled beside the others.
    void clickCell(int cell, bool add = false);
    bool isSelected(int cell) const;
    // What the cell stands for: "" a cell of its own, "R" covered by a
    // block, or the block's edges "l#t#r#b" on its first cell.
    QString tag(int cell) const;
    int cellCount() const { return static_cast<int>(cells_.size()); }
    int blockCount() const { return m_BlockCount; }
    // The toolbar's commands.
    bool MergeSelection();
    void ResetGrid();
    void UndoBlock();
    // The OK key: saves under the name; false (and the editor stays open)
    // when the name is empty or the save failed, both shown.
    bool Accept();

    QToolBar* tlb = nullptr;
    QAction* actMerge = nullptr;
    QAction* actReset = nullptr;
    QAction* actUndo = nullptr;
    QLineEdit* txtName = nullptr;
    QSpinBox* udMedidas[2] = {nullptr, nullptr}; // columns, rows
    QWidget* picLayout = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cell {
        QFrame* box = nullptr;
        bool selected = false;
        QString tag;
    };
    struct Block {
        QFrame* overlay = nullptr;
        QList<int> cells;
    };

    void BuildGrid();
    void ClearSelection();
    void ClearGrid();
    void paintCell(int cell);
    bool SaveLayout(const QString& name, QString* error);

    mrv::brennix::C_DBConnection& db_;
    int m_Cols = 5;
    int m_Rows = 5;
    int m_BlockCount = 0;
    bool m_SaveGeom = false;
    std::int32_t savedId_ = -1;
    QList<Cell> cells_;
    QList<Block> blocks_;
};

} // namespace mrv::client
