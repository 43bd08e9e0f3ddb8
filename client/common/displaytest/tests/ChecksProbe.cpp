// A window for the tests of the site's checks: a dialog with a few
// controls, built as the arguments say, so that each check meets the fault
// it is there to find.
//   --caption T          the window's title
//   --disabled         every control disabled
//   --at X,Y           the window's place (its frame's top left)
//   --menu-at X,Y      a right click opens the pop-up menu there instead of at the pointer
//   --cut KIND         a caption too long for its control: label, button, check, group, tab, header
//   --elided           a label the program shortened itself with "…", narrower than its whole text
//   --caption-text T   a check box with the caption T
//   --empty-button     a push button without text or picture
//   --no-close         a window that asks for no close button ...
//   --handles-close    ... and says it handles a close from its frame
#include "mrvwindows/StartKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

class Probe : public QWidget {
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

// A control of `kind` captioned with a text far wider than the control.
QWidget* cutControl(const QString& kind)
{
    const QString text = QStringLiteral("A caption far too long for its control");
    QWidget* w = nullptr;
    if (kind == QLatin1String("label"))
        w = new QLabel(text);
    else if (kind == QLatin1String("button"))
        w = new QPushButton(text);
    else if (kind == QLatin1String("check"))
        w = new QCheckBox(text);
    else if (kind == QLatin1String("group"))
        w = new QGroupBox(text);
    else if (kind == QLatin1String("tab")) {
        auto* bar = new QTabBar;
        bar->setElideMode(Qt::ElideRight);
        bar->setUsesScrollButtons(false);
        bar->addTab(text);
        w = bar;
    } else if (kind == QLatin1String("header")) {
        auto* model = new QStandardItemModel(1, 2);
        model->setHorizontalHeaderLabels({text, QStringLiteral("Two")});
        auto* view = new QTableView;
        model->setParent(view);
        view->setModel(model);
        view->horizontalHeader()->resizeSection(0, 60);
        return view;
    }
    if (w)
        w->setFixedWidth(60);
    return w;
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
    if (args.contains(QLatin1String("--no-close")))
        probe.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (args.contains(QLatin1String("--handles-close")))
        probe.setProperty("mrvHandlesClose", true);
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
        else if (a == QLatin1String("--cut"))
            layout->addWidget(cutControl(next)), ++i;
        else if (a == QLatin1String("--caption-text"))
            layout->addWidget(new QCheckBox(next)), ++i;
        else if (a == QLatin1String("--empty-button"))
            layout->addWidget(new QPushButton);
        else if (a == QLatin1String("--elided")) {
            auto* label = new QLabel(QStringLiteral("A caption the program shortened%1").arg(QChar(0x2026)));
            label->setFixedWidth(60);
            layout->addWidget(label);
        }
    }
    probe.show();
    return app.exec();
}
