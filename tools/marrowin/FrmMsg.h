#pragma once
// The message the orphan recording recovery's window (frmMain) shows while
// it searches.
#include <QDialog>

class QLabel;
class QPushButton;

namespace mrv::marrowin {

// The search message: a title line, the folder being walked and
// "Cancelar".
class FrmMsg : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsg(QWidget* owner = nullptr);
    void setText(const QString& text);
    void setText2(const QString& text);
    QLabel* lblTitle = nullptr;
    QLabel* lblText = nullptr;
    QPushButton* cmdCancel = nullptr;
signals:
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
};

} // namespace mrv::marrowin
