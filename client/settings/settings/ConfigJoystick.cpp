/*
 * Lets the operator pick a game controller and assign an action to each of its buttons. A press
 * arrives through JoystickButtonUp, which notes the button in txtButton, and the add, save and
 * delete buttons then edit the rows of lvwJoystick. Those rows are the working copy: the database
 * is read in LoadJoystickButtons and written only through the steps from statements. The choice of
 * controller goes through pointers in the hooks instead, and cboJoystickClick changes the client's
 * joystick at once, before OK. ApplyJoystick settles it afterwards.
 */
#include "settings/ConfigJoystick.h"
#include "settings/ConfigHooks.h"

#include "MRVJoystickControl/MRVJoystickControl.h"
#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {
// Column 0 of each row carries a "button#action" tag under this role. The visible texts are
// translated captions, so code that needs the numbers reads the tag.
constexpr int kTagRole = Qt::UserRole;

// Pairs the action code stored in table joystick with the number of its caption text.
struct Action {
    int code;
    int text;
};
// The order here is the order in the action list. The codes are stored in the database, so
// changing one would orphan existing rows.
constexpr Action kActions[] = {{100, 609}, {1, 610}, {5, 856}, {2, 611}, {3, 612}, {4, 434}, {101, 20116}, {102, 613}};

// Buttons count from 0 inside and from 1 on screen: button 0 is shown with a 1.
QString buttonText(int button) { return GetText(607) + QLatin1Char(' ') + QString::number(button + 1); }
} // namespace

// An unknown code gives an empty caption. A stored row with such a code still appears, and its tag
// carries the code back to the table at OK.
QString JoystickPage::actionCaption(int code) const
{
    for (const Action& a : kActions)
        if (a.code == code)
            return GetText(a.text);
    return {};
}

