/*
 * Builds the form's controls without texts and wires them up; Load then supplies the texts and
 * fills the two lists. The widgets themselves hold the settings: ValueToSave reads them when
 * asked, and Command1_Click stores that string and has the main window update. Choosing a display
 * mode and ticking automatic deletion both end in updateEnabling, which derives what can be
 * edited. Changes are logged only while the window is visible, so setup done before it is shown
 * leaves no entries in the user log.
 */
#include "varneth/frmCfg.h"

#include "varneth/ConsoleSettings.h"
#include "varneth/FrmMain.h"
#include "varneth/mdl_main.h"

#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "database/Sql.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace mrv::varneth {
namespace {

// Twips to pixels.
constexpr int px(int twips) { return (twips + 7) / 15; }

QString text(std::int32_t number) { return mdl_main::Text(number); }

} // namespace

frmCfg::frmCfg(FrmMain* main, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      main_(main)
{
    setObjectName(QStringLiteral("frmCfg"));
    // Closing destroys the object, so whoever keeps a plain pointer to it has to drop it on
    // Unload.
    setAttribute(Qt::WA_DeleteOnClose);
    // px rounds to the nearest pixel at 15 twips each: 4920 gives 328 and 5850 gives 390.
    setFixedSize(px(4920), px(5850));
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    frame3_ = new QGroupBox(this);
    frame3_->setGeometry(px(120), px(240), px(4665), px(1335));
    for (int i = 0; i < 3; ++i) {
        opt_[i] = new QRadioButton(frame3_);
        opt_[i]->setObjectName(QStringLiteral("optShowAlarm%1").arg(i));
        opt_[i]->setGeometry(px(240), px(120 + 360 * i), px(4200), px(330));
        // Switching modes toggles two buttons, one off and one on. Only the one going on is
        // handled, so a switch is applied and logged once.
        connect(opt_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionChosen(i);
        });
    }

    frame1_ = new QGroupBox(this);
    frame1_->setGeometry(px(105), px(1635), px(4665), px(735));
    chkDock_ = new QCheckBox(frame1_);
    chkDock_->setGeometry(px(240), px(300), px(4200), px(330));

    frame2_ = new QGroupBox(this);
    frame2_->setGeometry(px(120), px(2475), px(4665), px(2745));
    chkAuto_ = new QCheckBox(frame2_);
    chkAuto_->setGeometry(px(240), px(300), px(4200), px(330));
    lblDeleteIn_ = new QLabel(frame2_);
    lblDeleteIn_->setGeometry(px(480), px(720), px(1300), px(330));
    txtVal_ = new QLineEdit(QStringLiteral("1"), frame2_);
    txtVal_->setObjectName(QStringLiteral("TxtVal"));
    txtVal_->setGeometry(px(1800), px(690), px(600), px(330));
    txtVal_->setAlignment(Qt::AlignRight);
    txtVal_->setReadOnly(true);
    // The field is read-only; its arrow keys are turned into steps of ud_ by eventFilter, so the
    // number has one source.
    txtVal_->installEventFilter(this);
    ud_ = new UpDown(frame2_);
    ud_->move(px(2400), px(690));
    cmb_ = new QComboBox(frame2_);
    cmb_->setObjectName(QStringLiteral("Cmb"));
    cmb_->setGeometry(px(2760), px(690), px(1700), px(330));
    chkDelete_ = new QCheckBox(frame2_);
    chkDelete_->setGeometry(px(240), px(1200), px(4200), px(330));
    lblGroup_ = new QLabel(frame2_);
    lblGroup_->setGeometry(px(240), px(1680), px(4200), px(300));
    cmbGroup_ = new QComboBox(frame2_);
    cmbGroup_->setObjectName(QStringLiteral("cmbGroup"));
    cmbGroup_->setGeometry(px(240), px(2010), px(4200), px(360));

    command1_ = new QPushButton(this);
    command1_->setGeometry(px(2310), px(5325), px(1200), px(405));
    cancel_ = new QPushButton(this);
    cancel_->setGeometry(px(3600), px(5325), px(1200), px(405));

    lblDeleteIn_->setEnabled(false);
    txtVal_->setEnabled(false);
    ud_->setEnabled(false);
    cmb_->setEnabled(false);

    connect(chkDock_, &QCheckBox::toggled, this, [this] { logClick(chkDock_, 37); });
    connect(chkDelete_, &QCheckBox::toggled, this, [this] { logClick(chkDelete_, 34); });
    connect(chkAuto_, &QCheckBox::toggled, this, [this] {
        updateEnabling();
        logClick(chkAuto_, 33);
    });
    // The text is set first because logDelay reads the number from txtVal_, not from ud_.
    connect(ud_, &UpDown::valueChanged, this, [this](int v) {
        txtVal_->setText(QString::number(v));
        logDelay();
    });
    connect(cmb_, &QComboBox::currentIndexChanged, this, [this] { logDelay(); });
    // activated fires for the operator's choice only, so refilling the list in FillGroups logs
    // nothing.
    connect(cmbGroup_, &QComboBox::activated, this, [this] {
        if (isVisible())
            mdl_main::WriteUserLog(5092, text(165) + QLatin1Char('\t') + cmbGroup_->currentText());
    });
    connect(command1_, &QPushButton::clicked, this, &frmCfg::Command1_Click);
    connect(cancel_, &QPushButton::clicked, this, &frmCfg::Cmd_cancel_Click);
    // Comes after the connections: this check runs optionChosen(0), which puts all the enabled
    // states in line with the first mode.
    opt_[0]->setChecked(true);
}

