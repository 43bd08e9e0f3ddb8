/*
 * Shows the backup, opening mode, port and storage unit settings, and handles loading, checking
 * and storing for the "mante" section. LoadMaintenance rejects values outside their range with an
 * exception, so the widgets never show something that differs silently from the database. At OK
 * check tests the publishing port and statements appends the SQL steps to the caller's list; both
 * do nothing when the section was not loaded. The signal handlers built in the constructor enable
 * dependent fields and log what the operator changes.
 */
#include "settings/ConfigMaintenance.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/PrmSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace mrv::client::settings {

using mrv::lang::mdl_ml::GetText;

// The widgets get their starting values before any signal is connected, so building the page logs
// nothing.
MaintenancePage::MaintenancePage(frmConfig& window) : ConfigPage(window, QStringLiteral("picMantenimiento"))
{
    auto* layout = new QVBoxLayout(this);

    auto* backup = new QGroupBox(GetText(443), this);
    auto* backupLayout = new QGridLayout(backup);
    chkDunmore = new QCheckBox(GetText(444), backup);
    // Ticked from the start, which matches the dependent fields being enabled by default;
    // backupRule therefore needs no first run.
    chkDunmore->setChecked(true);
    Label9 = new QLabel(GetText(445), backup);
    // Each number stands once, in its spin box.
    udBack = new QSpinBox(backup);
    // LoadMaintenance accepts the same 1 to 20, so the two ranges have to change together.
    udBack->setRange(1, 20);
    udBack->setValue(1);
    Label11 = new QLabel(GetText(125), backup);
    backupLayout->addWidget(chkDunmore, 0, 0, 1, 4);
    Label9->setBuddy(udBack);
    backupLayout->addWidget(Label9, 1, 0);
    backupLayout->addWidget(udBack, 1, 1);
    backupLayout->addWidget(Label11, 1, 2);
    backupLayout->setColumnStretch(3, 1);

    Lvw = new QTreeWidget(backup);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lvw->setHeaderLabels({GetText(20108), GetText(20109)});
    // The unit's folder takes what the limit's column leaves.
    Lvw->header()->setStretchLastSection(false);
    Lvw->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Lvw->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    backupLayout->addWidget(Lvw, 2, 0, 1, 4);
    lblEspFree = new QLabel(GetText(448) + QLatin1Char(':'), backup);
    UpEspFree = new QSpinBox(backup);
    UpEspFree->setRange(1, 99);
    UpEspFree->setValue(10);
    lblEspFree->setBuddy(UpEspFree);
    backupLayout->addWidget(lblEspFree, 3, 0);
    backupLayout->addWidget(UpEspFree, 3, 1);
    layout->addWidget(backup);

    lblEspFree->setObjectName(QStringLiteral("lblEspFree"));
    auto* open = new QGroupBox(GetText(449), this);
    // sectionWidgets looks up this name and "fraPorts" with findChild, so a renamed group would
    // come back as null.
    open->setObjectName(QStringLiteral("fraModOpen"));
    auto* openForm = new QFormLayout(open);
    cmbModOpen = new QComboBox(open);
    openForm->addRow(GetText(450), cmbModOpen);
    layout->addWidget(open);

    auto* ports = new QGroupBox(GetText(456), this);
    ports->setObjectName(QStringLiteral("fraPorts"));
    auto* portsForm = new QFormLayout(ports);
    // The default of 900 is repeated in the reset button below, in LoadMaintenance and in
    // statements; all must agree.
    txtPubPort = new QLineEdit(QStringLiteral("900"), ports);
    txtProxyPort = new QLineEdit(QStringLiteral("901"), ports);
    cmdDefPorts = new QPushButton(GetText(459), ports);
    portsForm->addRow(GetText(457), txtPubPort);
    portsForm->addRow(GetText(458), txtProxyPort);
    portsForm->addRow(cmdDefPorts);
    layout->addWidget(ports);
    layout->addStretch(1);

    auto backupRule = [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{Label9, Label11, udBack})
            w->setEnabled(chkDunmore->isChecked());
    };
    // Also fires when LoadMaintenance changes the box, so the copy count is enabled or greyed to
    // match what was loaded.
    connect(chkDunmore, &QCheckBox::toggled, this, [this, backupRule](bool on) {
        backupRule();
        log(on ? 5072 : 5091, GetText(444));
    });
    connect(udBack, &QSpinBox::valueChanged, this, [this](int value) {
        log(5092, GetText(445) + QLatin1Char('\t') + QString::number(value) + QLatin1Char(' ') + GetText(125));
    });
    connect(cmbModOpen, &QComboBox::activated, this, [this] {
        log(5092, GetText(450) + QLatin1Char(' ') + GetText(449) + QLatin1Char('\t') + cmbModOpen->currentText());
    });
    for (auto [box, text] : {std::pair{txtPubPort, 461}, std::pair{txtProxyPort, 462}}) {
        // Copied into plain locals because structured bindings cannot be captured by a lambda
        // before C++20.
        QLineEdit* b = box;
        const int t = text;
        connect(b, &QLineEdit::textEdited, this, [b] { b->setProperty("edited", true); });
        connect(b, &QLineEdit::editingFinished, this, [this, b, t] {
            // Leaving the field without typing also ends here; the property lets only a real edit
            // reach the log.
            if (!b->property("edited").toBool())
                return;
            b->setProperty("edited", false);
            log(5092, GetText(t) + QLatin1Char('\t') + b->text());
        });
    }
    // setText does not emit textEdited, so the handlers above stay silent and both values are
    // logged here.
    connect(cmdDefPorts, &QPushButton::clicked, this, [this] {
        txtPubPort->setText(QStringLiteral("900"));
        txtProxyPort->setText(QStringLiteral("901"));
        log(5092, GetText(461) + QLatin1Char('\t') + txtPubPort->text());
        log(5092, GetText(462) + QLatin1Char('\t') + txtProxyPort->text());
    });

    connect(Lvw, &QTreeWidget::itemClicked, this, [this] { LvwItemClick(); });
    connect(Lvw, &QTreeWidget::customContextMenuRequested, this, [this] {
        // The menu needs a current row, and appears only if LoadMenu succeeds. The test order
        // keeps the menu from being loaded without a row.
        if (Lvw->currentItem() && menus().LoadMenu(QStringLiteral("UNIT")))
            menus().Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
    });
    connect(UpEspFree, &QSpinBox::valueChanged, this, [this] { UpEspFreeChange(); });
}