JoystickPage::JoystickPage(frmConfig& window) : ConfigPage(window, QStringLiteral("picJoystick"))
{
    auto* grid = new QGridLayout(this);
    chkJoystick = new QCheckBox(GetText(371), this);
    cboJoystick = new QComboBox(this);
    cmdJoystickConf = new QPushButton(GetText(372), this);
    txtButton = new QLineEdit(this);
    // Read-only because the button comes from a press on the controller or a click on a row, never
    // from typing.
    txtButton->setReadOnly(true);
    cboActions = new QComboBox(this);
    imgAddJoy = new QToolButton(this);
    imgSaveJoy = new QToolButton(this);
    imgDelJoy = new QToolButton(this);
    for (auto [button, key, tip] : {std::tuple{imgAddJoy, "arrowdown", 354}, std::tuple{imgSaveJoy, "save", 355},
                                    std::tuple{imgDelJoy, "del", 353}}) {
        button->setText(QString::fromLatin1(key));
        button->setToolTip(GetText(tip));
        button->setAutoRaise(true);
    }
    lvwJoystick = new QTreeWidget(this);
    lvwJoystick->setObjectName(QStringLiteral("lvwJoystick"));
    lvwJoystick->setRootIsDecorated(false);
    lvwJoystick->setHeaderLabels({GetText(607), GetText(608)});
    auto* label7 = new QLabel(GetText(435) + QLatin1Char(':'), this);
    auto* label19 = new QLabel(GetText(607) + QLatin1Char(':'), this);
    auto* label18 = new QLabel(GetText(608) + QLatin1Char(':'), this);
    grid->addWidget(chkJoystick, 0, 0, 1, 3);
    grid->addWidget(label7, 1, 0);
    grid->addWidget(cboJoystick, 1, 1);
    grid->addWidget(cmdJoystickConf, 1, 2);
    grid->addWidget(label19, 2, 0);
    grid->addWidget(txtButton, 2, 1);
    grid->addWidget(label18, 3, 0);
    grid->addWidget(cboActions, 3, 1);
    auto* images = new QHBoxLayout;
    images->addWidget(imgAddJoy);
    images->addWidget(imgSaveJoy);
    images->addWidget(imgDelJoy);
    images->addStretch(1);
    grid->addLayout(images, 4, 0, 1, 3);
    grid->addWidget(lvwJoystick, 5, 0, 1, 3);
    // chkJoystick starts unticked and toggled has not fired yet, so the starting state is set by
    // hand.
    for (QWidget* w : std::initializer_list<QWidget*>{cboJoystick, cmdJoystickConf, txtButton, cboActions, imgAddJoy,
                                                      imgSaveJoy, imgDelJoy, label7, label18, label19})
        w->setEnabled(false);
    // The labels are locals, but the page owns them, so the captured pointers stay valid. The
    // enabled state given to cboJoystick here is also what ApplyJoystick later reads as the answer
    // to whether a joystick is used.
    connect(chkJoystick, &QCheckBox::toggled, this, [this, label7, label18, label19](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{cboJoystick, cmdJoystickConf, txtButton, cboActions, lvwJoystick,
                                                          imgAddJoy, imgSaveJoy, imgDelJoy, label7, label18, label19})
            w->setEnabled(on);
        chkJoystickClick();
        log(on ? 5072 : 5091, GetText(371));
    });
    connect(cboJoystick, &QComboBox::activated, this, [this] { cboJoystickClick(); });
    connect(cmdJoystickConf, &QPushButton::clicked, this, [this] {
        const int index = cboJoystick->currentIndex();
        if (index < 0)
            return;
        // The hook is optional, and calling an empty std::function throws, hence the test.
        if (hooks().controllerSettings)
            hooks().controllerSettings(dialog(), index);
        log(5062, GetText(181) + QLatin1Char('\t') + GetText(435) + QLatin1Char('\t') + cboJoystick->currentText());
    });
    connect(lvwJoystick, &QTreeWidget::itemClicked, this, [this] { lvwJoystickClick(); });
    connect(imgAddJoy, &QToolButton::clicked, this, &JoystickPage::AddJoystickRow);
    connect(imgSaveJoy, &QToolButton::clicked, this, &JoystickPage::SaveJoystickRow);
    connect(imgDelJoy, &QToolButton::clicked, this, &JoystickPage::DeleteJoystickRow);
}

void JoystickPage::LoadJoystick()
{
    // Without a controller the box cannot be ticked, yet the stored button map is still loaded and
    // shown.
    chkJoystick->setEnabled(!hooks().controllers().isEmpty());
    LoadJoystickActions();
    LoadJoystickButtons();
}

void JoystickPage::LoadJoystickActions()
{
    cboActions->clear();
    for (const Action& a : kActions)
        cboActions->addItem(actionCaption(a.code), a.code);
    // No action is preselected, so adding and saving do nothing until the operator picks one.
    cboActions->setCurrentIndex(-1);
}

void JoystickPage::LoadJoystickButtons()
{
    lvwJoystick->clear();
    for (const QVariantList& row : queryRows(db(), Sql("select button, action from joystick order by button"))) {
        const int button = row.value(0).toInt();
        const int action = row.value(1).toInt();
        // Creating the item with the list as parent appends it and hands over ownership.
        auto* item = new QTreeWidgetItem(lvwJoystick);
        item->setText(0, buttonText(button));
        item->setText(1, actionCaption(action));
        // Button 2 with action 101 gets the tag "2#101", while column 0 shows the button as 3.
        item->setData(0, kTagRole, QStringLiteral("%1#%2").arg(button).arg(action));
    }
}