frmCfg::~frmCfg() = default;

void frmCfg::Load()
{
    setWindowTitle(text(30));
    opt_[0]->setText(text(79));
    opt_[1]->setText(text(31));
    opt_[2]->setText(text(166));
    frame1_->setTitle(text(36));
    chkDock_->setText(text(37));
    frame2_->setTitle(text(32));
    chkAuto_->setText(text(33));
    lblDeleteIn_->setText(text(35) + QLatin1Char(':'));
    chkDelete_->setText(text(34));
    lblGroup_->setText(text(165));
    command1_->setText(text(38));
    cancel_->setText(text(39));
    cmb_->clear();
    cmb_->addItems({text(80), text(81), text(82)});
    cmb_->setCurrentIndex(1);
    // The field's initial "1" seeds ud_, so that the stored number and the shown one agree from
    // the start.
    ud_->setValue(txtVal_->text().toInt());
    FillGroups();
}

void frmCfg::FillGroups()
{
    cmbGroup_->clear();
    mrv::brennix::C_Rcd rcd;
    int chosen = -1;
    if (rcd.OpenRcd(mrv::brennix::Sql("select cod,nm from rgnm"), mdl_main::Db(), 3) >= 0) {
        const QIcon picture = mrv::windows::IconTable::icon(QStringLiteral("layout"), QStringLiteral("varneth"));
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const int cod = rcd.Values(0).toInt();
            // The code travels as item data with a three-letter prefix that ValueToSave cuts off
            // again: code 12 is kept as "cod12" and saved as 12.
            cmbGroup_->addItem(picture, rcd.Values(1).toString(), QStringLiteral("cod%1").arg(cod));
            if (cod == p_IndexGroup)
                chosen = cmbGroup_->count() - 1;
        }
    }
    rcd.CloseRcd();
    if (p_IndexGroup == 0)
        p_IndexGroup = 1;
    // When no row has the wanted code, or the query fails, chosen is still -1: nothing is
    // selected, and ValueToSave writes layout 0 until the operator picks one.
    cmbGroup_->setCurrentIndex(chosen);
}

// Docking is closed off in group mode, and the layout list is open only there. The frames are set
// before updateEnabling runs, since it derives the states of their controls from them.
void frmCfg::optionChosen(int index)
{
    frame1_->setEnabled(index != kGroup);
    frame2_->setEnabled(true);
    lblGroup_->setEnabled(index == kGroup);
    cmbGroup_->setEnabled(index == kGroup);
    updateEnabling();
    if (!isVisible())
        return;
    const QString what = index == 0   ? text(498) + QStringLiteral(" PopUP")
                         : index == 1 ? text(31)
                                      : text(498) + QLatin1Char(' ') + text(166);
    mdl_main::WriteUserLog(5072, what);
}

