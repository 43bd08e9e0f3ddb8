/*
 * Lets the operator edit the activations of one camera or I/O device without touching the record
 * until the result is collected. Binding sets the scale and the output list first, then turns the
 * record's activations into rows of LstActvs, each paired through a tag with an entry of working_.
 * Add, Save and Delete change the rows and working_ together, and collecting replaces the record's
 * activations with working_. The two must stay in step: a row without its entry would be shown but
 * not handed back.
 */
#include "devices/ActivationsPage.h"

#include "devices/ActivationValue.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include "CHawkridge.h"
#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

constexpr int kIconRole = Qt::UserRole + 1;
// Holds the tag that ties a row to its entry in working_; the icon number has its own role beside
// it.
constexpr int kTagRole = Qt::UserRole;
// Matches the two characters txtLen accepts. The page is stricter here than EncodeActivation,
// which takes lengths up to 999.
constexpr int kLongestLength = 99;

// Pictures of the rows: 1 another output, 2 the text-138 output, 3 S.O.S.,
// 4 a camera output, 5 an advanced activation.
QIcon rowPicture(int n) { return mrv::windows::IconTable::icon(QStringLiteral("actvs/%1").arg(n)); }

QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

} // namespace

ActivationsPage::ActivationsPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("FrmActvs"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    layout->addLayout(fields);
    txt_nm = new QLineEdit(this);
    txt_nm->setObjectName(QStringLiteral("txt_nm"));
    txt_nm->installEventFilter(this);
    CmbActvs = new QComboBox(this);
    CmbActvs->setObjectName(QStringLiteral("CmbActvs"));
    fields->addWidget(new QLabel(GetTextOrEnglish(114) + QLatin1Char(':'), this), 0, 0);
    fields->addWidget(txt_nm, 0, 1);
    fields->addWidget(new QLabel(GetTextOrEnglish(136) + QLatin1Char(':'), this), 1, 0);
    fields->addWidget(CmbActvs, 1, 1);

    chkAdvanced = new QCheckBox(GetTextOrEnglish(358), this);
    chkAdvanced->setObjectName(QStringLiteral("chkAdvanced"));
    fields->addWidget(chkAdvanced, 2, 0, 1, 2);
    auto* modes = new QHBoxLayout;
    OptOn = new QRadioButton(GetTextOrEnglish(396), this);
    OptOff = new QRadioButton(GetTextOrEnglish(397), this);
    OptONOFF = new QRadioButton(GetTextOrEnglish(398), this);
    OptOFFON = new QRadioButton(GetTextOrEnglish(399), this);
    for (QRadioButton* o : {OptOn, OptOff, OptONOFF, OptOFFON}) {
        modes->addWidget(o);
        o->setEnabled(false);
        // clicked comes from the operator's clicks and not from setChecked, so code that sets
        // these buttons or chkAdvanced itself has to call updateOptions afterwards.
        connect(o, &QRadioButton::clicked, this, [this] { updateOptions(); });
    }
    // One mode is checked from the start, as Add takes "off, then on" when none of the other three
    // is.
    OptOn->setChecked(true);
    fields->addLayout(modes, 3, 0, 1, 2);
    txtLen = new QLineEdit(QStringLiteral("5"), this);
    txtLen->setObjectName(QStringLiteral("txtLen"));
    txtLen->setMaxLength(2);
    txtLen->setAlignment(Qt::AlignRight);
    txtLen->setEnabled(false);
    fields->addWidget(new QLabel(GetTextOrEnglish(168) + QLatin1Char(':'), this), 4, 0);
    fields->addWidget(txtLen, 4, 1);
    connect(chkAdvanced, &QCheckBox::clicked, this, [this] { updateOptions(); });

    auto* keys = new QHBoxLayout;
    imgAdd = new QToolButton(this);
    imgAdd->setToolTip(GetTextOrEnglish(354));
    imgSave = new QToolButton(this);
    imgSave->setToolTip(GetTextOrEnglish(355));
    imgDel = new QToolButton(this);
    imgDel->setToolTip(GetTextOrEnglish(353));
    if (auto* skin = mrv::windows::frmSkinAux::instance()) {
        imgAdd->setIcon(skin->imlImages(QStringLiteral("arrowup")));
        imgSave->setIcon(skin->imlImages(QStringLiteral("save")));
        imgDel->setIcon(skin->imlImages(QStringLiteral("del")));
    } else {
        imgAdd->setIcon(mrv::windows::IconTable::icon(QStringLiteral("arrowup")));
        imgSave->setIcon(mrv::windows::IconTable::icon(QStringLiteral("save")));
        imgDel->setIcon(mrv::windows::IconTable::icon(QStringLiteral("del")));
    }
    keys->addWidget(imgAdd);
    keys->addWidget(imgSave);
    keys->addWidget(imgDel);
    keys->addStretch();
    layout->addLayout(keys);
    connect(imgAdd, &QToolButton::clicked, this, [this] { Add(); });
    connect(imgSave, &QToolButton::clicked, this, [this] { Save(); });
    connect(imgDel, &QToolButton::clicked, this, [this] { Delete(); });

    LstActvs = new QTreeWidget(this);
    LstActvs->setObjectName(QStringLiteral("LstActvs"));
    LstActvs->setRootIsDecorated(false);
    LstActvs->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstActvs->setColumnCount(4);
    LstActvs->setHeaderLabels({GetTextOrEnglish(114), GetTextOrEnglish(136), GetTextOrEnglish(204), QString()});
    // The last column carries the packed value and has no width, so the operator does not see it.
    // RowClick reads the value back from there.
    LstActvs->setColumnWidth(3, 0);
    LstActvs->header()->setStretchLastSection(false);
    layout->addWidget(LstActvs, 1);
    connect(LstActvs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { RowClick(row); });
}

