/*
 * Edits the call and SMS commands as rows of a list and writes them to table supsms when Save
 * runs. LoadCmds fills the list, rowClicked copies a row into the input fields, and Add or Change
 * puts the fields back into a row through fillRow once valid has accepted them. Save works from
 * the tag each row carries and from its texts, never from the input fields, so input that was not
 * added or changed into a row is not stored.
 */
#include "ombrisk/Frmcall.h"

#include "ombrisk/mdl_Log.h"
#include "ombrisk/mdl_main.h"
#include "ombrisk/modCodec.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "database/SqlConnection.h"

#include "Gbl_NET.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::ombrisk {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

// Column 0 of a row holds "id#cmd#monitor#mode" under this role. LoadCmds and fillRow must build
// it in the same order, because rowClicked, Change and Save pick the parts by position.
constexpr int kTagRole = Qt::UserRole;
constexpr std::int32_t kMissingFieldText = 6205;
constexpr std::int32_t kSaveFailedText = 6204;

// Command 1 is an SMS and 2 a voice call; another number gives an empty text.
QString typeText(int cmd) { return cmd == 1 ? GetText(616) : cmd == 2 ? GetText(615) : QString(); }
// Mode 0 stands for errors only, 1 for recoveries only and 2 for both, matching the two check
// boxes.
QString modeText(int mode)
{
    return mode == 0 ? GetText(706) : mode == 1 ? GetText(622) : mode == 2 ? GetText(623) : QString();
}

// The machine's own IPv4 address (the SMS service's default host).
QString localIPv4() { return mrv::supervision::Gbl_NET::GetLocalIP(); }

// Empty text becomes a null value of string type, so the column receives NULL instead of an empty
// string.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

