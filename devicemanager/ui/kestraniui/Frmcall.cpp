/*
 * Edits a call or SMS action by filling the body of ActionEditor with its own boxes. Form_Load
 * sets the starting state, FillFromAction puts the stored parameters into the boxes, and
 * BuildAction packs the boxes into a parameter text again. The call or SMS choice has no parameter
 * of its own: BuildAction writes an empty SMS text for a call. The relay boxes follow the tick of
 * chkpc_, which the virtual module and setPC both force on and lock.
 */
#include "kestraniui/Frmcall.h"

#include "kestraniui/BoxRules.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/DeviceTransfer.h"

#include "camera/C_DBIODevice.h"
#include "records/Convert.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mrv::kestrani {

namespace {

constexpr const char* kDefaultRelayPort = "558";

// Removes the inner spaces too: "600 123 456" becomes "600123456".
QString withoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

// Keys a box takes: digits, backspace and, where allowed, the space; every
// other key that would type a character is dropped. Editing, focus and
// window keys (Tab, Return, Escape, arrows) pass.
bool keyTaken(const QKeyEvent& key, bool space)
{
    const QString text = key.text();
    // Backspace, Tab, Return and Escape carry control characters or no text, so they fail isPrint
    // and pass. Ctrl and Alt combinations pass whatever their text is.
    if (text.isEmpty() || !text[0].isPrint() || key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return true;
    if (text.size() != 1)
        return false;
    const QChar c = text[0];
    // Compares with 0 and 9 directly because QChar::isDigit also accepts the digits of other
    // scripts.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (space && c == QLatin1Char(' '));
}

} // namespace

Frmcall::Frmcall(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("Frmcall"));
    setWindowTitle(QStringLiteral("152"));
    auto* top = new QVBoxLayout(body());
    top->setContentsMargins(0, 0, 0, 0);
    auto* kind = new QHBoxLayout;
    call_ = new QRadioButton(QStringLiteral("225"), body());
    call_->setObjectName(QStringLiteral("Option1"));
    sms_ = new QRadioButton(QStringLiteral("125"), body());
    sms_->setObjectName(QStringLiteral("Option2"));
    kind->addWidget(call_);
    kind->addWidget(sms_);
    top->addLayout(kind);

    chkpc_ = new QCheckBox(QStringLiteral("348"), body());
    chkpc_->setObjectName(QStringLiteral("chkpc"));
    top->addWidget(chkpc_);
    auto* relay = new QGroupBox(body());
    auto* relayForm = new QFormLayout(relay);
    ip_ = new QLineEdit(relay);
    ip_->setObjectName(QStringLiteral("txt_ip"));
    port_ = new QLineEdit(QLatin1String(kDefaultRelayPort), relay);
    port_->setObjectName(QStringLiteral("txt_port"));
    port_->setAlignment(Qt::AlignCenter);
    port_->setMaxLength(kPortLimit);
    lblIp_ = new QLabel(QStringLiteral("105:"), relay);
    lblIp_->setObjectName(QStringLiteral("lbl_ip"));
    lblPort_ = new QLabel(QStringLiteral("106:"), relay);
    lblPort_->setObjectName(QStringLiteral("lbl_port"));
    relayForm->addRow(lblIp_, ip_);
    relayForm->addRow(lblPort_, port_);
    top->addWidget(relay);

    auto* form = new QFormLayout;
    number_ = new QLineEdit(body());
    number_->setObjectName(QStringLiteral("TxtTlfno"));
    number_->setMaxLength(kNumberLimit);
    form->addRow(new QLabel(QStringLiteral("126:"), body()), number_);
    msg_ = new QPlainTextEdit(body());
    msg_->setObjectName(QStringLiteral("TxtMsg"));
    // Tab goes on to the next box, as in the one-line boxes.
    msg_->setTabChangesFocus(true);
    // 150 characters fit in a few lines.
    msg_->setMaximumHeight(msg_->fontMetrics().lineSpacing() * 5);
    form->addRow(new QLabel(QStringLiteral("127:"), body()), msg_);
    top->addLayout(form);