bool ActivationsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The selection waits for the next turn of the event loop, because the mouse press that gave
    // the focus would otherwise place the cursor and clear it. With txt_nm as the timer's context,
    // nothing runs if the box is gone by then.
    if (watched == txt_nm && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txt_nm, [box = txt_nm] { box->selectAll(); });
    return PropertyPage::eventFilter(watched, event);
}

void ActivationsPage::resizeEvent(QResizeEvent* event)
{
    PropertyPage::resizeEvent(event);
    // The name column gets what the other columns and the fixed allowances leave: a list 400 wide
    // with two columns of 100 leaves 400 - 17 - 100 - 69 - 100 = 114. When nothing is left, the
    // column keeps its width.
    const int first = LstActvs->width() - 17 - LstActvs->columnWidth(1) - 23 - 23 - 23 - LstActvs->columnWidth(2);
    if (first > 0)
        LstActvs->setColumnWidth(0, first);
}

// Takes the number of a language text, not the text itself.
void ActivationsPage::warn(std::int32_t text)
{
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(901), GetTextOrEnglish(text),
                                    QMessageBox::Ok);
}

// ---------------------------------------------------------------------------
// Binding.

void ActivationsPage::bindCam(mrv::brennix::C_DBCam& record)
{
    // Set before the rows are bound, since the scale, the icons and the log texts all depend on
    // it.
    camera_ = true;
    ownerName_ = record.Nm;
    outputs_.clear();
    try {
        portCam_ = record.Hawkridge().PortCam();
    } catch (...) {
        // A camera whose output count cannot be read still opens: it lists no numbered outputs,
        // but the brand's extra entries below are added all the same.
        portCam_ = 0;
    }
    // The text-138 output and the S.O.S. command keep 17 and 18 whatever the
    // camera's output count (the panel and the drivers read them so); the
    // other entries are numbered by position past those two, so that no two
    // entries share a number.
    const bool axis = record.Brand == QLatin1String("AXIS");
    const bool truen = record.Brand == QLatin1String("TRUEN");
    int next = 0;
    // Hands out the next free stored number, stepping over the reserved ones. On an AXIS camera
    // with 4 outputs these take 0 to 3, the first 13 ZEMB entries take 4 to 16, and the last three
    // take 19, 20 and 21. On a TRUEN camera 17 alone is skipped.
    const auto positional = [&] {
        while (((axis || truen) && next == kCameraText138Output) || (axis && next == kCameraSosOutput))
            ++next;
        return next++;
    };
    for (int n = 1; n <= portCam_; ++n)
        outputs_.push_back({GetTextOrEnglish(21950) + QLatin1Char(' ') + QString::number(n), positional()});
    if (axis) {
        for (int n = 1; n <= 16; ++n)
            outputs_.push_back({QStringLiteral("ZEMB ") + GetTextOrEnglish(103) + QLatin1Char(' ') + two(n),
                                positional()});
        outputs_.push_back({GetTextOrEnglish(138), kCameraText138Output});
        outputs_.push_back({QStringLiteral("S.O.S."), kCameraSosOutput});
    } else if (truen) {
        outputs_.push_back({GetTextOrEnglish(138), kCameraText138Output});
    }
    // The combo box is filled in the order of outputs_, so its index serves as the position that
    // storedOutput and positionOf work with.
    for (const Entry& e : outputs_)
        CmbActvs->addItem(e.text);
    if (CmbActvs->count() > 0)
        CmbActvs->setCurrentIndex(0);
    bindRows(record.actvsCll());
}