Frmcall::Frmcall(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frmcall"));
    setWindowTitle(QStringLiteral("631"));
    // close() also destroys the dialog, so it must be created on the heap, and a pointer to it
    // must not be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QGridLayout(this);
    // Stores the new box in the member passed by reference and returns it for the layout.
    // Installing the dialog as event filter here is what brings the keys and focus changes of
    // these boxes to eventFilter.
    const auto edit = [this](QLineEdit*& member, const char* name, int maxLength) {
        member = new QLineEdit(this);
        member->setObjectName(QString::fromLatin1(name));
        member->setMaxLength(maxLength);
        member->installEventFilter(this);
        return member;
    };
    {
        auto* frame = new QGroupBox(QStringLiteral("619"), this);
        auto* l = new QHBoxLayout(frame);
        l->addWidget(new QLabel(QStringLiteral("102:"), this));
        l->addWidget(edit(txtMelloryip, "txtMelloryip", 75));
        l->addWidget(new QLabel(QStringLiteral("103:"), this));
        l->addWidget(edit(txtMelloryport, "txtMelloryport", 75));
        top->addWidget(frame, 0, 0, 1, 4);
    }
    top->addWidget(new QLabel(QStringLiteral("115:"), this), 1, 0);
    top->addWidget(edit(TxtDesc, "TxtDesc", 75), 1, 1);
    Option1 = new QRadioButton(QStringLiteral("615"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("616"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    top->addWidget(Option1, 1, 2);
    top->addWidget(Option2, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("618:"), this), 2, 0);
    top->addWidget(edit(TxtTlfno, "TxtTlfno", 20), 2, 1);
    top->addWidget(new QLabel(QStringLiteral("573:"), this), 2, 2);
    cmbproc = new QComboBox(this);
    cmbproc->setObjectName(QStringLiteral("cmbproc"));
    top->addWidget(cmbproc, 2, 3);
    auto* msgLabel = new QLabel(QStringLiteral("617:"), this);
    msgLabel->setObjectName(QStringLiteral("lblMsg"));
    top->addWidget(msgLabel, 3, 0);
    TxtMsg = new QPlainTextEdit(this);
    TxtMsg->setObjectName(QStringLiteral("TxtMsg"));
    TxtMsg->setMaximumHeight(60);
    top->addWidget(TxtMsg, 3, 1);
    chkProcErr = new QCheckBox(QStringLiteral("706"), this);
    chkProcErr->setObjectName(QStringLiteral("chkProcErr"));
    chkProcRec = new QCheckBox(QStringLiteral("622"), this);
    chkProcRec->setObjectName(QStringLiteral("chkProcRec"));
    top->addWidget(chkProcErr, 3, 2);
    top->addWidget(chkProcRec, 3, 3);
    auto* images = new QHBoxLayout;
    const auto image = [this, images](QToolButton*& member, const char* name, const char* key, const char* tip) {
        member = new QToolButton(this);
        member->setObjectName(QString::fromLatin1(name));
        // Without a skin window the icon comes from IconTable under the same key.
        const auto* skin = mrv::windows::frmSkinAux::instance();
        member->setIcon(skin ? skin->imlImages(QString::fromLatin1(key))
                             : mrv::windows::IconTable::icon(QString::fromLatin1(key)));
        member->setToolTip(QString::fromLatin1(tip));
        images->addWidget(member);
    };
    image(imgadd, "imgadd", "arrowdown", "354");
    image(imgSave, "imgSave", "save", "355");
    image(imgDel, "imgDel", "del", "353");
    images->addStretch();
    top->addLayout(images, 4, 0, 1, 4);
    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lvw->setHeaderLabels({QStringLiteral("115"), QStringLiteral("631"), QStringLiteral("618"), QStringLiteral("567"),
                          QStringLiteral("708"), QStringLiteral("617")});
    top->addWidget(Lvw, 5, 0, 1, 4);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    CmdCancel = new QPushButton(QStringLiteral("302"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    top->addWidget(cmdOK, 6, 2);
    top->addWidget(CmdCancel, 6, 3);

    // These defaults are set before the signals are connected, so no handler runs for them. SMS as
    // the starting choice fits the message box, which is enabled when created.
    chkProcErr->setChecked(true);
    Option2->setChecked(true);
    TxtDesc->setText(QStringLiteral("SMS"));
    mrv::lang::mdl_ml::TranslateForm(this);
    // The blank entry carries -1, which valid refuses, so a monitor has to be chosen. It also
    // shifts the others by one: monitor m sits at index m + 1, monitor 5 at index 6.
    cmbproc->addItem(QString(), -1);
    for (int m = 0; m <= 5; ++m)
        cmbproc->addItem(mdl_main::MonitorName(m), m);
    cmbproc->setCurrentIndex(0);

    // A voice call carries no message, so the text box and its label are enabled for an SMS only.
    connect(Option1, &QRadioButton::toggled, this, [this, msgLabel](bool call) {
        TxtMsg->setEnabled(!call);
        msgLabel->setEnabled(!call);
    });
    connect(cmbproc, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The services monitor reports no recovery.
        if (index == 6)
            chkProcRec->setChecked(false);
        // Another monitor enables the box again, but a check mark cleared for index 6 does not
        // come back.
        chkProcRec->setEnabled(index != 6);
    });
    connect(TxtMsg, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = TxtMsg->toPlainText();
        // setPlainText emits textChanged again; the nested call finds 150 characters and ends
        // there.
        if (text.size() > 150)
            TxtMsg->setPlainText(text.left(150));
    });
    connect(Lvw, &QTreeWidget::itemClicked, this, &Frmcall::rowClicked);
    connect(imgadd, &QToolButton::clicked, this, &Frmcall::Add);
    connect(imgSave, &QToolButton::clicked, this, &Frmcall::Change);
    connect(imgDel, &QToolButton::clicked, this, &Frmcall::Delete);
    connect(cmdOK, &QPushButton::clicked, this, &Frmcall::Save);
    connect(CmdCancel, &QPushButton::clicked, this, &QWidget::close);
    // textEdited fires for the user's typing but not for setText, so the address LoadCmds fills in
    // does not count as a change.
    for (QLineEdit* box : {txtMelloryip, txtMelloryport})
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (isVisible())
                addressChanged_ = true;
        });
    LoadCmds();
}

bool Frmcall::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    // Swallows printable characters other than digits; the port box also lets a blank through,
    // which Save trims at the ends. Keys without printable text, such as backspace and the arrows,
    // must pass or the box could not be edited.
    if (event->type() == QEvent::KeyPress && (box == TxtTlfno || box == txtMelloryport)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const bool blankToo = box == txtMelloryport;
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() &&
            !(blankToo && text == QLatin1String(" ")))
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        // Runs after the current event is done, since a mouse click that gives the focus would
        // otherwise place the cursor and drop the selection.
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut && (box == txtMelloryip || box == txtMelloryport) &&
               addressChanged_) {
        // Resetting the flag gives one log entry for each edit of an address box, not one each
        // time the focus leaves.
        addressChanged_ = false;
        mdl_main::WriteUserLog(5092, GetText(102) + QLatin1Char(' ') + GetText(619) + QLatin1Char('\t') + box->text());
    }
    return QDialog::eventFilter(watched, event);
}

