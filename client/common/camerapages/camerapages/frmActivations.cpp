/*
 * Fills a popup list from the activations of a camera or an I/O device and turns a click into
 * ActClick signals carrying the activation text. Each entry keeps its tag in item data, so the
 * click handler works from the tag alone and needs the bound record just to choose the scale. A
 * pulse is sent in two halves: entryClicked emits the first and starts tmrMulti_, and either
 * longTimerTick or raisePendingHalf emits the second. Closing runs once, through Unload or
 * closeEvent, guarded by unloaded_, and a waiting second half goes out before FrmUnload.
 */
#include "camerapages/frmActivations.h"

#include "devices/ActivationValue.h"
#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include "CHawkridge.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>

namespace mrv::client {

namespace {

constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;
constexpr int kTwipsPerPixel = 15;

} // namespace

// WA_DeleteOnClose means the panel deletes itself, so it has to be created on the heap and not
// used after FrmUnload.
frmActivations::frmActivations(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmActivations"));
    setAttribute(Qt::WA_DeleteOnClose);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lvwActivations"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // The viewport receives the mouse events over the entries and the panel itself receives the
    // others, so the filter sits on both.
    list_->viewport()->installEventFilter(this);
    installEventFilter(this);
    // Hot tracking: the entry under the mouse is the selected one.
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { list_->setCurrentItem(item); });
    connect(list_, &QListWidget::itemClicked, this, &frmActivations::entryClicked);
    resize(kWidthTwips / kTwipsPerPixel, 19);

    tmrMulti_.setSingleShot(true);
    connect(&tmrMulti_, &QTimer::timeout, this, &frmActivations::longTimerTick);
    tmOut_.setSingleShot(true);
    tmOut_.setInterval(2500);
    // An untouched panel closes after 2.5 seconds. The first mouse move inside it stops this
    // timer, and nothing starts it again.
    connect(&tmOut_, &QTimer::timeout, this, [this] {
        if (!pulsePending_)
            Unload();
    });
    tmOut_.start();
}

frmActivations::~frmActivations() = default;

// At most one of cam_ and dev_ is set. LoadActivations and entryClicked take a non-null dev_ as
// the sign for the device scale, so binding one must clear the other.
void frmActivations::DBCam(mrv::brennix::C_DBCam* record)
{
    cam_ = record;
    dev_ = nullptr;
    LoadActivations();
}

void frmActivations::DBDev(mrv::brennix::C_DBIODevice* record)
{
    dev_ = record;
    cam_ = nullptr;
    LoadActivations();
}

void frmActivations::addEntry(const QString& text, int icon, const QString& tag)
{
    auto* item = new QListWidgetItem(text, list_);
    if (icon > 0)
        item->setIcon(mrv::windows::IconTable::icon(QStringLiteral("act%1").arg(icon), QStringLiteral("camerapages")));
    item->setData(kTagRole, tag);
    item->setData(kIconRole, icon);
    // 155 pixels of panel width (2325 / 15) leave 134 for an entry.
    item->setSizeHint(QSize(width() - 21, kRowHeight));
}

int frmActivations::entryIcon(int row) const
{
    const QListWidgetItem* item = list_->item(row);
    return item ? item->data(kIconRole).toInt() : 0;
}

int frmActivations::LoadActivations()
{
    list_->clear();
    const bool device = dev_ != nullptr;
    auto* activations = device ? &dev_->actvsCll() : cam_ ? &cam_->actvsCll() : nullptr;
    // The blank entry has an empty tag: clicking it emits no ActClick and just closes the panel.
    if (!activations || activations->Count() == 0) {
        addEntry(QString(), 0, QString());
        resize(width(), 19);
        return -1;
    }
    const ActivationScale scale = device ? ActivationScale::Device : ActivationScale::Camera;
    const int ports = device ? 0 : cam_->Hawkridge().PortCam();
    for (const auto& a : *activations) {
        const std::int32_t v = a->actv;
        // One stored output becomes two entries, so output 3 named "Gate" lists as "Gate ON" and
        // "Gate OFF".
        auto onOff = [&](int output, int onIcon, int offIcon) {
            addEntry(a->Nm + QStringLiteral(" ON"), onIcon, ActivationText(output, true, scale));
            addEntry(a->Nm + QStringLiteral(" OFF"), offIcon, ActivationText(output, false, scale));
        };
        if (device) {
            if (v >= ActivationModeFactor(scale))
                addEntry(a->Nm, 8, AdvancedActivationTag(v, scale));
            else
                onOff(v, 9, 10);
            continue;
        }
        // The order of the tests decides the kind. Plain port numbers come first, then the two
        // special outputs, then values large enough to carry a mode, and the rest falls through to
        // a plain ON/OFF pair. With 4 ports, value 3 gets pictures 6 and 7.
        if (v <= ports)
            onOff(v, 6, 7);
        else if (v == kCameraSosOutput)
            addEntry(a->Nm, 5, SosActivationText());
        else if (v == kCameraText138Output)
            onOff(v, 3, 4);
        else if (v >= ActivationModeFactor(scale))
            addEntry(a->Nm, 8, AdvancedActivationTag(v, scale));
        else
            onOff(v, 1, 2);
    }
    // Three entries give 3 * 17 + 4 = 55 pixels.
    resize(width(), list_->count() * kRowHeight + 4);
    return 0;
}