void JoystickPage::LoadJoystickDevices()
{
    const QStringList controllers = hooks().controllers();
    if (controllers.isEmpty())
        return;
    cboJoystick->addItems(controllers);
    // Filling an empty combo box selects its first entry. That is undone before the check box is
    // set, because its toggled signal leads to cboJoystickClick, which would otherwise start the
    // first controller and overwrite the client's number with 1 before it is read below.
    cboJoystick->setCurrentIndex(-1);
    chkJoystick->setChecked(hooks().joystickEnabled && *hooks().joystickEnabled);
    const int number = hooks().joystickNumber ? *hooks().joystickNumber : 0;
    // The client's number counts from 1 and 0 means none: 2 selects index 1. A number beyond the
    // controllers now present leaves the list without a choice.
    if (number >= 1 && number <= controllers.size()) {
        cboJoystick->setCurrentIndex(number - 1);
        // setCurrentIndex does not emit activated, so the handler is called by hand.
        cboJoystickClick();
    }
}

// Ticking resumes the controller already chosen, if there is one. Unticking stops the control and
// the listening, but leaves the client's enabled flag to ApplyJoystick.
void JoystickPage::chkJoystickClick()
{
    if (chkJoystick->isChecked()) {
        if (cboJoystick->currentIndex() >= 0)
            cboJoystickClick();
        return;
    }
    if (hooks().joystick)
        hooks().joystick->DeActivate();
    stopListening();
}

void JoystickPage::stopListening()
{
    // Drops only this page's connections to the control, not those of others. The QPointer turns
    // null if the control is destroyed first, and repeated calls do nothing more.
    if (listening_)
        disconnect(listening_, nullptr, this, nullptr);
    listening_ = nullptr;
}

// Makes the choice in the list effective at once. No choice resets the client to number 0 and
// disabled; a choice at index 0 stores number 1 but passes 0 to the control.
void JoystickPage::cboJoystickClick()
{
    const int index = cboJoystick->currentIndex();
    if (index < 0) {
        if (hooks().joystickNumber)
            *hooks().joystickNumber = 0;
        if (hooks().joystickEnabled)
            *hooks().joystickEnabled = false;
        return;
    }
    if (!chkJoystick->isChecked())
        return;
    if (hooks().joystickNumber)
        *hooks().joystickNumber = index + 1;
    if (hooks().joystickEnabled)
        *hooks().joystickEnabled = true;
    if (hooks().joystick) {
        hooks().joystick->Initialize();
        hooks().joystick->UseJoystick(index);
        // Connects once per control. Choosing again with the same control would otherwise add a
        // second connection, and each press would be handled twice.
        if (listening_ != hooks().joystick) {
            if (listening_)
                disconnect(listening_, nullptr, this, nullptr);
            listening_ = hooks().joystick;
            connect(hooks().joystick, &mrv::controls::MRVJoystickControl::ButtonUp, this, &JoystickPage::JoystickButtonUp);
        }
        hooks().joystick->Activate();
    }
    log(5072, GetText(435));
}

void JoystickPage::JoystickButtonUp(std::int32_t /*joystickId*/, std::int32_t buttonIndex)
{
    txtButton->setText(buttonText(buttonIndex));
    // The property holds the index counted from 0, for example "B0", while the text shows 1.
    // capturedButton reads the property, so both must be set together.
    txtButton->setProperty("button", QStringLiteral("B%1").arg(buttonIndex));
}

void JoystickPage::lvwJoystickClick()
{
    const QTreeWidgetItem* item = lvwJoystick->currentItem();
    if (!item)
        return;
    const QStringList parts = item->data(0, kTagRole).toString().split(QLatin1Char('#'));
    if (parts.size() != 2)
        return;
    const int button = parts[0].toInt();
    txtButton->setText(buttonText(button));
    txtButton->setProperty("button", QStringLiteral("B%1").arg(button));
    // An action missing from the list gives -1, and the box then keeps its previous choice.
    const int at = cboActions->findData(parts[1].toInt());
    if (at >= 0)
        cboActions->setCurrentIndex(at);
}