    // The box takes no more than the device keeps: a longer paste is cut.
    LimitLength(msg_, kSmsLimit);
    // clicked reports the user's choice only, not setChecked, so code that checks one of these
    // buttons has to enable or disable the text box itself.
    connect(call_, &QRadioButton::clicked, this, [this] { msg_->setEnabled(false); });
    connect(sms_, &QRadioButton::clicked, this, [this] { msg_->setEnabled(true); });
    // toggled also fires when code changes the tick, so the relay boxes follow FillFromAction,
    // setPC and the lock without further calls.
    connect(chkpc_, &QCheckBox::toggled, this, &Frmcall::chkpc_Click);
    for (QLineEdit* box : {number_, port_})
        box->installEventFilter(this);
    for (QLineEdit* box : {TxtDesc(), number_, ip_, port_})
        SelectAllOnFocus(box);
}

void Frmcall::Form_Load()
{
    sms_->setChecked(true);
    msg_->setEnabled(true);
    // Called directly because toggled stays silent when the tick does not change; the relay boxes
    // would otherwise start enabled beside an empty check box.
    chkpc_Click();
    TxtDesc()->setText(Text(225));
    lockRelayForVirtualModule();
}

void Frmcall::chkpc_Click()
{
    const bool on = chkpc_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ip_, port_, lblIp_, lblPort_})
        w->setEnabled(on);
}

// The whole model name must match, in either case. The tick is set before the box is locked, and
// through toggled it enables the address and port.
void Frmcall::lockRelayForVirtualModule()
{
    if (mdl_main::Device().Model.toUpper() != QLatin1String("MORVANE VIRTUAL ZEMB"))
        return;
    chkpc_->setChecked(true);
    chkpc_->setEnabled(false);
}

// Passing false does not undo an earlier lock or tick; it just stops showEvent from moving the
// focus to the address.
void Frmcall::setPC(bool pc)
{
    pc_ = pc;
    if (!pc)
        return;
    chkpc_->setChecked(true);
    chkpc_->setEnabled(false);
}

void Frmcall::showEvent(QShowEvent* event)
{
    ActionEditor::showEvent(event);
    if (pc_)
        ip_->setFocus();
}

bool Frmcall::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == number_ || watched == port_)) {
        // The space is allowed in the port box alone; BuildAction takes it out again.
        if (!keyTaken(*static_cast<QKeyEvent*>(event), watched == port_))
            return true;
    }
    return ActionEditor::eventFilter(watched, event);
}

bool Frmcall::FillFromAction(const ActionRecord& stored)
{
    const auto value = [&](const char* key) { return QString::fromStdString(GetParamValue(key, stored.Params)); };
    number_->setText(value("TLFNO"));
    const QString sms = value("SMS");
    if (!sms.isEmpty()) {
        msg_->setPlainText(sms);
        sms_->setChecked(true);
        msg_->setEnabled(true);
    }
    if (value("REMOTE") == QLatin1String("1"))
        chkpc_->setChecked(true);
    ip_->setText(value("REMOTEIP"));
    const QString port = value("REMOTEPORT");
    // A stored port that does not read as a number is replaced by the default 558.
    port_->setText(ReadsAsNumber(port) ? port : QLatin1String(kDefaultRelayPort));
    // Repeated after the stored values are in, so that an action saved without a relay still gets
    // one on the virtual module.
    lockRelayForVirtualModule();
    return true;
}

// Builds the action from the boxes as they stand. A call to "600 123" without a relay gives TLFNO
// 600123, an empty SMS and no REMOTE parameters at all. Clearing the text for a call empties the
// visible box too, so a text typed before switching to a call is gone.
ActionEditor::Check Frmcall::BuildAction(Built& out)
{
    if (call_->isChecked())
        msg_->clear();
    out.kind = 2;
    const QString desc = TxtDesc()->text();
    // A description of blanks alone is stored as empty; any other keeps its outer spaces.
    out.description = desc.trimmed().isEmpty() ? std::string() : desc.toStdString();
    out.params = Param("TLFNO", withoutSpaces(number_->text()).toStdString()) +
                 Param("SMS", msg_->toPlainText().toStdString());
    if (chkpc_->isChecked())
        out.params += Param("REMOTE", "1") + Param("REMOTEIP", withoutSpaces(ip_->text()).toStdString()) +
                      Param("REMOTEPORT", withoutSpaces(port_->text()).toStdString());
    return Check::Store;
}

} // namespace mrv::kestrani
