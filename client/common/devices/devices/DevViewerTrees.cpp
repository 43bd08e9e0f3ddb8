// The device viewer's inputs and outputs trees: the state lines decoded,
// one node per module and port, the pictures kept to the ports' states, and
// the trees' pop-up menus.
#include "devices/frmDevViewer.h"

#include "devices/ActivationValue.h"
#include "devices/IoState.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "Quillon/C_IODevice.h"
#include "database/C_Rcd.h"

#include <QMouseEvent>
#include <QTreeWidget>

#include <vector>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// Picture numbers of the trees and their menus.
enum Picture : int {
    kModule = 1,
    kInputOff = 2,
    kInputOn = 3, // also the menu's "OFF"
    kNamedOff = 4, // also the menu's "ON"
    kNamedOn = 5,
    kUnnamedOff = 6,
    kUnnamedOn = 7,
    kVirtualOutputs = 8,
    kCameraGroup = 9,
    kNoSourceGroup = 10, // also a falling edge
    kRisingEdge = 11,
    kAdvanced = 12,
    kTcpGroup = 14,
};

QIcon pictureIcon(int number)
{
    return mrv::windows::IconTable::icon(QStringLiteral("devviewer/%1").arg(number));
}

QString digits4(int n) { return QString::number(n).rightJustified(4, QLatin1Char('0')); }

QString moduleKey(int number) { return QStringLiteral("D") + digits4(number); }

QString portKey(const QString& module, int port) { return module + QStringLiteral("P") + digits4(port); }

// The output number of a port: ports are numbered over all modules with
// the device's own ports per module, as its driver numbers the outputs it
// writes.
int outputNumber(int moduleIndex, int port, int perModule) { return moduleIndex * perModule + port; }

} // namespace

int frmDevViewer::picture(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kPictureRole).toInt() : 0;
}

void frmDevViewer::setPicture(QTreeWidgetItem* node, int number)
{
    node->setData(0, kPictureRole, number);
    node->setIcon(0, pictureIcon(number));
}

QTreeWidgetItem* frmDevViewer::addNode(bool inputs, QTreeWidgetItem* parent, const QString& key,
                                       const QString& caption, int number, const QString& tag)
{
    auto& nodes = inputs ? inputNodes_ : outputNodes_;
    if (nodes.contains(key))
        return nullptr; // a key that exists already is skipped
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(inputs ? tvwInputs : tvwOutputs);
    node->setText(0, caption);
    node->setData(0, kKeyRole, key);
    node->setData(0, kTagRole, tag);
    setPicture(node, number);
    nodes.insert(key, node);
    if (!parent)
        node->setExpanded(true);
    else
        parent->setExpanded(true);
    return node;
}

void frmDevViewer::removeModule(bool inputs, const QString& key)
{
    auto& nodes = inputs ? inputNodes_ : outputNodes_;
    QTreeWidgetItem* node = nodes.value(key);
    if (!node)
        return;
    // Only the node and what hangs under it go: the virtual module's other
    // groups keep their rows, whose keys share the module's prefix.
    std::vector<QTreeWidgetItem*> gone{node};
    for (std::size_t i = 0; i < gone.size(); ++i)
        for (int c = 0; c < gone[i]->childCount(); ++c)
            gone.push_back(gone[i]->child(c));
    for (QTreeWidgetItem* item : gone)
        nodes.remove(item->data(0, kKeyRole).toString());
    delete node;
}

void frmDevViewer::UpdateInputs(const QString& line) { updateTree(true, line); }

void frmDevViewer::UpdateOutputs(const QString& line) { updateTree(false, line); }