void Frmcall::LoadCmds()
{
    // The parameter has the form "host#port"; the default is this machine's address with port 558.
    const QStringList address = modCodec::FieldsOrDefault(
        modCodec::GetPrmDef(QStringLiteral("supsms"), QString()), localIPv4() + QStringLiteral("#558"));
    txtMelloryip->setText(address.at(0));
    txtMelloryport->setText(address.at(1));
    Lvw->clear();
    C_Rcd rcd;
    // The order by id matters beyond display: Save numbers new rows upward from the row before
    // them. The indexes given to Values below follow the column order of this select.
    if (rcd.OpenRcd(Sql("select id,nm,cmd,tlfno,processid,mode,smsmsg from supsms order by id asc"), mdl_main::Db()) <
        0) {
        return;
    }
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        const int cmd = rcd.Values(2).toInt();
        const int procid = rcd.Values(4).toInt();
        const int mode = rcd.Values(5).toInt();
        auto* row = new QTreeWidgetItem(Lvw, {rcd.Values(1).toString(), typeText(cmd), rcd.Values(3).toString(),
                                              mdl_main::MonitorName(procid), modeText(mode), rcd.Values(6).toString()});
        row->setData(0, kTagRole, QStringLiteral("%1#%2#%3#%4").arg(rcd.Values(0).toInt()).arg(cmd).arg(procid).arg(mode));
    }
    rcd.CloseRcd();
}

void Frmcall::rowClicked(QTreeWidgetItem* row)
{
    if (!row)
        return;
    const QStringList tag = row->data(0, kTagRole).toString().split(QLatin1Char('#'));
    TxtDesc->setText(row->text(0));
    // The option numbers run opposite to the commands: command 1 (SMS) is Option2 and command 2
    // (call) is Option1.
    if (tag.value(1) == QLatin1String("1"))
        Option2->setChecked(true);
    else if (tag.value(1) == QLatin1String("2"))
        Option1->setChecked(true);
    TxtTlfno->setText(row->text(2));
    // The blank entry at index 0 shifts the monitors by one, so monitor 3 selects index 4.
    cmbproc->setCurrentIndex(tag.value(2).toInt() + 1);
    const QString mode = tag.value(3);
    if (mode == QLatin1String("0") || mode == QLatin1String("1") || mode == QLatin1String("2")) {
        // Mode 0 checks errors only, 1 recovery only, 2 both. This has to follow the choice of the
        // monitor, because changing to index 6 clears the recovery box.
        chkProcErr->setChecked(mode != QLatin1String("1"));
        chkProcRec->setChecked(mode != QLatin1String("0"));
    }
    TxtMsg->setPlainText(row->text(5));
}

bool Frmcall::valid()
{
    // The blank monitor entry has the value -1 and fails here. One of the two check boxes must be
    // set, which fillRow relies on when it works out the mode.
    if (!TxtDesc->text().trimmed().isEmpty() && !TxtTlfno->text().trimmed().isEmpty() &&
        cmbproc->currentData().toInt() >= 0 && (chkProcErr->isChecked() || chkProcRec->isChecked()))
        return true;
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(kMissingFieldText),
                                    QMessageBox::Ok);
    return false;
}

void Frmcall::fillRow(QTreeWidgetItem* row, const QString& id)
{
    const int cmd = Option1->isChecked() ? 2 : 1;
    // With neither box checked this would give 1, as for recovery alone; valid has ruled that case
    // out before.
    const int mode = chkProcErr->isChecked() && chkProcRec->isChecked() ? 2 : chkProcErr->isChecked() ? 0 : 1;
    const int procid = cmbproc->currentData().toInt();
    row->setText(0, TxtDesc->text().trimmed());
    row->setText(1, typeText(cmd));
    row->setText(2, TxtTlfno->text().trimmed());
    row->setText(3, mdl_main::MonitorName(procid));
    row->setText(4, modeText(mode));
    // A call drops any text still in the disabled box, and Save then stores it as NULL.
    row->setText(5, cmd == 1 ? TxtMsg->toPlainText().trimmed() : QString());
    row->setData(0, kTagRole, QStringLiteral("%1#%2#%3#%4").arg(id).arg(cmd).arg(procid).arg(mode));
}

