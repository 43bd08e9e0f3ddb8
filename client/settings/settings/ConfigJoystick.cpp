// The joystick tab: use of a game controller, which one, and the action of
// each button (table joystick), stored at OK. A button is chosen by pressing
// it on the controller.
#include "settings/ConfigPage.h"
#include "settings/frmConfig.h"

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
constexpr int kTagRole = Qt::UserRole;

struct Action {
    int code;
    int text; // 0: "Rollback"
};
constexpr Action kActions[] = {{100, 609}, {1, 610}, {5, 856}, {2, 611}, {3, 612}, {4, 434}, {101, 0}, {102, 613}};

QString buttonText(int button) { return GetText(607) + QLatin1Char(' ') + QString::number(button + 1); }
} // namespace

QString frmConfig::actionCaption(int code) const
{
    for (const Action& a : kActions)
        if (a.code == code)
            return a.text ? GetText(a.text) : QStringLiteral("Rollback");
    return {};
}

void frmConfig::buildJoystick()
{
    picJoystick = new QWidget;
    picJoystick->setObjectName(QStringLiteral("picJoystick"));
    auto* grid = new QGridLayout(picJoystick);
    chkJoystick = new QCheckBox(GetText(371), picJoystick);
    cboJoystick = new QComboBox(picJoystick);
    cmdJoystickConf = new QPushButton(GetText(372), picJoystick);
    txtButton = new QLineEdit(picJoystick);
    txtButton->setReadOnly(true);
    cboActions = new QComboBox(picJoystick);
    imgAddJoy = new QToolButton(picJoystick);
    imgSaveJoy = new QToolButton(picJoystick);
    imgDelJoy = new QToolButton(picJoystick);
    for (auto [button, key, tip] : {std::tuple{imgAddJoy, "arrowdown", 354}, std::tuple{imgSaveJoy, "save", 355},
                                    std::tuple{imgDelJoy, "del", 353}}) {
        button->setText(QString::fromLatin1(key));
        button->setToolTip(GetText(tip));
        button->setAutoRaise(true);
    }
    lvwJoystick = new QTreeWidget(picJoystick);
    lvwJoystick->setObjectName(QStringLiteral("lvwJoystick"));
    lvwJoystick->setRootIsDecorated(false);
    lvwJoystick->setHeaderLabels({GetText(607), GetText(608)});
    auto* label7 = new QLabel(GetText(435) + QLatin1Char(':'), picJoystick);
    auto* label19 = new QLabel(GetText(607) + QLatin1Char(':'), picJoystick);
    auto* label18 = new QLabel(GetText(608) + QLatin1Char(':'), picJoystick);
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
    for (QWidget* w : std::initializer_list<QWidget*>{cboJoystick, cmdJoystickConf, txtButton, cboActions, imgAddJoy,
                                                      imgSaveJoy, imgDelJoy, label7, label18, label19})
        w->setEnabled(false);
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
        if (hooks_.controllerSettings)
            hooks_.controllerSettings(this, index);
        log(5062, GetText(181) + QLatin1Char('\t') + GetText(435) + QLatin1Char('\t') + cboJoystick->currentText());
    });
    connect(lvwJoystick, &QTreeWidget::itemClicked, this, [this] { lvwJoystickClick(); });
    connect(imgAddJoy, &QToolButton::clicked, this, &frmConfig::AddJoystickRow);
    connect(imgSaveJoy, &QToolButton::clicked, this, &frmConfig::SaveJoystickRow);
    connect(imgDelJoy, &QToolButton::clicked, this, &frmConfig::DeleteJoystickRow);
}

void frmConfig::LoadJoystickActions()
{
    cboActions->clear();
    for (const Action& a : kActions)
        cboActions->addItem(actionCaption(a.code), a.code);
    cboActions->setCurrentIndex(-1);
}

void frmConfig::LoadJoystickButtons()
{
    lvwJoystick->clear();
    for (const QVariantList& row : queryRows(db_, Sql("select button, action from joystick order by button"))) {
        const int button = row.value(0).toInt();
        const int action = row.value(1).toInt();
        auto* item = new QTreeWidgetItem(lvwJoystick);
        item->setText(0, buttonText(button));
        item->setText(1, actionCaption(action));
        item->setData(0, kTagRole, QStringLiteral("%1#%2").arg(button).arg(action));
    }
}

void frmConfig::LoadJoystickDevices()
{
    const QStringList controllers = hooks_.controllers();
    if (controllers.isEmpty())
        return;
    cboJoystick->addItems(controllers);
    cboJoystick->setCurrentIndex(-1);
    chkJoystick->setChecked(hooks_.joystickEnabled && *hooks_.joystickEnabled);
    const int number = hooks_.joystickNumber ? *hooks_.joystickNumber : 0;
    if (number >= 1 && number <= controllers.size()) {
        cboJoystick->setCurrentIndex(number - 1);
        cboJoystickClick();
    }
}