void frmDevViewer::updateTree(bool inputs, const QString& line)
{
    QString& tag = inputs ? inputsTag_ : outputsTag_;
    const QString decoded = iostate::DecodeLine(line);
    if (decoded == tag)
        return;
    auto& props = m_DBDev.DevProps();
    const int per = props.InputsPerModule();
    const int modules = props.ModuleCount();
    const QString noState = iostate::NoStateMarker(per);
    bool rowsRead = false;
    // A model without ports per module has no modules to show.
    for (int i = 0; per > 0 && i < modules; ++i) {
        const QString slice = iostate::ModuleSlice(decoded, i, per);
        if (slice == iostate::ModuleSlice(tag, i, per))
            continue;
        const int number = inputs && !isVirtualModule() ? props.FirstModule() + i : i + 1;
        const QString key = moduleKey(number);
        if (slice == noState) {
            removeModule(inputs, key);
            continue;
        }
        if (!(inputs ? inputNodes_ : outputNodes_).contains(key)) {
            if (inputs)
                buildInputModule(i, slice, &rowsRead);
            else
                buildOutputModule(i, slice);
        } else {
            updateModule(inputs, i, slice);
        }
    }
    tag = decoded;
}

void frmDevViewer::buildInputModule(int index, const QString& slice, bool* rowsRead)
{
    auto& props = m_DBDev.DevProps();
    const int per = props.InputsPerModule();
    if (!isVirtualModule()) {
        const int number = props.FirstModule() + index;
        const QString key = moduleKey(number);
        QTreeWidgetItem* module =
            addNode(true, nullptr, key, text(641) + QLatin1Char(' ') + QString::number(number), kModule);
        if (!module)
            return;
        for (int m = 0; m < per; ++m) {
            QString caption = text(texts_.port) + QLatin1Char(' ') + QString::number(m);
            const int innum = number * per + m;
            for (const auto& input : m_DBDev.inputsCll())
                if (input->innum == innum) {
                    caption = input->Nm;
                    break;
                }
            addNode(true, module, portKey(key, m), caption, iostate::PortOn(slice, m) ? kInputOn : kInputOff);
        }
        return;
    }

    // The virtual module: its inputs come from the virtual input rows,
    // grouped by what feeds them.
    const QString key = moduleKey(index + 1);
    addNode(true, nullptr, QStringLiteral("C0001"), text(176), kCameraGroup);
    addNode(true, nullptr, QStringLiteral("D0001"), QStringLiteral("Net-ZEMBs"), kModule);
    addNode(true, nullptr, QStringLiteral("V0001"), text(texts_.noSource), kNoSourceGroup);
    addNode(true, nullptr, QStringLiteral("T0001"), QStringLiteral("TCP"), kTcpGroup);
    if (*rowsRead || !db_)
        return;
    *rowsRead = true;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select id,name,camid,devid,intype from vzembin where id>=0 order by name asc"),
                    *db_, 3) != 0) {
        rcd.CloseRcd();
        return;
    }
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        bool ok = false;
        const int id = rcd.Values(0).toInt(&ok);
        if (!ok)
            continue;
        const QString name = rcd.Values(1).toString();
        const int camid = rcd.Values(2).isNull() ? -1 : rcd.Values(2).toInt();
        const int devid = rcd.Values(3).isNull() ? -1 : rcd.Values(3).toInt();
        const int intype = rcd.Values(4).toInt();
        QString parentKey = QStringLiteral("T0001");
        if (camid != -1)
            parentKey = QStringLiteral("C0001");
        else if (devid != -1)
            parentKey = QStringLiteral("D0001");
        else if (intype == 0)
            parentKey = QStringLiteral("V0001");
        QTreeWidgetItem* parent = inputNodes_.value(parentKey);
        if (!parent)
            continue;
        addNode(true, parent, portKey(key, id), name, iostate::PortOn(slice, id) ? kInputOn : kInputOff);
    }
    rcd.CloseRcd();
}

