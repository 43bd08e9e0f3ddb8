#pragma once
// The about box, and the build line and rounded outline it shares with the
// splash window.
#include <QDialog>
#include <QRegion>
#include <QString>

class QLabel;
class QPushButton;

namespace mrv::windows {

// The about box: the program's name and build inside the rounded picture.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* owner = nullptr);
    QLabel* LblText = nullptr;
    QPushButton* cmdOK = nullptr;
};

// "Caldrix v7.0" CR LF "Build 7.00.63".
QString BuildText();
// The 545 x 164 rectangle with its corner pixels cut off, in window pixels.
QRegion RoundedMask();

} // namespace mrv::windows