// The "mante" and "units" sections share the backup group box, so their widgets are listed one by
// one; naming the group would bring in both sections.
QList<QWidget*> MaintenancePage::sectionWidgets(const QString& section) const
{
    auto named = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
    if (section == QLatin1String("mante"))
        return {chkDunmore, Label9, udBack, Label11, named("fraModOpen"), named("fraPorts")};
    if (section == QLatin1String("units"))
        return {Lvw, lblEspFree, UpEspFree};
    return {};
}

// An invalid value throws at once, so fields further down are not filled in that case. The mode
// list is built first because the stored mode selects an entry in it.
void MaintenancePage::LoadMaintenance()
{
    cmbModOpen->clear();
    // Texts 426 to 428 get the data 0 to 2. Index and data are equal, which lets the stored mode
    // be used directly as an index below.
    for (int i = 0; i < 3; ++i)
        cmbModOpen->addItem(GetText(426 + i), i);
    QString error;
    // A missing row reads as 10 copies. The error text is what tells a failed read from a missing
    // row, so a fault is not taken for the default.
    const QString copies = mrv::brennix::GetPrmDef(db(), QStringLiteral("NBDG"), QStringLiteral("10"), &error).trimmed();
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    // A stored 0 means backups are off; the count then shows 10, ready for when the box is ticked
    // again.
    if (copies != QLatin1String("0")) {
        bool number = false;
        const int n = copies.toInt(&number);
        // The spin box would clamp silently: a stored 35 would show as 20 and be written back as
        // 20 at OK. Throwing keeps the stored value from being changed unnoticed.
        if (!number || n < 1 || n > 20)
            throw std::runtime_error("NBDG holds no copy count of 1 to 20");
        chkDunmore->setChecked(true);
        udBack->setValue(n);
    } else {
        chkDunmore->setChecked(false);
        udBack->setValue(10);
    }
    const auto mode = prmRow(db(), QStringLiteral("recopenmode"), "val");
    if (!mode) {
        // With no stored mode the first entry, mode 0, is used.
        cmbModOpen->setCurrentIndex(0);
    } else {
        bool number = false;
        const int m = mode->toString().trimmed().toInt(&number);
        // An index outside the list would leave nothing selected, and statements would then store
        // 0, since an empty choice converts to 0.
        if (!number || m < 0 || m > 2)
            throw std::runtime_error("recopenmode is not 0, 1 or 2");
        cmbModOpen->setCurrentIndex(m);
    }
    // The port is shown as stored, whatever it holds; its range is tested only in check().
    txtPubPort->setText(mrv::brennix::GetPrmDef(db(), QStringLiteral("PUBPORT"), QStringLiteral("900")));
}

bool MaintenancePage::check()
{
    if (!loaded(QStringLiteral("mante")))
        return true;
    bool number = false;
    const int port = txtPubPort->text().trimmed().toInt(&number);
    // Only a whole number that can be a port passes: " 900 " is accepted, while an empty field,
    // "abc", 0 and 70000 are refused.
    if (!number || port < 1 || port > 65535) {
        warn(GetText(6404));
        showTab(QStringLiteral("mante"));
        return false;
    }
    return true;
}

void MaintenancePage::statements(ConfigSteps& steps) const
{
    if (!loaded(QStringLiteral("mante")))
        return;
    // One value carries both the box and the count: unticked is stored as 0, ticked as the number
    // of copies. LoadMaintenance reads it back the same way.
    steps << ConfigStep{GetText(443), setPrmStatement(QStringLiteral("NBDG"),
                                                      chkDunmore->isChecked() ? QString::number(udBack->value()) : QStringLiteral("0"))};
    steps << ConfigStep{GetText(449), setPrmStatement(QStringLiteral("recopenmode"), QString::number(cmbModOpen->currentData().toInt()))};
    // The stored port is read again and a step added only when it differs. A missing row counts as
    // 900, so leaving the default creates no row.
    if (mrv::brennix::GetPrmDef(db(), QStringLiteral("PUBPORT"), QStringLiteral("900")) != txtPubPort->text().trimmed())
        steps << ConfigStep{GetText(456), setPrmStatement(QStringLiteral("PUBPORT"), txtPubPort->text())};
}

} // namespace mrv::client::settings