void frmDevViewer::buildOutputModule(int index, const QString& slice)
{
    auto& props = m_DBDev.DevProps();
    const int per = props.InputsPerModule();
    const bool virtualModule = isVirtualModule();
    const QString key = moduleKey(index + 1);
    QTreeWidgetItem* module =
        virtualModule ? addNode(false, nullptr, key, text(286), kVirtualOutputs)
                      : addNode(false, nullptr, key, text(641) + QLatin1Char(' ') + QString::number(index + 1), kModule);
    if (!module)
        return;
    for (int v = 0; v < per; ++v) {
        const int out = outputNumber(index, v, per);
        QString name;
        for (const auto& a : m_DBDev.actvsCll())
            if (a->actv == out) {
                name = a->Nm;
                break;
            }
        const bool named = !name.isEmpty();
        if (!named && virtualModule)
            continue;
        const int kind = named ? 0 : 2;
        const QString caption = named ? name : text(texts_.port) + QLatin1Char(' ') + QString::number(v);
        addNode(false, module, portKey(key, v), caption, iostate::PortOn(slice, v) ? kind + 5 : kind + 4,
                named ? QStringLiteral("ACTV") : QString());
    }
}

void frmDevViewer::updateModule(bool inputs, int index, const QString& slice)
{
    auto& props = m_DBDev.DevProps();
    const int per = props.InputsPerModule();
    const int number = inputs && !isVirtualModule() ? props.FirstModule() + index : index + 1;
    const QString key = moduleKey(number);
    const auto& nodes = inputs ? inputNodes_ : outputNodes_;
    for (int m = 0; m < per; ++m) {
        QTreeWidgetItem* node = nodes.value(portKey(key, m));
        if (!node)
            continue;
        int off = kInputOff, on = kInputOn;
        if (!inputs) {
            const int kind = node->data(0, kTagRole).toString() == QLatin1String("ACTV") ? 0 : 2;
            off = kind + 4;
            on = kind + 5;
        }
        const int p = picture(node);
        const bool isOn = iostate::PortOn(slice, m);
        if (isOn && p == off)
            setPicture(node, on);
        else if (!isOn && p == on)
            setPicture(node, off);
    }
}

// ---------------------------------------------------------------------------
// Menus.

void frmDevViewer::BuildPopupMenus()
{
    m_PUM = new PopupMenu(this);
    QList<QIcon> images;
    images.append(QIcon()); // pictures are numbered from 1
    for (int n = 1; n <= kTcpGroup; ++n)
        images.append(pictureIcon(n));
    m_PUM->setImageList(images);
    m_PUM->setOwner(this);
    connect(m_PUM, &PopupMenu::Click, this, [this](int item) { DoMenuCommand(item); });
    m_PUM->Clear();
    m_PUM->AddItem(text(650) + QStringLiteral(" 1->0"), {}, 0, 0, kNoSourceGroup, false, true,
                   QStringLiteral("SimulateFalling"));
    m_PUM->AddItem(text(650) + QStringLiteral(" 0->1"), {}, 0, 0, kRisingEdge, false, true,
                   QStringLiteral("SimulateRising"));
    m_PUM->StoreMenu(QStringLiteral("INPUTS"));
    m_PUM->Clear();
    m_PUM->AddItem(QStringLiteral("ON"), {}, 0, 0, kNamedOff, false, true, QStringLiteral("ActivationON"));
    m_PUM->AddItem(QStringLiteral("OFF"), {}, 0, 0, kInputOn, false, true, QStringLiteral("ActivationOFF"));
    m_PUM->StoreMenu(QStringLiteral("OUTPUTS"));
    m_PUM->Clear();
}

QString frmDevViewer::menuData(int item) const { return menuData_.value(item); }

