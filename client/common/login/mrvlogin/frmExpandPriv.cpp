/*
 * Lets the operator pick users from a copy of the opener's list and writes one user's mask into
 * the rows of those picked. The opener calls the setters, then LoadForm, which translates the
 * captions and fills the list. OK edits the opener's tree widget in place, so that tree must
 * outlive the dialog. OK and Cancel both end in unload, whose close event tells the opener.
 */
#include "mrvlogin/frmExpandPriv.h"

#include "mrvlang/TranslateForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::login {

frmExpandPriv::frmExpandPriv(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExpandPriv"));
    setWindowTitle(QStringLiteral("151"));
    // The dialog deletes itself once closed, so it has to be created with new, and the opener must
    // drop its pointer on unloaded().
    setAttribute(Qt::WA_DeleteOnClose);
    Lvw = new QListWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chkObj = new QCheckBox(QStringLiteral("1147"), this);
    chkObj->setObjectName(QStringLiteral("chkObj"));
    chkObj->setChecked(true);
    Label1 = new QLabel(QStringLiteral("1148"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Cmd_Ok = new QPushButton(QStringLiteral("301"), this);
    Cmd_Ok->setObjectName(QStringLiteral("Cmd_Ok"));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Ok);
    buttons->addWidget(Cmd_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Lvw);
    layout->addWidget(chkObj);
    layout->addLayout(buttons);
    connect(Cmd_Ok, &QPushButton::clicked, this, [this] { Cmd_Ok_Click(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] { unload(); });
}

void frmExpandPriv::LoadForm()
{
    mrv::lang::mdl_ml::TranslateForm(this);
    if (mode_ != 0)
        return;
    LoadUsers();
    // Added after the translation, which needs the title to be the bare text number.
    setWindowTitle(windowTitle() + QStringLiteral(" '") + usr_ + QLatin1Char('\''));
}

void frmExpandPriv::LoadUsers()
{
    if (!lvwUsers_)
        return;
    const QIcon icon = style()->standardIcon(QStyle::SP_DirHomeIcon);
    for (int i = 0; i < lvwUsers_->topLevelItemCount(); ++i) {
        const QString name = lvwUsers_->topLevelItem(i)->text(0);
        if (name != usr_)
            Lvw->addItem(new QListWidgetItem(icon, name));
    }
}

// Matches rows by name, not by position, so if two rows are called "a", choosing one entry changes
// both. With chkObj off, column 2 is emptied, which also drops a source user set there earlier.
void frmExpandPriv::Cmd_Ok_Click()
{
    if (mode_ == 0 && lvwUsers_) {
        QTreeWidgetItem* source = lvwUsers_->currentItem();
        const QString mask = source ? source->text(1) : QString();
        const QString copyFrom = chkObj->isChecked() ? usr_ : QString();
        for (const QListWidgetItem* chosen : Lvw->selectedItems())
            for (int i = 0; i < lvwUsers_->topLevelItemCount(); ++i) {
                QTreeWidgetItem* entry = lvwUsers_->topLevelItem(i);
                if (entry->text(0) == chosen->text()) {
                    entry->setText(1, mask);
                    entry->setText(2, copyFrom);
                }
            }
    }
    unload();
}

void frmExpandPriv::unload() { close(); }

void frmExpandPriv::closeEvent(QCloseEvent* event)
{
    // Emitted while the dialog still exists; the deletion asked for by WA_DeleteOnClose comes
    // after the event is handled.
    emit unloaded();
    QDialog::closeEvent(event);
}

} // namespace mrv::login
