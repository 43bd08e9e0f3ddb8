#include "ombrisk/frmServerState.h"

#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_main.h"

#include "SupClientCtrl.h"

#include "mrvclient/ListHelpers.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"
#include "records/Convert.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace mrv::ombrisk {
namespace {

using mrv::lang::mdl_ml::GetText;

constexpr int kKeyRole = Qt::UserRole;
// The name of the services monitor's program, shown on its tab.
const char* const kServicesMonitor = "Bellasis";

// A detail entry that lacks a field its row needs.
struct BadDetail : std::runtime_error {
    BadDetail() : std::runtime_error("detail entry without its fields") {}
};

QString field(const QStringList& parts, int i)
{
    if (i >= parts.size())
        throw BadDetail();
    return parts[i];
}

// The whole part of a number written by the disk monitor ("87.4" -> "87").
QString integerPart(const QString& text)
{
    const std::optional<double> v = mrv::brennix::ReadStoredNumber(text);
    if (!v)
        throw BadDetail();
    return QString::number(static_cast<qint64>(std::floor(*v)));
}

} // namespace

QIcon frmServerState::picture(int number)
{
    static const char* names[] = {"ombrisk/stateunknown", "ombrisk/stateok", "ombrisk/warning", "ombrisk/error"};
    return mrv::windows::IconTable::icon(QString::fromLatin1(names[std::clamp(number, 0, 3)]));
}

frmServerState::frmServerState(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmServerState"));
    SupClient = new mrv::supervision::SupClientCtrl(this);
    connect(SupClient, &mrv::supervision::SupClientCtrl::NewServerState, this, &frmServerState::NewServerState);
    connect(SupClient, &mrv::supervision::SupClientCtrl::ServerConnectionChanged, this,
            &frmServerState::ServerConnectionChanged);

    auto* row = new QHBoxLayout(this);
    tvwServers = new QTreeWidget(this);
    tvwServers->setObjectName(QStringLiteral("tvwServers"));
    tvwServers->setHeaderHidden(true);
    tvwServers->setRootIsDecorated(false);
    tvwServers->setFixedWidth(200);
    tvwServers->setIconSize(QSize(16, 16));
    row->addWidget(tvwServers);
    auto* right = new QVBoxLayout;
    row->addLayout(right, 1);
    TabSt = new QTabBar(this);
    TabSt->setObjectName(QStringLiteral("TabSt"));
    for (const char* caption : {"701", "702", "562", "704", "110"})
        TabSt->addTab(QString::fromLatin1(caption));
    TabSt->addTab(QString::fromLatin1(kServicesMonitor));
    right->addWidget(TabSt);
    panels = new QStackedWidget(this);
    right->addWidget(panels, 1);

    static const QList<QStringList> columns = {{"446", "448", "447", "184"}, {"144", "184"}, {"144", "184"},
                                               {"144", "184"}, {"224"}};
    for (int m = 0; m < kMonitors; ++m) {
        auto* panel = new QWidget(panels);
        panel->setObjectName(QStringLiteral("picProcesses%1").arg(m));
        picProcesses[m] = panel;
        auto* grid = new QGridLayout(panel);
        lblproc[m] = new QLabel(panel);
        lblproc[m]->setObjectName(QStringLiteral("lblproc%1").arg(m));
        QFont bold = lblproc[m]->font();
        bold.setBold(true);
        lblproc[m]->setFont(bold);
        grid->addWidget(lblproc[m], 0, 0, 1, 2);
        lblFecha[m] = new QLabel(panel);
        lblFecha[m]->setObjectName(QStringLiteral("lblFecha%1").arg(m));
        grid->addWidget(new QLabel(QStringLiteral("220:"), panel), 1, 0);
        grid->addWidget(lblFecha[m], 1, 1);
        if (m < kMonitors - 1) {
            lblNumErr[m] = new QLabel(panel);
            lblNumErr[m]->setObjectName(QStringLiteral("lblNumErr%1").arg(m));
            grid->addWidget(new QLabel(QStringLiteral("587:"), panel), 2, 0);
            grid->addWidget(lblNumErr[m], 2, 1);
            Lvw[m] = new QTreeWidget(panel);
            Lvw[m]->setObjectName(QStringLiteral("Lvw%1").arg(m));
            Lvw[m]->setRootIsDecorated(false);
            Lvw[m]->setHeaderLabels(columns[m]);
            Lvw[m]->header()->setSectionsClickable(true);
            connect(Lvw[m]->header(), &QHeaderView::sectionClicked, this,
                    [this, m](int column) { ColumnClick(m, column); });
            grid->addWidget(Lvw[m], 3, 0, 1, 2);
            grid->setRowStretch(3, 1);
        } else {
            lbltype5 = new QLabel(panel);
            lbltype5->setObjectName(QStringLiteral("lbltype5"));
            lbldesc5 = new QLabel(panel);
            lbldesc5->setObjectName(QStringLiteral("lbldesc5"));
            lbldesc5->setWordWrap(true);
            grid->addWidget(new QLabel(QStringLiteral("204:"), panel), 2, 0);
            grid->addWidget(lbltype5, 2, 1);
            grid->addWidget(new QLabel(QStringLiteral("115:"), panel), 3, 0);
            grid->addWidget(lbldesc5, 3, 1);
            auto* frame = new QWidget(panel);
            frame->setObjectName(QStringLiteral("fraDetail"));
            auto* fg = new QGridLayout(frame);
            const auto label = [frame](QLabel*& l, const char* name) {
                l = new QLabel(frame);
                l->setObjectName(QString::fromLatin1(name));
            };
            label(lbl1, "lbl1");
            label(lbl2, "lbl2");
            label(lbl3, "lbl3");
            label(lblnm, "lblnm");
            label(lbldesc2, "lbldesc2");
            QFont heading = lbl1->font();
            heading.setBold(true);
            lbl1->setFont(heading);
            fg->addWidget(lbl1, 0, 0, 1, 2);
            fg->addWidget(lbl2, 1, 0);
            fg->addWidget(lblnm, 1, 1);
            fg->addWidget(lbl3, 2, 0);
            fg->addWidget(lbldesc2, 2, 1);
            grid->addWidget(frame, 4, 0, 1, 2);
            grid->setRowStretch(5, 1);
        }
        grid->setColumnStretch(1, 1);
        panels->addWidget(panel);
    }
    connect(TabSt, &QTabBar::tabBarClicked, this, [this](int index) { TabClick(index + 1); });
    connect(tvwServers, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClick(node); });
}

