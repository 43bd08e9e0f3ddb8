#include "kestraniui/FrmEvents.h"

#include "kestrani/DeviceTransfer.h"

#include "kestraniui/ActionEditor.h"
#include "kestraniui/FrmSens.h"
#include "kestraniui/frmmain.h"
#include "kestraniui/mdl_main.h"
#include "Gavrel/CGavrel.h"
#include "camera/C_DBIODevice.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace mrv::kestrani {

namespace {

QIcon pageIcon(const char* key) { return mrv::windows::IconTable::icon(QLatin1String(key), QStringLiteral("kestrani")); }

QString edgeText(int edge) { return edge == 0 ? QStringLiteral("1 -> 0") : QStringLiteral("0 -> 1"); }

// The number after the tag's letter; false when there is none.
bool tagNumber(const QVariant& tag, QChar letter, int& out)
{
    const QString t = tag.toString().trimmed();
    if (!t.startsWith(letter))
        return false;
    bool ok = false;
    out = t.mid(1).toInt(&ok);
    return ok;
}

} // namespace

FrmEvents::FrmEvents(AlarmAppModel& model, QWidget* parent) : Page(parent), model_(model)
{
    setObjectName(QStringLiteral("frmEventos"));
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("Picture1"));
    auto* bar = new QHBoxLayout(bar_);
    bar->setContentsMargins(4, 4, 4, 4);
    edge_ = new QComboBox(bar_);
    edge_->setObjectName(QStringLiteral("cmbEdge"));
    device_ = new QComboBox(bar_);
    device_->setObjectName(QStringLiteral("cmbDevice"));
    port_ = new QComboBox(bar_);
    port_->setObjectName(QStringLiteral("cmbPort"));
    for (QComboBox* c : {edge_, device_, port_}) {
        c->setMinimumWidth(110);
        // A choice shows whole: the selector as wide as its longest.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        bar->addWidget(c);
    }
    // The device and input selectors take a choice from their lists only.
    device_->installEventFilter(this);
    port_->installEventFilter(this);
    add_ = new QToolButton(bar_);
    add_->setObjectName(QStringLiteral("imgBajar"));
    add_->setIcon(mrv::windows::IconTable::icon(QStringLiteral("arrowdown")));
    add_->setAutoRaise(true);
    add_->setToolTip(Text(302));
    del_ = new QToolButton(bar_);
    del_->setObjectName(QStringLiteral("imgDel"));
    del_->setIcon(mrv::windows::IconTable::icon(QStringLiteral("del")));
    del_->setAutoRaise(true);
    del_->setToolTip(Text(218));
    bar->addWidget(add_);
    bar->addWidget(del_);
    bar->addStretch();
    bar_->adjustSize();

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvwCargaEventos"));
    list_->setHeaderLabels({Text(349), Text(100), Text(106)});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    connect(add_, &QToolButton::clicked, this, &FrmEvents::imgBajar_Click);
    connect(del_, &QToolButton::clicked, this, &FrmEvents::imgDel_Click);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { lvwCargaEventos_DblClick(); });

    FillSelectors();
    FillEventList();
    mrv::lang::mdl_ml::TranslateForm(this);
}

QString FrmEvents::title() const
{
    const frmmain* w = mdl_main::MainWindow();
    return w ? w->Caption() : QStringLiteral("Net-ZEMB Manager");
}

void FrmEvents::FillSelectors()
{
    // The unit's properties anew from the current record at every build.
    const mrv::brennix::C_DBIODevice& dev = mdl_main::Device();
    mrv::gavrel::CGavrel props;
    props.setBrand(dev.Brand.toStdString());
    props.setModel(dev.Model.toStdString());
    props.LoadProperties();
    geometry_ = GeometryOf(props);
    virtual_ = dev.Model.toUpper() == QLatin1String("MORVANE VIRTUAL ZEMB");

    if (geometry_.falling)
        edge_->addItem(pageIcon("edge0"), edgeText(0), QStringLiteral("E0"));
    if (geometry_.rising)
        edge_->addItem(pageIcon("edge1"), edgeText(1), QStringLiteral("E1"));
    for (int d = geometry_.firstDevice; d < geometry_.firstDevice + geometry_.devices; ++d)
        device_->addItem(pageIcon("unit"), Text(100) + QLatin1Char(' ') + QString::number(d), QStringLiteral("D%1").arg(d));
    if (virtual_) {
        // The virtual module's inputs are its rows of vzembin; only those the
        // module can number (0 to I - 1) are offered (the negative ones are
        // other devices' virtual inputs).
        geometry_.inputNumbers.clear();
        mrv::brennix::C_Rcd rcd;
        try {
            if (rcd.OpenRcd(mrv::brennix::Sql("select id,name from vzembin order by id asc"), mdl_main::Db(), 3) == 0) {
                for (; !rcd.RECEOF(); rcd.MoveNext()) {
                    const int id = rcd.Values(QStringLiteral("id")).toInt();
                    if (id < 0 || id >= geometry_.inputs)
                        continue;
                    const QVariant name = rcd.Values(QStringLiteral("name"));
                    port_->addItem(pageIcon("input"), name.isNull() ? QString() : name.toString(),
                                   QStringLiteral("P%1").arg(id));
                    geometry_.inputNumbers.push_back(id);
                }
            }
        } catch (const std::exception&) {
            // What was read stays offered.
        }
        rcd.CloseRcd();
    } else {
        for (int p : geometry_.inputNumbers)
            port_->addItem(pageIcon("input"), Text(106) + QLatin1Char(' ') + QString::number(p), QStringLiteral("P%1").arg(p));
    }
    geometryError_ = QString::fromStdString(CheckEventGeometry(geometry_));
    edge_->setCurrentIndex(-1);
    device_->setCurrentIndex(-1);
    port_->setCurrentIndex(-1);
    // The lists' rows are drawn as menu rows, wider than the selector's own
    // measure of its texts: the list takes the width its rows ask for, or
    // it cuts a long name in its middle.
    for (QComboBox* c : {edge_, device_, port_}) {
        QAbstractItemView* list = c->view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                              list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    }
}