// The command type stands before the tab, the other columns after it, separated by blanks.
QString Frmcall::rowLogText(const QTreeWidgetItem* row) const
{
    return row->text(1) + QLatin1Char('\t') +
           QStringList{row->text(0), row->text(2), row->text(3), row->text(4), row->text(5)}.join(QLatin1Char(' '));
}

// The choice between call and SMS is left as it is, so several commands of one type can be entered
// in a row.
void Frmcall::clearInputs()
{
    TxtDesc->clear();
    chkProcErr->setChecked(true);
    chkProcRec->setChecked(false);
    TxtMsg->clear();
    TxtTlfno->clear();
    cmbproc->setCurrentIndex(0);
}

void Frmcall::Add()
{
    if (!valid())
        return;
    auto* row = new QTreeWidgetItem(Lvw);
    // The id -1 marks a row that is not in the table yet; Save gives it a number.
    fillRow(row, QStringLiteral("-1"));
    mdl_main::WriteUserLog(5108, rowLogText(row));
    clearInputs();
}

void Frmcall::Change()
{
    if (!valid())
        return;
    QTreeWidgetItem* row = Lvw->currentItem();
    // The current item can exist without being selected, so both are tested before a row is
    // overwritten.
    if (!row || !row->isSelected())
        return;
    // The row keeps its id, or its -1 when it was added in this session.
    fillRow(row, row->data(0, kTagRole).toString().section(QLatin1Char('#'), 0, 0));
    mdl_main::WriteUserLog(5092, rowLogText(row));
    clearInputs();
}

void Frmcall::Delete()
{
    QTreeWidgetItem* row = Lvw->currentItem();
    if (!row || !row->isSelected())
        return;
    // Logged before the delete, since the text is read from the row itself.
    mdl_main::WriteUserLog(5060, rowLogText(row));
    delete row;
    clearInputs();
    TxtDesc->setFocus();
}

bool Frmcall::Save()
{
    const QString host = txtMelloryip->text().trimmed();
    const QString port = txtMelloryport->text().trimmed();
    // An empty host or port is replaced by the same defaults LoadCmds uses, so both parts are
    // always written.
    modCodec::SetPrm(QStringLiteral("supsms"), (host.isEmpty() ? localIPv4() : host) + QLatin1Char('#') +
                                                   (port.isEmpty() ? QStringLiteral("558") : port));
    auto& db = mdl_main::Db();
    // The commands are replaced as a whole or not at all.
    const auto replace = [&](int maximum) -> QString {
        // Returns an empty string on success, otherwise what failed: "delete" or the description
        // of the row.
        if (db.Execute(Sql("delete from supsms where id<=?") << maximum) != 0)
            return QStringLiteral("delete");
        int running = maximum;
        for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = Lvw->topLevelItem(i);
            const QStringList tag = row->data(0, kTagRole).toString().split(QLatin1Char('#'));
            // Stored rows keep their id and new ones count on from the row before, as new rows
            // stand at the end. With ids 3, 5 and 9, deleting 9 and adding one row writes 3, 5 and
            // 6. A list of new rows only starts at maximum + 1.
            running = tag.value(0) == QLatin1String("-1") ? running + 1 : tag.value(0).toInt();
            if (db.Execute(Sql("insert into supsms (id,nm,cmd,tlfno,processid,mode,smsmsg) values (?,?,?,?,?,?,?)")
                           << running << textOrNull(row->text(0)) << tag.value(1).toInt() << textOrNull(row->text(2))
                           << tag.value(2).toInt() << tag.value(3).toInt() << textOrNull(row->text(5))) != 0)
                return row->text(0);
        }
        return {};
    };
    QString failed;
    if (!mdl_main::ReplaceRows(this, kSaveFailedText, QStringLiteral("select max(id) from supsms"), replace,
                               &failed)) {
        if (!failed.isEmpty())
            mdl_Log::WriteLog(1049, QStringLiteral("cmdOK_Click ") + failed, 0);
        return false;
    }
    // Reached only after the rows were replaced; a failure returns above and leaves the window
    // open with its list.
    mdl_main::SignalNewConf();
    mdl_main::WriteUserLog(5093, GetText(156) + QLatin1Char(' ') + windowTitle());
    close();
    return true;
}

} // namespace mrv::ombrisk