void ActivationsPage::bindDev(mrv::brennix::C_DBIODevice& record)
{
    camera_ = false;
    ownerName_ = record.Nm;
    outputs_.clear();
    auto& props = record.DevProps();
    const int per = props.InputsPerModule();
    const int count = props.OutputCount();
    // A model without ports per module lists no outputs (nothing to divide by).
    for (int n = 0; per > 0 && n < count; ++n) {
        // Modules count from 1 and ports from 0: with 8 ports per module, n = 10 is shown as D 02
        // - P 02. The stored number stays n, which runs on across the modules.
        const QString text = props.ModuleCount() > 1
                                 ? QStringLiteral("D %1 - P %2").arg(two(n / per + 1), two(n % per))
                                 : GetTextOrEnglish(103) + QLatin1Char(' ') + QString::number(n % per);
        outputs_.push_back({text, n});
    }
    for (const Entry& e : outputs_)
        CmbActvs->addItem(e.text);
    if (CmbActvs->count() > 0)
        CmbActvs->setCurrentIndex(0);
    bindRows(record.actvsCll());
}

// Needs camera_, portCam_ and outputs_ already set, as they decide how a value is decoded, named
// and pictured. The rows share the record's own activation objects, so those must not be changed
// in place while editing.
void ActivationsPage::bindRows(mrv::brennix::Collection<mrv::brennix::C_Actvs>& activations)
{
    const auto scale = camera_ ? ActivationScale::Camera : ActivationScale::Device;
    // The collection counts from 1.
    for (int i = 1; i <= activations.Count(); ++i) {
        const auto activation = activations.Item(i);
        const ActivationValue v = ActivationValue::Decode(activation->actv, scale);
        const int position = positionOf(v.output);
        // An activation on an output the list does not have still gets a row, shown as # and its
        // number, so that collecting does not drop it.
        const QString outputText = position >= 0 ? outputs_[static_cast<std::size_t>(position)].text
                                                 : QStringLiteral("#%1").arg(v.output);
        addRow(activation, outputText, modeText(v.mode));
    }
}

int ActivationsPage::storedOutput(int position) const
{
    return position >= 0 && position < static_cast<int>(outputs_.size()) ? outputs_[static_cast<std::size_t>(position)].stored
                                                                          : -1;
}

int ActivationsPage::positionOf(int output) const
{
    for (std::size_t i = 0; i < outputs_.size(); ++i)
        if (outputs_[i].stored == output)
            return static_cast<int>(i);
    return -1;
}

QString ActivationsPage::modeText(int mode) const
{
    // The names come from the radio buttons' captions, so a row and the button that made it read
    // the same.
    switch (mode) {
    case ActSimple:
        return GetTextOrEnglish(357);
    case ActOn:
        return OptOn->text();
    case ActOff:
        return OptOff->text();
    case ActOnOffPulse:
        return OptONOFF->text();
    case ActOffOnPulse:
        return OptOFFON->text();
    default:
        return QString::number(mode); // a mode this suite does not run
    }
}

// Compares the whole packed value, not the decoded output: a simple 17 gets picture 2, while
// 100017, which switches the same output on, gets 5. The camera's own outputs come first; with 4
// of them, 3 gets picture 4 and 6 gets picture 1.
int ActivationsPage::icon(std::int32_t value) const
{
    const auto scale = camera_ ? ActivationScale::Camera : ActivationScale::Device;
    const bool advanced = value >= ActivationModeFactor(scale);
    if (!camera_)
        return advanced ? 5 : 1;
    if (value < portCam_)
        return 4;
    if (value == kCameraText138Output)
        return 2;
    if (value == kCameraSosOutput)
        return 3;
    return advanced ? 5 : 1;
}

