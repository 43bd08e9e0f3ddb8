#include "cameraprops/frmIPSelect.h"

#include "mrvlang/TranslateForm.h"
#include "mrvwindows/IconTable.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::client {

namespace {
constexpr int kKeyRole = Qt::UserRole;
}

frmIPSelect::frmIPSelect(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmIPSelect"));
    setWindowTitle(QStringLiteral("294"));
    setModal(true);
    lblSelect = new QLabel(QStringLiteral("394:"), this);
    lblSelect->setObjectName(QStringLiteral("lblSelect"));
    lvwAddresses = new QTreeWidget(this);
    lvwAddresses->setObjectName(QStringLiteral("lvwAddresses"));
    lvwAddresses->setColumnCount(1);
    lvwAddresses->setHeaderHidden(true);
    lvwAddresses->setRootIsDecorated(false);
    lvwAddresses->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwAddresses->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    layout->addWidget(lvwAddresses);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::hide);
    connect(lvwAddresses, &QTreeWidget::itemDoubleClicked, this, &QDialog::hide);
    mrv::lang::mdl_ml::TranslateForm(this);
    resize(260, 200);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void frmIPSelect::AddAddress(const QString& address, int position)
{
    auto* row = new QTreeWidgetItem(lvwAddresses, {address});
    row->setData(0, kKeyRole, QStringLiteral("k%1").arg(position));
    row->setIcon(0, mrv::windows::IconTable::icon(QStringLiteral("networkadapter")));
}

int frmIPSelect::SelectedPosition() const
{
    const QList<QTreeWidgetItem*> selected = lvwAddresses->selectedItems();
    if (selected.isEmpty())
        return -1;
    bool ok = false;
    const int position = selected.first()->data(0, kKeyRole).toString().mid(1).toInt(&ok);
    return ok ? position : -1;
}

} // namespace mrv::client
