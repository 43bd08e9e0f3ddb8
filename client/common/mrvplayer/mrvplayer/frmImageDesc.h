#pragma once
// The description of a printed frame: a small fixed dialog with one
// multi-line box, whose whole text is selected when it takes the focus, and
// a key that ends the input. The dialog then hides, so that its owner reads
// the text before it lets the dialog go; closed any other way (its close
// box, Escape) it gives no text, and nothing is printed under the frame.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace mrv::player {

class frmImageDesc : public QDialog {
    Q_OBJECT
public:
    explicit frmImageDesc(QWidget* parent = nullptr);

    // What was typed, once cmdNext ended the input; empty otherwise.
    QString text() const;

    QPlainTextEdit* txtComments = nullptr;
    QPushButton* cmdNext = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mrv::player