void FrmEvents::FillEventList()
{
    for (int i = 0; i < kSensorCount; ++i) {
        if (model_.sensor(i).ActionCount == 0)
            continue;
        auto* row = new QTreeWidgetItem(list_);
        row->setData(0, Qt::UserRole, QStringLiteral("S%1").arg(i));
        InputEvent e;
        if (!DecodeInputEvent(geometry_, i, e)) {
            // A number this unit's choices do not make (read from a file for
            // another unit, say) is listed by itself, so its actions stay in
            // reach.
            row->setText(0, Text(119) + QLatin1Char(' ') + QString::number(i));
            continue;
        }
        row->setText(0, edgeText(e.edge));
        row->setIcon(0, pageIcon(e.edge == 0 ? "edge0" : "edge1"));
        row->setText(1, Text(100) + QLatin1Char(' ') + QString::number(e.device));
        if (virtual_) {
            const int at = port_->findData(QStringLiteral("P%1").arg(e.input));
            row->setText(2, at >= 0 ? port_->itemText(at) : QString());
        } else {
            row->setText(2, Text(106) + QLatin1Char(' ') + QString::number(e.input));
        }
    }
}

bool FrmEvents::IsListed(const QString& tag) const
{
    const QString t = tag.trimmed();
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->data(0, Qt::UserRole).toString() == t)
            return true;
    return false;
}

void FrmEvents::imgBajar_Click()
{
    if (edge_->currentText().isEmpty() || device_->currentText().isEmpty() || port_->currentText().isEmpty())
        return;
    if (!geometryError_.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, title(),
                                        Text(911) + QStringLiteral(" (") + geometryError_ + QLatin1Char(')'),
                                        QMessageBox::Ok);
        return;
    }
    InputEvent e;
    if (!tagNumber(edge_->currentData(), QLatin1Char('E'), e.edge)
        || !tagNumber(device_->currentData(), QLatin1Char('D'), e.device)
        || !tagNumber(port_->currentData(), QLatin1Char('P'), e.input))
        return;
    const std::int64_t index = EncodeInputEvent(geometry_, e);
    if (index < 0 || index >= kSensorCount)
        return;
    const QString tag = QStringLiteral("S%1").arg(index);
    if (IsListed(tag))
        return;
    auto* row = new QTreeWidgetItem(list_);
    row->setText(0, edge_->currentText());
    row->setIcon(0, edge_->itemIcon(edge_->currentIndex()));
    row->setText(1, device_->currentText());
    row->setText(2, port_->currentText());
    row->setData(0, Qt::UserRole, tag);
}

void FrmEvents::imgDel_Click()
{
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list_->topLevelItemCount() && !row; ++i)
        if (list_->topLevelItem(i)->isSelected())
            row = list_->topLevelItem(i);
    int sensor = 0;
    if (!row || !tagNumber(row->data(0, Qt::UserRole), QLatin1Char('S'), sensor) || sensor < 0
        || sensor >= kSensorCount)
        return;
    // An event with actions is not dropped without asking.
    if (model_.sensor(sensor).ActionCount != 0) {
        const auto answer = mrv::login::messageBoxes().show(this, QMessageBox::Question, Text(823), Text(822),
                                                            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        model_.ClearSensor(sensor);
    }
    delete row;
}

void FrmEvents::lvwCargaEventos_DblClick()
{
    QTreeWidgetItem* row = list_->currentItem();
    if (!row || !row->isSelected()) {
        const QList<QTreeWidgetItem*> selected = list_->selectedItems();
        row = selected.isEmpty() ? nullptr : selected.first();
    }
    int sensor = 0;
    if (!row || !tagNumber(row->data(0, Qt::UserRole), QLatin1Char('S'), sensor) || sensor < 0
        || sensor >= kSensorCount)
        return;
    FrmSens editor(model_, this);
    editor.ClaveSens = static_cast<std::int16_t>(sensor);
    editor.Load();
    EditorFactory::RunModal(editor);
}

bool FrmEvents::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == device_ || watched == port_) && event->type() == QEvent::KeyPress)
        return true;
    return Page::eventFilter(watched, event);
}

void FrmEvents::resizeEvent(QResizeEvent*)
{
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    list_->setGeometry(0, bar_->height(), width(), std::max(0, height() - bar_->height()));
}

} // namespace mrv::kestrani
