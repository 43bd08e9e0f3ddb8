#pragma once
// The description of a printed frame: a small fixed dialog with one
// multi-line box, whose whole text is selected when it takes the focus, and
// a key that closes it. Its owner reads the text once it has closed.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace mrv::player {

class frmImageDesc : public QDialog {
    Q_OBJECT
public:
    explicit frmImageDesc(QWidget* parent = nullptr);

    QString text() const;

    QPlainTextEdit* txtComments = nullptr;
    QPushButton* cmdNext = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mrv::player
