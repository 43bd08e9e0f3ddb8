// A window for the tests of the site's checks: a dialog with a few
// controls, built as the arguments say, so that each check meets the fault
// it is there to find.
//   --caption T          the window's title
//   --disabled         every control disabled
//   --at X,Y           the window's place (its frame's top left)
//   --menu-at X,Y      a right click opens the pop-up menu there instead of at the pointer
#include "mrvwindows/StartKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class Probe : public QDialog {
public:
    QPoint menuAt{-1, -1};

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QMenu menu(this);
        menu.addAction(QStringLiteral("One"));
        menu.addAction(QStringLiteral("Two"));
        menu.exec(menuAt.x() >= 0 ? menuAt : e->globalPos());
    }
};

QPoint point(const QString& text)
{
    return QPoint(text.section(QLatin1Char(','), 0, 0).toInt(), text.section(QLatin1Char(','), 1, 1).toInt());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As every desktop program does: its windows then tell the checks
    // which of their controls take input.
    mrv::windows::StartKit::setProgram(QStringLiteral("checks_probe"), 0);
    const QStringList args = app.arguments();
    Probe probe;
    probe.setWindowTitle(QStringLiteral("Probe"));
    auto* layout = new QVBoxLayout(&probe);
    const QList<QWidget*> controls{new QLineEdit, new QCheckBox(QStringLiteral("Check")), new QPushButton(QStringLiteral("Push"))};
    for (QWidget* c : controls)
        layout->addWidget(c);
    probe.resize(300, 200);

    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--caption"))
            probe.setWindowTitle(next), ++i;
        else if (a == QLatin1String("--disabled"))
            for (QWidget* c : controls)
                c->setEnabled(false);
        else if (a == QLatin1String("--at"))
            probe.move(point(next)), ++i;
        else if (a == QLatin1String("--menu-at"))
            probe.menuAt = point(next), ++i;
    }
    probe.show();
    return app.exec();
}