void frmConfig::chkJoystickClick()
{
    if (chkJoystick->isChecked()) {
        if (cboJoystick->currentIndex() >= 0)
            cboJoystickClick();
        return;
    }
    if (hooks_.joystick)
        hooks_.joystick->DeActivate();
    if (listening_)
        disconnect(listening_, nullptr, this, nullptr);
    listening_ = nullptr;
}

void frmConfig::cboJoystickClick()
{
    const int index = cboJoystick->currentIndex();
    if (index < 0) {
        if (hooks_.joystickNumber)
            *hooks_.joystickNumber = 0;
        if (hooks_.joystickEnabled)
            *hooks_.joystickEnabled = false;
        return;
    }
    if (!chkJoystick->isChecked())
        return;
    if (hooks_.joystickNumber)
        *hooks_.joystickNumber = index + 1;
    if (hooks_.joystickEnabled)
        *hooks_.joystickEnabled = true;
    if (hooks_.joystick) {
        hooks_.joystick->Initialize();
        hooks_.joystick->UseJoystick(index);
        if (listening_ != hooks_.joystick) {
            if (listening_)
                disconnect(listening_, nullptr, this, nullptr);
            listening_ = hooks_.joystick;
            connect(hooks_.joystick, &mrv::controls::MRVJoystickControl::ButtonUp, this, &frmConfig::JoystickButtonUp);
        }
        hooks_.joystick->Activate();
    }
    log(5072, GetText(435));
}

void frmConfig::JoystickButtonUp(std::int32_t /*joystickId*/, std::int32_t buttonIndex)
{
    txtButton->setText(buttonText(buttonIndex));
    txtButton->setProperty("button", QStringLiteral("B%1").arg(buttonIndex));
}

void frmConfig::lvwJoystickClick()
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
    const int at = cboActions->findData(parts[1].toInt());
    if (at >= 0)
        cboActions->setCurrentIndex(at);
}

namespace {
int capturedButton(const QLineEdit* box)
{
    const QString tag = box->property("button").toString();
    return tag.startsWith(QLatin1Char('B')) ? tag.mid(1).toInt() : -1;
}
QTreeWidgetItem* rowOf(QTreeWidget* list, int button)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, kTagRole).toString().section(QLatin1Char('#'), 0, 0).toInt() == button)
            return list->topLevelItem(i);
    return nullptr;
}
} // namespace

void frmConfig::AddJoystickRow()
{
    const int button = capturedButton(txtButton);
    if (cboActions->currentIndex() < 0 || button < 0 || rowOf(lvwJoystick, button))
        return;
    const int action = cboActions->currentData().toInt();
    auto* item = new QTreeWidgetItem(lvwJoystick);
    item->setText(0, buttonText(button));
    item->setText(1, cboActions->currentText());
    item->setData(0, kTagRole, QStringLiteral("%1#%2").arg(button).arg(action));
    log(5095, GetText(156) + QLatin1Char(' ') + GetText(435) + QLatin1Char('\t') + buttonText(button) + QLatin1Char(' ') +
                  cboActions->currentText());
}

void frmConfig::SaveJoystickRow()
{
    if (cboActions->currentIndex() < 0)
        return;
    QTreeWidgetItem* item = rowOf(lvwJoystick, capturedButton(txtButton));
    if (!item)
        return;
    const int action = cboActions->currentData().toInt();
    item->setText(1, cboActions->currentText());
    item->setData(0, kTagRole, QStringLiteral("%1#%2").arg(capturedButton(txtButton)).arg(action));
    log(5092, GetText(156) + QLatin1Char(' ') + GetText(435) + QLatin1Char('\t') + item->text(0) + QLatin1Char(' ') +
                  cboActions->currentText());
}

void frmConfig::DeleteJoystickRow()
{
    QTreeWidgetItem* item = lvwJoystick->currentItem();
    if (!item)
        return;
    log(5060, GetText(156) + QLatin1Char(' ') + GetText(435) + QLatin1Char('\t') + item->text(0));
    delete item;
}

bool frmConfig::JoystickStatements(Steps& steps)
{
    const QString step = QStringLiteral("Joystick");
    steps << Step{step, Sql("delete from joystick")};
    for (int i = 0; i < lvwJoystick->topLevelItemCount(); ++i) {
        const QStringList parts = lvwJoystick->topLevelItem(i)->data(0, kTagRole).toString().split(QLatin1Char('#'));
        if (parts.size() == 2)
            steps << Step{step, Sql("insert into joystick (button, action) values (?,?)") << parts[0].toInt() << parts[1].toInt()};
    }
    return true;
}

void frmConfig::ApplyJoystick()
{
    const bool enabled = cboJoystick->isEnabled() && cboJoystick->count() > 0;
    if (hooks_.joystickEnabled)
        *hooks_.joystickEnabled = enabled;
    if (!enabled)
        return;
    const int index = cboJoystick->currentIndex();
    if (hooks_.joystickNumber)
        *hooks_.joystickNumber = index + 1;
    if (index >= 0 && hooks_.joystick) {
        hooks_.joystick->UseJoystick(index);
        hooks_.joystick->Activate();
    }
}

} // namespace mrv::client::settings
