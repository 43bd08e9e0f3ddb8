#include "frmMain.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace mrv::wyncott {

frmMain::frmMain(const QString& liveDatabase, QWidget* parent)
    : QMainWindow(parent)
    , session_(liveDatabase)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Wyncott"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(432, 330);

    tlbMain_ = addToolBar(QStringLiteral("tlbMain"));
    tlbMain_->setObjectName(QStringLiteral("tlbMain"));
    tlbMain_->setMovable(false);
    tlbMain_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add = [this](const char* key, const char* caption, QStyle::StandardPixmap icon) {
        QAction* a = tlbMain_->addAction(style()->standardIcon(icon), QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(key));
        return a;
    };
    open_ = add("open", "465", QStyle::SP_DialogOpenButton);
    convert_ = add("convert", "466", QStyle::SP_BrowserReload);
    activate_ = add("activate", "467", QStyle::SP_DialogApplyButton);
    connect(open_, &QAction::triggered, this, &frmMain::runOpen);
    connect(convert_, &QAction::triggered, this, &frmMain::runConvert);
    connect(activate_, &QAction::triggered, this, &frmMain::runActivate);

    lvwProgress_ = new QTreeWidget(this);
    lvwProgress_->setObjectName(QStringLiteral("lvwProgress"));
    lvwProgress_->setColumnCount(1);
    lvwProgress_->setHeaderLabels({QStringLiteral("468")});
    lvwProgress_->setRootIsDecorated(false);
    lvwProgress_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The one column is as wide as the list less 47 pixels, at load and after
    // every resize, not stretched to the edge.
    lvwProgress_->header()->setStretchLastSection(false);
    lvwProgress_->installEventFilter(this);
    setCentralWidget(lvwProgress_);
    statusBar()->setObjectName(QStringLiteral("stbStatus"));

    lang::mdl_ml::TranslateForm(this);

    session_.onLine = [this](const ImportSession::Line& line) { addLine(line); };
    openDialog = [this] {
        return QFileDialog::getOpenFileName(this, windowTitle(), QString(),
                                            lang::mdl_ml::GetText(469) +
                                                QStringLiteral(" (*.ddd *.dddbackup)"));
    };
    activation_.askBackup = [this] {
        return QMessageBox::question(this, windowTitle(), lang::mdl_ml::GetText(475),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    activation_.chooseBackupFile = [this] {
        return QFileDialog::getSaveFileName(this, windowTitle(), QString(),
                                            lang::mdl_ml::GetText(469) + QStringLiteral(" (*.ddd *.dddbackup)"));
    };
    for (QAction* a : {open_, convert_, activate_})
        if (auto* button = qobject_cast<QToolButton*>(tlbMain_->widgetForAction(a)))
            button->setAutoRaise(true); // flat: a border only under the pointer
    layOutList();
    showState();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwProgress_ && event->type() == QEvent::Resize)
        layOutList();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::layOutList()
{
    lvwProgress_->setColumnWidth(0, std::max(0, lvwProgress_->width() - 47));
}

QAction* frmMain::action(const QString& key) const
{
    for (QAction* a : {open_, convert_, activate_})
        if (a->objectName() == key)
            return a;
    return nullptr;
}

void frmMain::addLine(const ImportSession::Line& line)
{
    auto* item = new QTreeWidgetItem(lvwProgress_, {line.text});
    item->setIcon(0, style()->standardIcon(line.error ? QStyle::SP_MessageBoxCritical
                                                      : QStyle::SP_MessageBoxInformation));
    item->setData(0, Qt::UserRole, line.error);
    lvwProgress_->setCurrentItem(item);
    lvwProgress_->scrollToItem(item);
}

void frmMain::showState()
{
    open_->setEnabled(session_.state() == ImportSession::State::Open);
    convert_->setEnabled(session_.state() == ImportSession::State::Convert);
    activate_->setEnabled(session_.state() == ImportSession::State::Activate);
}

void frmMain::runOpen()
{
    if (session_.state() != ImportSession::State::Open)
        return;
    session_.openFile(openDialog());
    showState();
}

void frmMain::runConvert()
{
    if (session_.state() != ImportSession::State::Convert)
        return;
    setCursor(Qt::WaitCursor);
    session_.convert();
    unsetCursor();
    showState();
}

void frmMain::runActivate()
{
    if (session_.state() != ImportSession::State::Activate)
        return;
    setCursor(Qt::WaitCursor);
    session_.activate(activation_);
    unsetCursor();
    showState();
}

} // namespace mrv::wyncott