namespace {
// Gives -1 while no button has been captured, because the unset property reads as an empty string;
// "B4" gives 4.
int capturedButton(const QLineEdit* box)
{
    const QString tag = box->property("button").toString();
    return tag.startsWith(QLatin1Char('B')) ? tag.mid(1).toInt() : -1;
}
// Compares the part of the tag before the "#" and returns null when no row has that button.
QTreeWidgetItem* rowOf(QTreeWidget* list, int button)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, kTagRole).toString().section(QLatin1Char('#'), 0, 0).toInt() == button)
            return list->topLevelItem(i);
    return nullptr;
}
} // namespace

void JoystickPage::AddJoystickRow()
{
    const int button = capturedButton(txtButton);
    // A button may have one row only, so one already listed is refused here; its action is changed
    // through SaveJoystickRow.
    if (cboActions->currentIndex() < 0 || button < 0 || rowOf(lvwJoystick, button))
        return;
    const int action = cboActions->currentData().toInt();
    auto* item = new QTreeWidgetItem(lvwJoystick);
    item->setText(0, buttonText(button));
    item->setText(1, cboActions->currentText());
    item->setData(0, kTagRole, QStringLiteral("%1#%2").arg(button).arg(action));
    log(5095, GetText(181) + QLatin1Char(' ') + GetText(435) + QLatin1Char('\t') + buttonText(button) + QLatin1Char(' ') +
                  cboActions->currentText());
}

void JoystickPage::SaveJoystickRow()
{
    if (cboActions->currentIndex() < 0)
        return;
    // The row is found by the captured button, not by the selection. With nothing captured the
    // search is for -1, which AddJoystickRow never puts in a tag.
    QTreeWidgetItem* item = rowOf(lvwJoystick, capturedButton(txtButton));
    if (!item)
        return;
    const int action = cboActions->currentData().toInt();
    item->setText(1, cboActions->currentText());
    // The tag has to change with the caption, since statements stores the tag and would otherwise
    // write the old action.
    item->setData(0, kTagRole, QStringLiteral("%1#%2").arg(capturedButton(txtButton)).arg(action));
    log(5092, GetText(181) + QLatin1Char(' ') + GetText(435) + QLatin1Char('\t') + item->text(0) + QLatin1Char(' ') +
                  cboActions->currentText());
}

void JoystickPage::DeleteJoystickRow()
{
    QTreeWidgetItem* item = lvwJoystick->currentItem();
    if (!item)
        return;
    // Logged first because the text comes from the item. Deleting the item also takes it out of
    // the list.
    log(5060, GetText(181) + QLatin1Char(' ') + GetText(435) + QLatin1Char('\t') + item->text(0));
    delete item;
}

void JoystickPage::statements(ConfigSteps& steps) const
{
    const QString step = GetText(435);
    // The whole table is replaced by the list, so this step must come before the inserts or it
    // would wipe them.
    steps << ConfigStep{step, Sql("delete from joystick")};
    for (int i = 0; i < lvwJoystick->topLevelItemCount(); ++i) {
        const QStringList parts = lvwJoystick->topLevelItem(i)->data(0, kTagRole).toString().split(QLatin1Char('#'));
        if (parts.size() == 2)
            steps << ConfigStep{step, Sql("insert into joystick (button, action) values (?,?)") << parts[0].toInt() << parts[1].toInt()};
    }
}

void JoystickPage::ApplyJoystick()
{
    // The combo box is enabled only while chkJoystick is ticked, so this means ticked with at
    // least one controller listed.
    const bool enabled = cboJoystick->isEnabled() && cboJoystick->count() > 0;
    if (hooks().joystickEnabled)
        *hooks().joystickEnabled = enabled;
    if (!enabled)
        return;
    const int index = cboJoystick->currentIndex();
    // No choice is index -1 and becomes 0, the client's value for none.
    if (hooks().joystickNumber)
        *hooks().joystickNumber = index + 1;
    if (index >= 0 && hooks().joystick) {
        hooks().joystick->UseJoystick(index);
        hooks().joystick->Activate();
    }
}

} // namespace mrv::client::settings
