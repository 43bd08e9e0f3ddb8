/*
 * Builds all controls once and lets each binding decide which of them show. bindCam and bindDev
 * fill them from the record and set device_ and storedName_, which the log entries read later.
 * Edits then stay in the controls until PropertyPage::RefreshData calls collectCam or collectDev,
 * which copy them into the bound record. Meanwhile editLog() reports edits as they happen, whether
 * or not they are ever collected.
 */
#include "cameraprops/GeneralPropertyPage.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include "CHawkridge.h"
#include "Gavrel/CGavrel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// One function object shared by all pages, empty until something is assigned through the
// reference. bindCam tests it while binding, so an editor installed later enables Cmd_detect only
// at the next bindCam.
GeneralPropertyPage::MotionEditor& GeneralPropertyPage::motionEditor()
{
    static MotionEditor editor;
    return editor;
}

GeneralPropertyPage::SoundBrowser& GeneralPropertyPage::soundBrowser()
{
    // The default is Qt's own file dialog, which returns an empty string on cancel, as browseSound
    // expects.
    static SoundBrowser browse = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("WAV (*.wav)"));
    };
    return browse;
}

GeneralPropertyPage::GeneralPropertyPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmGen"));

    auto* grid = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setFixedSize(32, 32);
    lbl_mdl = new QLabel(this);
    lbl_mdl->setObjectName(QStringLiteral("lbl_mdl"));
    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(lbl_mdl, 1);
    grid->addLayout(top, 0, 0, 1, 3);

    Label2 = new QLabel(QStringLiteral("114:"), this);
    txt_nm = new QLineEdit(this);
    txt_nm->setObjectName(QStringLiteral("txt_nm"));
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(txt_nm, 1, 1, 1, 2);

    Label1 = new QLabel(QStringLiteral("115:"), this);
    txt_desc = new QPlainTextEdit(this);
    txt_desc->setObjectName(QStringLiteral("txt_desc"));
    // The Tab key moves the focus on instead of typing a tab, and that loss of focus is what makes
    // the logger write a pending entry.
    txt_desc->setTabChangesFocus(true);
    txt_desc->setFixedHeight(txt_nm->sizeHint().height() * 2);
    grid->addWidget(Label1, 2, 0, Qt::AlignTop);
    grid->addWidget(txt_desc, 2, 1, 1, 2);
    // The column holds 50 characters: what goes beyond is cut as it comes.
    connect(txt_desc, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txt_desc->toPlainText();
        if (text.size() <= kMaxDescription)
            return;
        // With 53 characters the first 50 are kept and the cursor goes to the end, since
        // setPlainText puts it at the start. Blocking the signals keeps the replacement from
        // entering this handler again. The logger's slot, connected further down, still runs for
        // the original change and marks the box.
        QSignalBlocker block(txt_desc);
        txt_desc->setPlainText(text.left(kMaxDescription));
        txt_desc->moveCursor(QTextCursor::End);
    });

    Chk_Al = new QCheckBox(QStringLiteral("116"), this);
    Chk_Al->setObjectName(QStringLiteral("Chk_Al"));
    grid->addWidget(Chk_Al, 3, 1, 1, 2);

    Label3 = new QLabel(QStringLiteral("279:"), this);
    Txt_Wv = new QLineEdit(this);
    Txt_Wv->setObjectName(QStringLiteral("Txt_Wv"));
    Command1 = new QPushButton(QStringLiteral("..."), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFixedWidth(Command1->sizeHint().height() * 2);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(Txt_Wv, 4, 1);
    grid->addWidget(Command1, 4, 2);

    Chk_Loop = new QCheckBox(QStringLiteral("280"), this);
    Chk_Loop->setObjectName(QStringLiteral("Chk_Loop"));
    grid->addWidget(Chk_Loop, 5, 1, 1, 2);

    Cmd_detect = new QPushButton(QStringLiteral("117"), this);
    Cmd_detect->setObjectName(QStringLiteral("Cmd_detect"));
    grid->addWidget(Cmd_detect, 6, 1, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);

    for (QWidget* box : {static_cast<QWidget*>(txt_nm), static_cast<QWidget*>(txt_desc)})
        box->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &GeneralPropertyPage::browseSound);
    connect(Cmd_detect, &QPushButton::clicked, this, &GeneralPropertyPage::openMotionDetection);

    // The parts are built when the entry is written, so they hold the text of that moment but the
    // name from binding. Renaming a camera from Gate to Door gives text 114, Door, text 144, Gate.
    editLog().watchText(txt_nm, [this] {
        if (device_)
            return QStringList{GetTextOrEnglish(114), txt_nm->text(), QStringLiteral("Net-ZEMB"), storedName_};
        return cameraParts(114, txt_nm->text());
    });
    editLog().watchText(txt_desc, [this] { return cameraParts(115, txt_desc->toPlainText()); });
    editLog().watchText(Txt_Wv, [this] { return cameraParts(279, Txt_Wv->text()); });
    editLog().watchCheck(Chk_Al, [this] {
        return QStringList{GetTextOrEnglish(116), GetTextOrEnglish(144), storedName_};
    });
    editLog().watchCheck(Chk_Loop, [this] {
        return QStringList{GetTextOrEnglish(280) + QLatin1Char(' ') + GetTextOrEnglish(339), GetTextOrEnglish(144),
                           storedName_};
    });
    // Runs after the children exist, because their captions are set above as text numbers such as
    // 114, the same numbers the log entries look up.
    mrv::lang::mdl_ml::TranslateForm(this);
}