frmServerState::~frmServerState() { SupClient->CloseSupSession(); }

void frmServerState::Load()
{
    mrv::lang::mdl_ml::TranslateForm(this);
    setWindowTitle(GetText(688) + QStringLiteral(" : ") + ServerHost);
    m_pictures.fill(0);
    for (QTreeWidget* list : Lvw) {
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setAllColumnsShowFocus(true);
    }
    panels->setCurrentIndex(0);
    TabSt->setCurrentIndex(0);
    for (int m = 0; m < kMonitors; ++m)
        lblproc[m]->setText(mdl_main::MonitorName(m));
    SupClient->setServerId(ServerId);
    SupClient->setServerHost(ServerHost);
    SupClient->setServerPort(ServerPort);
    SupClient->setLoginConf(LoginConf);
    SupClient->AddServer();
    SupClient->StartSupervision();
}

void frmServerState::CloseSupSession() { SupClient->CloseSupSession(); }

void frmServerState::ServerConnectionChanged(std::int32_t, std::uint8_t state)
{
    tvwServers->clear();
    if (state == 0) {
        auto* node = new QTreeWidgetItem(tvwServers, {GetText(698)});
        node->setData(0, kKeyRole, QStringLiteral("p-1"));
        node->setData(0, kPictureRole, 3);
        node->setIcon(0, picture(3));
        return;
    }
    for (int m = 0; m < kMonitors; ++m) {
        auto* node = new QTreeWidgetItem(tvwServers, {mdl_main::MonitorName(m)});
        node->setData(0, kKeyRole, QStringLiteral("p%1").arg(m));
        setNodePicture(m);
    }
}

void frmServerState::setNodePicture(int monitor)
{
    const QString key = QStringLiteral("p%1").arg(monitor);
    for (int i = 0; i < tvwServers->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tvwServers->topLevelItem(i);
        if (node->data(0, kKeyRole).toString() == key) {
            node->setData(0, kPictureRole, m_pictures[monitor]);
            node->setIcon(0, picture(m_pictures[monitor]));
        }
    }
}

void frmServerState::detailRows(int monitor, const QString& msgInfo)
{
    QTreeWidget* list = Lvw[monitor];
    const QStringList entries = msgInfo.split(QLatin1Char('$'));
    for (int i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        // The camera and disk lists end at their first empty entry (the
        // trailing "$"); the recording file list keeps empty entries.
        if (entry.isEmpty() && monitor != 4)
            break;
        if (i == 0) {
            const QString count = monitor == 4 ? entry : entry.section(QLatin1Char('@'), 0, 0);
            lblNumErr[monitor]->setText(count);
            m_pictures[monitor] = count != QLatin1String("0") ? 3 : 1;
            continue;
        }
        const QStringList f = entry.split(QLatin1Char('@'));
        QStringList cells;
        if (monitor == 0)
            cells = {field(f, 0), field(f, 1) + QStringLiteral(" %"), integerPart(field(f, 2)) + QStringLiteral(" %"),
                     field(f, 3)};
        else if (monitor == 4)
            cells = {entry};
        else
            cells = {field(f, 1), field(f, 2)};
        auto* row = new QTreeWidgetItem(cells);
        row->setData(0, kKeyRole, QStringLiteral("c%1").arg(list->topLevelItemCount()));
        list->addTopLevelItem(row);
    }
}

