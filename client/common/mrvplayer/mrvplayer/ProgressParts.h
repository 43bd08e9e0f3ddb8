#pragma once
// What the progress windows (frmprogress, frmProgresBar, frmProgresBar2)
// are built of: their window flags, size and font, the big message labels,
// the bars from 0 to 100 and the Cancel key, all placed in twips.
#include <Qt>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace mrv::player::progress {

inline constexpr Qt::WindowFlags kFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// The window's name, fixed size and font.
void setUp(QDialog* w, const char* name, int widthTwips, int heightTwips);
QLabel* bigLabel(QWidget* parent, const char* name, int x, int y, int w, int h);
QProgressBar* bar(QWidget* parent, const char* name, int x, int y, int w, int h);
QPushButton* cancelButton(QWidget* parent, int x, int y);
// Moves the bar to `value` when it lies in 0..100; other values are ignored.
void setIfInRange(QProgressBar* b, int value);

} // namespace mrv::player::progress