// Works from the frames' enabled state and the automatic deletion box, so it can be called again
// after a change to either.
void frmCfg::updateEnabling()
{
    chkDock_->setEnabled(frame1_->isEnabled());
    chkDelete_->setEnabled(frame2_->isEnabled());
    chkAuto_->setEnabled(frame2_->isEnabled());
    lblDeleteIn_->setEnabled(frame2_->isEnabled() && chkAuto_->isChecked());
    // The label's state, just set above, decides for the three delay controls; it has to be worked
    // out first.
    for (QWidget* w : {static_cast<QWidget*>(cmb_), static_cast<QWidget*>(txtVal_), static_cast<QWidget*>(ud_)})
        w->setEnabled(lblDeleteIn_->isEnabled());
}

// Ticking is logged as 5072 and clearing as 5091; the box already has its new state when toggled
// arrives.
void frmCfg::logClick(QCheckBox* box, std::int32_t number)
{
    if (isVisible())
        mdl_main::WriteUserLog(box->isChecked() ? 5072 : 5091, text(number));
}

void frmCfg::logDelay()
{
    if (isVisible() && !txtVal_->text().isEmpty())
        mdl_main::WriteUserLog(5092, text(35) + QLatin1Char('\t') + txtVal_->text() + QLatin1Char(' ') +
                                         cmb_->currentText());
}

// Eight fields joined by '#', in a fixed order: docking, automatic deletion, delay, unit index,
// removal on close, list window rectangle, mode, layout. With only automatic deletion ticked, a
// delay of 5 in the second unit, group mode on the third button and layout 12, the result is
// 0#1#5#1#0#rectangle#2#12.
QString frmCfg::ValueToSave() const
{
    int mode = 0;
    for (int i = 0; i < 3; ++i)
        if (opt_[i]->isChecked()) {
            mode = i;
            break;
        }
    // Without a main window the rectangle is a null one, but its field is still written, so the
    // later fields keep their positions.
    const QRect frame = main_ ? main_->ListPlace() : QRect();
    const QString key = cmbGroup_->currentIndex() >= 0 ? cmbGroup_->currentData().toString() : QString();
    const int layout = key.isEmpty() ? 0 : key.mid(3).toInt();
    const QStringList items = {QString::number(chkDock_->isChecked() ? 1 : 0),
                               QString::number(chkAuto_->isChecked() ? 1 : 0),
                               QString::number(ud_->value()),
                               QString::number(std::max(0, cmb_->currentIndex())),
                               QString::number(chkDelete_->isChecked() ? 1 : 0),
                               settings::RectangleText(frame),
                               QString::number(mode),
                               QString::number(layout)};
    return items.join(QLatin1Char('#'));
}

// The list window's rectangle is read at this moment, so a save also records where that window now
// stands. close() then runs closeEvent, which logs 5069 after the 5093 written here.
void frmCfg::Command1_Click()
{
    mrv::brennix::SetPrm(mdl_main::Db(), QString::fromLatin1(kSettingsKey), ValueToSave());
    if (main_)
        main_->UpdateConfig();
    mdl_main::WriteUserLog(5093, text(5094));
    close();
}

void frmCfg::Cmd_cancel_Click() { close(); }

void frmCfg::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // Set before the signal goes out, so a slot that closes the window again, or a second
        // close event before deletion, neither logs nor emits twice.
        unloaded_ = true;
        mdl_main::WriteUserLog(5069, text(5094));
        emit Unload();
    }
    event->accept();
}

void frmCfg::keyPressEvent(QKeyEvent* event)
{
    // Escape only hides the window; it stays loaded until it is closed.
    if (event->key() == Qt::Key_Escape) {
        // Hiding sends no close event: Unload is not emitted, the object is not deleted, and
        // unsaved choices stay in the widgets.
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmCfg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtVal_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Up raises the value by one step and Down lowers it; the text and the log entry
            // follow through valueChanged. Returning true keeps the key from the line edit.
            ud_->stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mrv::varneth