int ActivationsPage::rowIcon(const QTreeWidgetItem* row) { return row ? row->data(0, kIconRole).toInt() : 0; }

// Adds the row and its working_ entry together, both at the end.
void ActivationsPage::addRow(const std::shared_ptr<mrv::brennix::C_Actvs>& activation, const QString& outputText,
                      const QString& mode)
{
    // The counter only goes up, so the tag of a deleted row is not given out again and a tag finds
    // one entry at most.
    const QString tag = QStringLiteral("A") + QString::number(counter_++);
    auto* row = new QTreeWidgetItem(LstActvs, {activation->Nm, outputText, mode, QString::number(activation->actv)});
    row->setData(0, kTagRole, tag);
    const int n = icon(activation->actv);
    row->setData(0, kIconRole, n);
    row->setIcon(0, rowPicture(n));
    working_.emplace_back(tag, activation);
}

std::vector<std::shared_ptr<mrv::brennix::C_Actvs>> ActivationsPage::working() const
{
    std::vector<std::shared_ptr<mrv::brennix::C_Actvs>> out;
    for (const auto& w : working_)
        out.push_back(w.second);
    return out;
}

// ---------------------------------------------------------------------------
// Editing.

void ActivationsPage::updateOptions()
{
    // The length box opens for the two pulse modes alone, as the length has no effect on plain on
    // and off.
    const bool advanced = chkAdvanced->isChecked();
    for (QRadioButton* o : {OptOn, OptOff, OptONOFF, OptOFFON})
        o->setEnabled(advanced);
    txtLen->setEnabled(advanced && (OptONOFF->isChecked() || OptOFFON->isChecked()));
}

// Reads the texts from the row itself, so it must be called before the row is deleted.
QStringList ActivationsPage::logParts(const QTreeWidgetItem* row) const
{
    return {GetTextOrEnglish(136), row->text(0) + QLatin1Char(' ') + row->text(1) + QLatin1Char(' ') + row->text(2)};
}

// Serves both a new activation and, when pendingReplace_ is set, a replacement. A refusal warns
// and returns with the fields as typed, so the operator can correct them.
void ActivationsPage::Add()
{
    // Everything is checked before anything changes, so that a refused
    // replacement keeps the activation it would have replaced.
    const QString name = txt_nm->text();
    if (name.isEmpty()) {
        warn(1020);
        return;
    }
    // Gives -1 when nothing is selected, as after a click on a row whose output is not in the
    // list; the operator must then choose an output first.
    const int output = storedOutput(CmbActvs->currentIndex());
    if (output < 0) {
        warn(21901);
        return;
    }
    int mode = ActSimple, length = 0;
    QString mode_ = GetTextOrEnglish(357);
    if (chkAdvanced->isChecked()) {
        mode = OptOn->isChecked() ? ActOn : OptOff->isChecked() ? ActOff : OptONOFF->isChecked() ? ActOnOffPulse
                                                                                                  : ActOffOnPulse;
        bool numeric = false;
        length = txtLen->text().trimmed().toInt(&numeric);
        // An empty or unreadable length counts as 5, the value the box starts with. A negative one
        // such as -1 does parse and is refused below.
        if (!numeric)
            length = 5;
        if (length < 0 || length > kLongestLength) {
            warn(21902);
            return;
        }
        mode_ = modeText(mode);
    }
    const auto scale = camera_ ? ActivationScale::Camera : ActivationScale::Device;
    // The length is packed for plain on and off as well: on, length 5, output 7 gives 100507 on
    // the camera scale. Encoding fails when the output has no room, for instance stored number 100
    // on a camera.
    const auto value = EncodeActivation(mode, length, output, scale);
    if (!value) {
        warn(21901);
        return;
    }
    if (pendingReplace_) {
        // Save: the old row goes only now that the new one is sound.
        QTreeWidgetItem* old = pendingReplace_;
        // Cleared before the row is deleted, so the member does not point at a deleted item.
        pendingReplace_ = nullptr;
        const QString tag = old->data(0, kTagRole).toString();
        std::erase_if(working_, [&](const auto& w) { return w.first == tag; });
        // Deleting the item also takes it out of LstActvs. The replacement is appended, so a saved
        // activation moves to the end of the list and of working_.
        delete old;
    }
    auto activation = std::make_shared<mrv::brennix::C_Actvs>();
    activation->Nm = name;
    activation->actv = *value;
    addRow(activation, CmbActvs->currentText(), mode_);
    // addRow appends, so the last top-level item is the row just made.
    QStringList parts = logParts(LstActvs->topLevelItem(LstActvs->topLevelItemCount() - 1));
    parts << (camera_ ? GetTextOrEnglish(144) : QStringLiteral("Net-ZEMB")) << ownerName_;
    editLog().write(5057, parts);
    txt_nm->clear();
    chkAdvanced->setChecked(false);
    updateOptions();
}