void frmActivations::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_->setGeometry(rect());
}

void frmActivations::popUpAt(const QPoint& globalTopLeft)
{
    move(globalTopLeft);
    show();
    raise();
    list_->setFocus();
}

// The flag is cleared before the signal goes out, so a slot that closes the panel or runs another
// entry cannot raise the same half twice.
void frmActivations::raisePendingHalf()
{
    if (!pulsePending_)
        return;
    // The pulse's second half goes now rather than never.
    tmrMulti_.stop();
    pulsePending_ = false;
    setEnabled(true);
    emit ActClick(tmrMultiTag_, pulseText_);
}

void frmActivations::RunActivation(const QString& tag)
{
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kTagRole).toString() == tag) {
            list_->setCurrentRow(i);
            entryClicked(list_->item(i));
            // Stops at the first match, since the click normally ends in Unload and the list is
            // then about to go.
            return;
        }
}

void frmActivations::entryClicked(QListWidgetItem* item)
{
    if (unloaded_)
        return;
    // Must come before a new pulse overwrites tmrMultiTag_ and pulseText_. The panel is disabled
    // during a pulse, but RunActivation still gets here.
    raisePendingHalf();
    if (!item)
        return;
    const QString tag = item->data(kTagRole).toString();
    const QString text = item->text();
    if (tag.startsWith(QLatin1String("ADV"))) {
        const ActivationScale scale = dev_ ? ActivationScale::Device : ActivationScale::Camera;
        const std::optional<std::int32_t> value = ParseAdvancedActivationTag(tag, scale);
        // A tag that does not parse, or has no steps, sends nothing, and the panel still closes
        // below.
        if (value) {
            const ActivationValue decoded = ActivationValue::Decode(*value, scale);
            const ActivationSteps steps = StepsOfAdvanced(decoded, scale);
            if (!steps.empty()) {
                if (decoded.pulse()) {
                    tmrMulti_.stop();
                    tmrMultiTag_ = steps.second;
                    pulseText_ = text;
                    // The pulse length counts seconds; 0 sends the second
                    // half at once, after the first.
                    tmrMulti_.setInterval(steps.length * 1000);
                    tmrMulti_.start();
                    emit ActClick(steps.first, text);
                    pulsePending_ = true;
                    setEnabled(false);
                } else {
                    emit ActClick(steps.first, text);
                }
            }
        }
    } else if (!tag.isEmpty()) {
        emit ActClick(tag, text);
    }
    // With a pulse waiting the panel has to live on, because its timer sends the second half.
    // longTimerTick unloads it then.
    if (!pulsePending_)
        Unload();
}

void frmActivations::longTimerTick()
{
    tmrMulti_.stop();
    if (!pulsePending_)
        return;
    pulsePending_ = false;
    emit ActClick(tmrMultiTag_, pulseText_);
    Unload();
}

void frmActivations::Unload()
{
    if (unloaded_)
        return;
    // Set before close(), which leads into closeEvent; otherwise FrmUnload would be emitted twice.
    unloaded_ = true;
    tmOut_.stop();
    raisePendingHalf();
    emit FrmUnload();
    close();
    // Also a panel never shown goes (several deferred deletions are one).
    deleteLater();
}

void frmActivations::closeEvent(QCloseEvent* event)
{
    // Reached with the flag still clear when the window is closed without Unload, so the same
    // steps are done here.
    if (!unloaded_) {
        unloaded_ = true;
        tmOut_.stop();
        raisePendingHalf();
        emit FrmUnload();
    }
    QWidget::closeEvent(event);
}

bool frmActivations::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == this || watched == list_->viewport()) &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Events come from two widgets with different origins, so the position is taken through
        // the screen into panel coordinates.
        const QPoint p = mapFromGlobal(mouse->globalPosition().toPoint());
        if (event->type() == QEvent::MouseMove) {
            const bool inside = p.x() >= 0 && p.x() <= width() && p.y() > 0 && p.y() <= height();
            if (inside) {
                mouseEntered_ = true;
                tmOut_.stop();
            } else if (mouseEntered_ && !pulsePending_) {
                // The pointer must have been inside once; otherwise a panel that opens away from
                // the pointer would close on the first move.
                Unload();
                return true;
            }
        } else {
            const bool outside = p.x() <= 0 || p.y() < 0 || p.x() > width() || p.y() > height();
            if (outside && !pulsePending_) {
                Unload();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mrv::client