QStringList GeneralPropertyPage::cameraParts(std::int32_t caption, const QString& value) const
{
    return {GetTextOrEnglish(caption), value, GetTextOrEnglish(144), storedName_};
}

// The selection waits for the event loop because a mouse click that brings the focus is handled
// after FocusIn and would place the cursor, undoing a selection made here. The event itself is
// passed on.
bool GeneralPropertyPage::eventFilter(QObject* watched, QEvent* event)
{
    // Getting the focus selects the whole text.
    if (event->type() == QEvent::FocusIn) {
        if (watched == txt_nm)
            QTimer::singleShot(0, txt_nm, &QLineEdit::selectAll);
        else if (watched == txt_desc)
            QTimer::singleShot(0, txt_desc, &QPlainTextEdit::selectAll);
    }
    return PropertyPage::eventFilter(watched, event);
}

// iconNumber counts from 1 while the list counts from 0: number 3 shows icons.at(2), and 0 or a
// number above the list's size clears the picture.
void GeneralPropertyPage::showModelPicture(int iconNumber)
{
    // A model without a picture (or without a model library) shows none.
    const QList<QPixmap>& icons = frmCamIcons::instance().imlCamIcons32;
    if (iconNumber >= 1 && iconNumber <= icons.size())
        Image1->setPixmap(icons.at(iconNumber - 1));
    else
        Image1->clear();
}

// Label2, txt_nm and the model row are left out because both kinds of record use them. Both bind
// methods call this, so one page can change from a device to a camera and back.
void GeneralPropertyPage::setCameraControlsVisible(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(Txt_Wv), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Command1), static_cast<QWidget*>(Chk_Loop),
                       static_cast<QWidget*>(Chk_Al), static_cast<QWidget*>(Cmd_detect),
                       static_cast<QWidget*>(Label1), static_cast<QWidget*>(txt_desc)})
        w->setVisible(on);
}

// Runs inside asBinding, so the signals that setPlainText and setChecked send here are not logged
// as edits. The button state is worked out afresh for each record, since the user's rights come
// from that record.
void GeneralPropertyPage::bindCam(mrv::brennix::C_DBCam& record)
{
    device_ = false;
    storedName_ = record.Nm;
    setCameraControlsVisible(true);
    lbl_mdl->setText(record.Model());
    txt_nm->setText(record.Nm);
    txt_desc->setPlainText(record.nmx);
    Chk_Al->setChecked(record.al);

    mrv::hawkridge::CHawkridge model;
    model.setBrand(record.Brand.toStdString());
    model.setModel(record.Model().toStdString());
    model.LoadProperties();
    showModelPicture(model.IconNumber());

    Txt_Wv->setText(record.Wv);
    Chk_Loop->setChecked(record.WvLoop);

    Cmd_detect->setEnabled(UserMayProcessImage(record) && static_cast<bool>(motionEditor()));
}

void GeneralPropertyPage::bindDev(mrv::brennix::C_DBIODevice& record)
{
    device_ = true;
    storedName_ = record.Nm;
    lbl_mdl->setText(record.Model);
    txt_nm->setText(record.Nm);
    mrv::gavrel::CGavrel model;
    model.setBrand(record.Brand.toStdString());
    model.setModel(record.Model.toStdString());
    model.LoadProperties();
    showModelPicture(model.IconNumber());
    setCameraControlsVisible(false);
}

// The name is cut to kMaxName here, so 53 characters lose their last three; the description was
// already cut while it was typed. storedName_ stays as bound, so later log entries still use the
// earlier name.
std::int16_t GeneralPropertyPage::collectCam(mrv::brennix::C_DBCam& record)
{
    record.Nm = txt_nm->text().left(kMaxName);
    record.nmx = txt_desc->toPlainText();
    record.al = Chk_Al->isChecked();
    record.Wv = Txt_Wv->text();
    record.WvLoop = Chk_Loop->isChecked();
    return 0;
}

std::int16_t GeneralPropertyPage::collectDev(mrv::brennix::C_DBIODevice& record)
{
    record.Nm = txt_nm->text();
    return 0;
}

void GeneralPropertyPage::browseSound()
{
    if (!soundBrowser())
        return;
    const QString file = soundBrowser()(this);
    if (file.isEmpty())
        return;
    // setText does not send textEdited, so the logger would not notice this change by itself.
    Txt_Wv->setText(file);
    // A chosen file is an edit of the box: one entry, as leaving it would.
    editLog().editedAndLeft(Txt_Wv);
}

void GeneralPropertyPage::openMotionDetection()
{
    // DBCam() is null while a device is bound or nothing is, and the editor needs a camera record
    // to work on.
    if (!DBCam() || !motionEditor())
        return;
    // Written before the modal editor starts, so this entry comes ahead of anything logged while
    // the editor is open.
    editLog().write(5062, {GetTextOrEnglish(156) + QLatin1Char(' ') + GetTextOrEnglish(525), GetTextOrEnglish(144),
                           storedName_});
    motionEditor()(this, Cam(), *DBCam());
}

} // namespace mrv::client