void frmServerState::servicesPanel(std::uint8_t msgType, const QString& desc, const QString& msgInfo, bool& sound)
{
    m_pictures[5] = msgType + 1;
    lbltype5->setText(mdl_main::ItemTypeName(msgType));
    lbldesc5->setText(desc);
    if (desc == GetText(949) || desc == GetText(948))
        if (frmMain* main = mdl_main::MainWindow())
            main->SysTrayIcon(msgType == 0 ? 3 : 2, desc);
    if (!msgInfo.isEmpty()) {
        // The program the services monitor names: its folder and file.
        const QString path = msgInfo.section(QLatin1Char('$'), 0, 0);
        qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            cut = path.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            throw BadDetail();
        lbl1->setText(GetText(114));
        lbl2->setText(GetText(223) + QLatin1Char(':'));
        lbl3->setText(GetText(224) + QLatin1Char(':'));
        lblnm->setText(path.left(cut + 1));
        lbldesc2->setText(path.mid(cut + 1).section(QLatin1Char('.'), 0, 0));
    } else if (msgType == 1 || msgType == 2) {
        lbl1->setText(GetText(593));
        lbl2->setText(GetText(114) + QLatin1Char(':'));
        lbl3->setText(GetText(115) + QLatin1Char(':'));
        lblnm->setText(QStringLiteral("u_vssvcpro"));
        lbldesc2->setText(QStringLiteral("Caldrix Pro Recordings and Alarms Service"));
    } else {
        sound = false;
    }
}

void frmServerState::NewServerState(std::int32_t, std::uint8_t procid, std::uint8_t state, std::uint8_t msgType,
                                    const QString& desc, const QString& msgTm, const QString& msgInfo)
{
    if (procid >= kMonitors)
        return;
    try {
        m_pictures[procid] = 1;
        const QDateTime when = QDateTime::fromString(msgTm, QStringLiteral("yyyyMMddhhmmss"));
        lblFecha[procid]->setText(QLocale().toString(when, QLocale::ShortFormat));
        bool sound = true;
        if (procid < 5) {
            Lvw[procid]->clear();
            if (msgInfo.isEmpty())
                sound = false;
            else
                detailRows(procid, msgInfo);
        } else {
            servicesPanel(msgType, desc, msgInfo, sound);
        }
        if (sound)
            if (frmMain* main = mdl_main::MainWindow())
                main->CheckSound(state == 1 ? 2 : 0);
    } catch (const BadDetail&) {
        // What was shown stays; the node still gets its picture.
    }
    setNodePicture(procid);
}

void frmServerState::TabClick(int tab)
{
    if (tab < 1 || tab > kMonitors)
        return;
    panels->setCurrentIndex(tab - 1);
    if (TabSt->currentIndex() != tab - 1)
        TabSt->setCurrentIndex(tab - 1);
    const QString key = QStringLiteral("p%1").arg(tab - 1);
    for (int i = 0; i < tvwServers->topLevelItemCount(); ++i)
        if (tvwServers->topLevelItem(i)->data(0, kKeyRole).toString() == key)
            tvwServers->setCurrentItem(tvwServers->topLevelItem(i));
}

void frmServerState::NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const QString key = node->data(0, kKeyRole).toString();
    if (key == QLatin1String("p-1"))
        return;
    TabClick(key.mid(1).toInt() + 1);
}

void frmServerState::ColumnClick(int list, int column)
{
    QTreeWidget* lvw = Lvw.at(list);
    Qt::SortOrder order = Qt::AscendingOrder;
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortFlag = true;
    } else if (m_sortFlag) {
        order = Qt::DescendingOrder;
        m_sortFlag = false;
    } else {
        m_sortFlag = true;
    }
    try {
        mrv::client::modLVSorting::PrepareColumnSort(lvw, column, 0);
        lvw->sortItems(column, order);
        mrv::client::modLVSorting::PrepareColumnSort(lvw, column, 1);
    } catch (const std::exception&) {
        // A cell that cannot be converted leaves the list as sorted so far.
    }
}

} // namespace mrv::ombrisk
