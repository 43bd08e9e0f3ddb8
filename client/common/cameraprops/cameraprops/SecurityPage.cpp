/*
 * Lets the operator replace a password without showing the stored one. Binding empties both boxes
 * and clears edited_, and typing in either box sets it. On collecting, collect() decides between
 * keeping the stored value, refusing and taking the new text, and collectCam and collectDev put
 * the result into their record.
 */
#include "cameraprops/SecurityPage.h"

#include "cameraprops/WizardParts.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;

SecurityPage::SecurityPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmsc"));

    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("139"), this);
    QFont title = Label1->font();
    title.setBold(true);
    Label1->setFont(title);
    grid->addLayout(wizard::titleRow(QStringLiteral("security"), Label1, "Image1", this), 0, 0, 1, 2);
    auto box = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(kMaxLength);
        edit->setEchoMode(QLineEdit::Password);
        // What the operator pastes or types stays off the clipboard.
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->installEventFilter(this);
        // textEdited comes from the operator's input only, so clearing the boxes in code does not
        // count as an edit.
        connect(edit, &QLineEdit::textEdited, this, [this] { edited_ = true; });
        return edit;
    };
    txt_pass = box("txt_pass");
    txt_conf = box("txt_conf");
    grid->addWidget(new QLabel(QStringLiteral("105:"), this), 1, 0);
    grid->addWidget(txt_pass, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("122:"), this), 2, 0);
    grid->addWidget(txt_conf, 2, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    // The password's place in the entry stays empty.
    editLog().watchText(txt_pass, [this] {
        // Runs when the entry is written, so it names the object bound at that time. Only txt_pass
        // is watched; editing txt_conf alone writes no entry.
        return QStringList{GetTextOrEnglish(139), QString(), objectWord_, objectName_};
    });
    mrv::lang::mdl_ml::TranslateForm(this);
}

bool SecurityPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    return PropertyPage::eventFilter(watched, event);
}

// Both bind methods end here, so input typed for one record cannot be collected into the next.
void SecurityPage::clearBoxes()
{
    txt_pass->clear();
    txt_conf->clear();
    edited_ = false;
}

void SecurityPage::bindCam(mrv::brennix::C_DBCam& record)
{
    objectWord_ = GetTextOrEnglish(144);
    objectName_ = record.Nm;
    clearBoxes();
}

void SecurityPage::bindDev(mrv::brennix::C_DBIODevice& record)
{
    objectWord_ = QStringLiteral("Net-ZEMB");
    objectName_ = record.Nm;
    clearBoxes();
}

// Without an edit the stored value comes back unchanged, so empty boxes after binding do not erase
// it. After an edit the two texts must match exactly: abc and abC show the warning and give
// nullopt. Boxes typed in and then both emptied do match, and yield an empty string.
std::optional<QString> SecurityPage::collect(const QString& stored)
{
    if (!edited_)
        return stored;
    if (txt_pass->text() != txt_conf->text()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(901), GetTextOrEnglish(1021),
                                        QMessageBox::Ok);
        return std::nullopt;
    }
    return txt_pass->text();
}

std::int16_t SecurityPage::collectCam(mrv::brennix::C_DBCam& record)
{
    // The record is written only after collect() succeeds, so a refusal leaves RS as it was; the
    // -1 makes PropertyHost show this page and stop asking the later ones.
    const std::optional<QString> rs = collect(record.RS);
    if (!rs)
        return -1;
    record.RS = *rs;
    return 0;
}

std::int16_t SecurityPage::collectDev(mrv::brennix::C_DBIODevice& record)
{
    // Same path as for a camera, with the device's own stored value as the fallback.
    const std::optional<QString> rs = collect(record.RS);
    if (!rs)
        return -1;
    record.RS = *rs;
    return 0;
}

} // namespace mrv::client