// Replaces the selected row by running Add with that row marked. Add builds a new activation
// object and leaves the old one unchanged, as the record may still hold it.
void ActivationsPage::Save()
{
    QTreeWidgetItem* row = LstActvs->currentItem();
    // The current item can remain set while it is not selected, so both are checked.
    if (!row || !row->isSelected())
        return;
    pendingReplace_ = row;
    Add();
    // Needed when Add refused the values: a mark left behind would make the next plain Add replace
    // this row.
    pendingReplace_ = nullptr;
}

// Removes the activation from the page alone; the record keeps it until the page is collected.
void ActivationsPage::Delete()
{
    QTreeWidgetItem* row = LstActvs->currentItem();
    if (!row || !row->isSelected())
        return;
    const QString tag = row->data(0, kTagRole).toString();
    std::erase_if(working_, [&](const auto& w) { return w.first == tag; });
    QStringList parts = logParts(row);
    parts << (camera_ ? GetTextOrEnglish(144) : QStringLiteral("Net-ZEMB")) + ownerName_;
    editLog().write(5059, parts);
    // Comes after the tag and the log texts have been read from the row.
    delete row;
    txt_nm->clear();
}

// Loads a row into the fields, from where Save can replace it or Add can make a variant of it.
void ActivationsPage::RowClick(QTreeWidgetItem* row)
{
    if (!row)
        return;
    txt_nm->setText(row->text(0));
    bool ok = false;
    const std::int32_t value = row->text(3).toInt(&ok);
    if (!ok)
        return;
    const auto scale = camera_ ? ActivationScale::Camera : ActivationScale::Device;
    const ActivationValue v = ActivationValue::Decode(value, scale);
    // An output missing from the list gives -1, which leaves the combo box with no selection.
    CmbActvs->setCurrentIndex(positionOf(v.output));
    // A simple value leaves the length and mode fields as they were, since they are disabled and
    // not used for it.
    if (!v.advanced()) {
        chkAdvanced->setChecked(false);
    } else {
        txtLen->setText(QString::number(v.length));
        // A mode outside the four known ones leaves the checked button alone, so saving such a row
        // stores the mode shown by the buttons.
        if (QRadioButton* o = v.mode == ActOn    ? OptOn
                              : v.mode == ActOff ? OptOff
                              : v.mode == ActOnOffPulse ? OptONOFF
                              : v.mode == ActOffOnPulse ? OptOFFON
                                                        : nullptr)
            o->setChecked(true);
        chkAdvanced->setChecked(true);
    }
    updateOptions();
}

// ---------------------------------------------------------------------------
// Handing back.

std::int16_t ActivationsPage::collectCam(mrv::brennix::C_DBCam& record)
{
    // Clearing the record does not destroy the activations still wanted, because working_ shares
    // ownership of them. Adding them in order makes the record follow the working list.
    record.ClearActvs();
    for (const auto& w : working_)
        record.actvsCll().Add(w.second);
    return 0;
}

// The same exchange for a device; the values were already packed on the device scale by Add or
// came from the record unchanged.
std::int16_t ActivationsPage::collectDev(mrv::brennix::C_DBIODevice& record)
{
    record.ClearActvs();
    for (const auto& w : working_)
        record.actvsCll().Add(w.second);
    return 0;
}

} // namespace mrv::client