bool frmDevViewer::PrepareMenu(QTreeWidget* tree)
{
    QTreeWidgetItem* node = tree->currentItem();
    if (!node || !node->isSelected())
        return false;
    menuData_.clear();
    if (tree == tvwInputs)
        return m_PUM->LoadMenu(QStringLiteral("INPUTS"));
    if (node->data(0, kTagRole).toString() != QLatin1String("ACTV"))
        return false;
    const QString key = node->data(0, kKeyRole).toString();
    const int p = key.indexOf(QLatin1Char('P'));
    bool okModule = false, okPort = false;
    const int module = key.mid(1, 4).toInt(&okModule);
    const int port = p < 0 ? -1 : key.mid(p + 1).toInt(&okPort);
    if (!okModule || !okPort)
        return false;
    const int out = outputNumber(module - 1, port, m_DBDev.DevProps().InputsPerModule());
    if (!m_PUM->LoadMenu(QStringLiteral("OUTPUTS")))
        return false;
    const auto scale = ActivationScale::Device;
    // The menu object keeps captions; the items' data texts live beside it.
    m_PUM->SetItemCaption(QStringLiteral("ActivationON"), node->text(0) + QStringLiteral(" ON"));
    m_PUM->SetItemCaption(QStringLiteral("ActivationOFF"), node->text(0) + QStringLiteral(" OFF"));
    menuData_.insert(m_PUM->FindItem(QStringLiteral("ActivationON")), ActivationText(out, true, scale));
    menuData_.insert(m_PUM->FindItem(QStringLiteral("ActivationOFF")), ActivationText(out, false, scale));
    int n = 1;
    for (const auto& a : m_DBDev.actvsCll()) {
        if (a->actv < ActivationModeFactor(scale) || a->actv % ActivationLengthFactor(scale) != out)
            continue;
        const int item = m_PUM->AddItem(a->Nm, {}, 0, 0, kAdvanced, false, true,
                                        QStringLiteral("ActivationADV#") + QString::number(n++));
        menuData_.insert(item, AdvancedActivationTag(a->actv, scale));
    }
    return true;
}

void frmDevViewer::ShowTreeMenu(QTreeWidget* tree)
{
    if (PrepareMenu(tree))
        m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

bool frmDevViewer::eventFilter(QObject* watched, QEvent* event)
{
    for (QTreeWidget* tree : {tvwInputs, tvwOutputs}) {
        if (!tree || watched != tree->viewport())
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            // A press beside the nodes leaves nothing selected; one on a
            // node selects it as usual after this.
            tree->clearSelection();
            tree->setCurrentItem(nullptr);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            ShowTreeMenu(tree);
            return true;
        }
    }
    return ShellWindow::eventFilter(watched, event);
}

void frmDevViewer::DoMenuCommand(int item)
{
    if (item <= 0)
        return;
    const QString key = m_PUM->ItemKey(item).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("SimulateFalling"))
        SimulateInputEdge(0);
    else if (key == QLatin1String("SimulateRising"))
        SimulateInputEdge(1);
    else if (key == QLatin1String("ActivationON") || key == QLatin1String("ActivationOFF") ||
             key == QLatin1String("ActivationADV"))
        RunPanelActivation(menuData(item));
}

void frmDevViewer::SimulateInputEdge(std::uint8_t edge)
{
    QTreeWidgetItem* node = tvwInputs->currentItem();
    if (!node || !node->isSelected() || !m_Dev)
        return;
    const QString key = node->data(0, kKeyRole).toString();
    // A module or group node has no port part: nothing to simulate.
    if (key.size() < 7 || key.at(5) != QLatin1Char('P'))
        return;
    bool okDevice = false, okPort = false;
    const int device = key.mid(1, 4).toInt(&okDevice);
    const int port = key.mid(6).toInt(&okPort);
    if (!okDevice || !okPort || device < 0 || device > 255 || port < 0 || port > 255)
        return;
    send(m_Dev->SimulateEventConnectionString(static_cast<std::uint8_t>(device), static_cast<std::uint8_t>(port),
                                              edge));
    const QString entry = text(650) + (edge == 0 ? QStringLiteral(" 1->0 ") : QStringLiteral(" 0->1 ")) + text(641) +
                          QLatin1Char(':') + key.mid(1, 4) + QLatin1Char(' ') + text(texts_.port) + QLatin1Char(':') +
                          key.mid(6);
    log(5064, entry);
}

} // namespace mrv::client
