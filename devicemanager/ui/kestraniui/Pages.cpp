/*
 * Connects the alarm configuration held in an AlarmAppModel to what the user sees: help text,
 * boxes for the general settings, a list of input events and a transfer log. The settings boxes
 * write to the model whenever their text changes, while event rows reach it through sensor numbers
 * kept as item tags such as S17. On the events page FillSelectors works out the unit's geometry
 * first, and both FillEventList and the click handlers depend on it. The transfer runs inside the
 * button's click handler, with busy_ set and the toolbar disabled until it returns.
 */
#include "kestraniui/Pages.h"

#include "kestraniui/ActionEditor.h"
#include "kestraniui/FrmSens.h"
#include "kestraniui/frmmain.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/RtfText.h"

#include "Falloway/CCamQuery.h"
#include "Gavrel/CGavrel.h"
#include "camera/C_DBIODevice.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/StartKit.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::kestrani {

// ---- Assistant -----------------------------------------------------------

FrmAssist0::FrmAssist0(QWidget* parent) : Page(parent), txt_(new QTextEdit(this))
{
    setObjectName(QStringLiteral("FrmAssist0"));
    setAutoFillBackground(true);
    txt_->setObjectName(QStringLiteral("Txt"));
    txt_->setFrameShape(QFrame::NoFrame);
}

// index_ takes the number before the range check, so index() reports the last request even when no
// text was loaded for it. A number outside 0 to 4, a file that does not open or an empty
// conversion leaves the text already shown as it is.
void FrmAssist0::XLoadAssist(int index)
{
    index_ = index;
    static const char* const kNames[] = {"as0", "as1", "as2", "as3", "as4"};
    if (index < 0 || index > 4)
        return;
    QFile file(mrv::windows::StartKit::ProgramFolder() + QLatin1Char('/') + QLatin1String(kNames[index])
               + mdl_main::LanguageCode() + QStringLiteral(".rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // At most 4 MiB is read, which bounds the memory a huge file can take; whatever lies beyond is
    // cut off before the conversion. The size is passed on with the pointer, so a zero byte does
    // not end the text early.
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    const QString html = RtfToHtml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!html.isEmpty())
        txt_->setHtml(html);
}

void FrmAssist0::resizeEvent(QResizeEvent*) { txt_->setGeometry(0, 0, width(), height()); }

// ---- General settings ------------------------------------------------------

namespace {

// The object name is the key box() searches by, so it has to be unique within the page. The
// returned box belongs to its Qt parent and must not be deleted by the caller.
QLineEdit* addBox(QGridLayout* grid, int row, const QString& caption, const char* name, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

} // namespace

FrmGen::FrmGen(AlarmAppModel& model, QWidget* parent) : Page(parent), model_(model)
{
    setObjectName(QStringLiteral("FrmGen"));
    auto* top = new QVBoxLayout(this);

    auto* sms = new QGroupBox(QStringLiteral("352"), this);
    auto* smsGrid = new QGridLayout(sms);
    auto* smsText = new QLabel(sms);
    smsText->setObjectName(QStringLiteral("lblSMS"));
    smsText->setWordWrap(true);
    smsGrid->addWidget(smsText, 0, 0, 1, 2);
    QLineEdit* pin = addBox(smsGrid, 1, QStringLiteral("PIN:"), "txtPIN0", sms);
    QLineEdit* confirm = addBox(smsGrid, 2, QStringLiteral("201:"), "txtPIN1", sms);
    // The two entries are not compared while they are typed. FrmConnect::CmdAdd_Click does that
    // before a transfer, so the model may hold a PIN and a confirmation that differ.
    for (QLineEdit* b : {pin, confirm}) {
        b->setMaxLength(10);
        b->setEchoMode(QLineEdit::Password);
        b->setAlignment(Qt::AlignRight);
    }
    top->addWidget(sms);

    // The device's e-mail settings are kept as read but not offered here.
    auto* mail = new QGroupBox(QStringLiteral("147"), this);
    mail->setObjectName(QStringLiteral("FrameMail"));
    auto* mailGrid = new QGridLayout(mail);
    auto* mailText = new QLabel(mail);
    mailText->setObjectName(QStringLiteral("lblMail"));
    mailGrid->addWidget(mailText, 0, 0, 1, 2);
    QLineEdit* smtp = addBox(mailGrid, 1, QStringLiteral("148:"), "txtSMTP", mail);
    QLineEdit* smtpPort = addBox(mailGrid, 2, QStringLiteral("106:"), "txtSMTPPort", mail);
    smtpPort->setMaxLength(3);
    smtpPort->setAlignment(Qt::AlignRight);
    QLineEdit* from = addBox(mailGrid, 3, QStringLiteral("149:"), "txtFromAddr", mail);
    QLineEdit* reply = addBox(mailGrid, 4, QStringLiteral("150:"), "txtReplyAddr", mail);
    // Hiding the group does not cut it off: its boxes are filled and bound below like the visible
    // ones, so a text the program sets in them reaches the model too.
    mail->hide();
    top->addWidget(mail);

    auto* cid = new QGroupBox(QStringLiteral("ContactID"), this);
    auto* cidGrid = new QGridLayout(cid);
    QLineEdit* head = addBox(cidGrid, 0, QStringLiteral("343:"), "txtCIDHeader", cid);
    QLineEdit* client = addBox(cidGrid, 1, QStringLiteral("344:"), "txtClientNum", cid);
    QLineEdit* craIp = addBox(cidGrid, 2, QStringLiteral("IP CRA:"), "txtCRAIP", cid);
    QLineEdit* craPort = addBox(cidGrid, 3, QStringLiteral("345:"), "txtCRAPort", cid);
    top->addWidget(cid);
    top->addStretch();

    // Each box writes its value through the model's one edit.
    const auto bind = [this](QLineEdit* box, std::string GeneralSettings::*field) {
        // The outer lambda copies the member pointer, because it outlives this constructor. The
        // inner one refers to text by reference and is therefore only valid if editGeneral runs it
        // before returning.
        connect(box, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            model_.editGeneral([&](GeneralSettings& g) { g.*field = text.toStdString(); });
        });
    };
    const GeneralSettings g = model_.general();
    const std::pair<QLineEdit*, std::string GeneralSettings::*> fields[] = {
        {smtpPort, &GeneralSettings::SMTPP}, {smtp, &GeneralSettings::SMTPH},
        {from, &GeneralSettings::SNDADDR},   {reply, &GeneralSettings::RPLYADDR},
        {head, &GeneralSettings::CIDHEAD},   {client, &GeneralSettings::CLIENTNUM},
        {craIp, &GeneralSettings::CRAIP},    {craPort, &GeneralSettings::CRAPORT},
        {pin, &GeneralSettings::PIN},        {confirm, &GeneralSettings::PINConfirm}};
    // Filling the boxes stores nothing new: the values go in before the
    // boxes are bound (the model's saved state stays as it was).
    for (const auto& [box, field] : fields)
        box->setText(QString::fromStdString(g.*field));
    // A value longer than its box allows is cut by setText: an SMTPP of 2525 shows as 252. As
    // nothing is bound until this loop, the model keeps 2525 until the text of that box changes.
    for (const auto& [box, field] : fields)
        bind(box, field);
    smsText->setText(Text(353));
    mailText->setText(Text(140));
    mrv::lang::mdl_ml::TranslateForm(this);
}

// The search goes down through the group boxes, so nested boxes are found as well. An unknown
// name, or one that belongs to another kind of widget, gives null.
QLineEdit* FrmGen::box(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

// ---- Input events ----------------------------------------------------------

namespace {

QIcon pageIcon(const char* key) { return mrv::windows::IconTable::icon(QLatin1String(key), QStringLiteral("kestrani")); }

QString edgeText(int edge) { return edge == 0 ? QStringLiteral("1 -> 0") : QStringLiteral("0 -> 1"); }

// The number after the tag's letter; false when there is none.
bool tagNumber(const QVariant& tag, QChar letter, int& out)
{
    const QString t = tag.toString().trimmed();
    if (!t.startsWith(letter))
        return false;
    bool ok = false;
    // "D12" gives 12 and "S-3" gives -3, so callers that need a range check it themselves. When
    // the conversion fails, out becomes 0, which is also a valid number; only the returned flag
    // tells the two apart.
    out = t.mid(1).toInt(&ok);
    return ok;
}

} // namespace

// FillSelectors has to run before FillEventList, which decodes sensor numbers with geometry_ and,
// for the virtual module, looks up input names in the port selector. Both need the widgets created
// above them.
frmEventos::frmEventos(AlarmAppModel& model, QWidget* parent) : Page(parent), model_(model)
{
    setObjectName(QStringLiteral("frmEventos"));
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("Picture1"));
    auto* bar = new QHBoxLayout(bar_);
    bar->setContentsMargins(4, 4, 4, 4);
    edge_ = new QComboBox(bar_);
    edge_->setObjectName(QStringLiteral("cmbEdge"));
    device_ = new QComboBox(bar_);
    device_->setObjectName(QStringLiteral("cmbDevice"));
    port_ = new QComboBox(bar_);
    port_->setObjectName(QStringLiteral("cmbPort"));
    for (QComboBox* c : {edge_, device_, port_}) {
        c->setMinimumWidth(110);
        // A choice shows whole: the selector as wide as its longest.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        bar->addWidget(c);
    }
    // The device and input selectors take a choice from their lists only.
    device_->installEventFilter(this);
    port_->installEventFilter(this);
    add_ = new QToolButton(bar_);
    add_->setObjectName(QStringLiteral("imgBajar"));
    add_->setIcon(mrv::windows::IconTable::icon(QStringLiteral("arrowdown")));
    add_->setAutoRaise(true);
    add_->setToolTip(Text(302));
    del_ = new QToolButton(bar_);
    del_->setObjectName(QStringLiteral("imgDel"));
    del_->setIcon(mrv::windows::IconTable::icon(QStringLiteral("del")));
    del_->setAutoRaise(true);
    del_->setToolTip(Text(218));
    bar->addWidget(add_);
    bar->addWidget(del_);
    bar->addStretch();
    bar_->adjustSize();

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvwCargaEventos"));
    list_->setHeaderLabels({Text(349), Text(100), Text(106)});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    connect(add_, &QToolButton::clicked, this, &frmEventos::imgBajar_Click);
    connect(del_, &QToolButton::clicked, this, &frmEventos::imgDel_Click);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { lvwCargaEventos_DblClick(); });

    FillSelectors();
    FillEventList();
    mrv::lang::mdl_ml::TranslateForm(this);
}

// Before there is a main window, or without one, a fixed caption stands in, so message boxes still
// have a title.
QString frmEventos::title() const
{
    const frmmain* w = mdl_main::MainWindow();
    return w ? w->Caption() : QStringLiteral("Net-ZEMB Manager");
}

// Items are appended and the selectors are not emptied first, so a second call on the same page
// would double them. The item data carry tags (E0, D2, P5) that imgBajar_Click turns back into
// numbers, so the visible texts can change without touching the numbering.
void frmEventos::FillSelectors()
{
    // The unit's properties anew from the current record at every build.
    const mrv::brennix::C_DBIODevice& dev = mdl_main::Device();
    mrv::gavrel::CGavrel props;
    props.setBrand(dev.Brand.toStdString());
    props.setModel(dev.Model.toStdString());
    props.LoadProperties();
    geometry_ = GeometryOf(props);
    // The comparison is made in upper case, so the letter case in the device record does not
    // matter. FillEventList uses the same flag to choose between input names and input numbers.
    virtual_ = dev.Model.toUpper() == QLatin1String("MORVANE VIRTUAL ZEMB");

    if (geometry_.falling)
        edge_->addItem(pageIcon("edge0"), edgeText(0), QStringLiteral("E0"));
    if (geometry_.rising)
        edge_->addItem(pageIcon("edge1"), edgeText(1), QStringLiteral("E1"));
    // The upper bound is exclusive: with firstDevice 1 and devices 3 the choices are D1, D2 and
    // D3. With devices 0 the selector stays empty and no event can be added.
    for (int d = geometry_.firstDevice; d < geometry_.firstDevice + geometry_.devices; ++d)
        device_->addItem(pageIcon("unit"), Text(100) + QLatin1Char(' ') + QString::number(d), QStringLiteral("D%1").arg(d));
    if (virtual_) {
        // The virtual module's inputs are its rows of vzembin; only those the
        // module can number (0 to I - 1) are offered (the negative ones are
        // other devices' virtual inputs).
        geometry_.inputNumbers.clear();
        mrv::brennix::C_Rcd rcd;
        try {
            // A result other than 0 is treated as a failed open: the loop is skipped and the
            // module ends up with no inputs to choose.
            if (rcd.OpenRcd(mrv::brennix::Sql("select id,name from vzembin order by id asc"), mdl_main::Db(), 3) == 0) {
                for (; !rcd.RECEOF(); rcd.MoveNext()) {
                    const int id = rcd.Values(QStringLiteral("id")).toInt();
                    // With inputs at 8, the ids 0 and 7 are kept while -1 and 8 are passed over.
                    // The continue still goes through MoveNext, so the loop advances.
                    if (id < 0 || id >= geometry_.inputs)
                        continue;
                    const QVariant name = rcd.Values(QStringLiteral("name"));
                    port_->addItem(pageIcon("input"), name.isNull() ? QString() : name.toString(),
                                   QStringLiteral("P%1").arg(id));
                    // The geometry lists just the ids put in the selector, so the check below
                    // judges the same inputs the user can choose.
                    geometry_.inputNumbers.push_back(id);
                }
            }
        } catch (const std::exception&) {
            // What was read stays offered.
        }
        rcd.CloseRcd();
    } else {
        for (int p : geometry_.inputNumbers)
            port_->addItem(pageIcon("input"), Text(106) + QLatin1Char(' ') + QString::number(p), QStringLiteral("P%1").arg(p));
    }
    // This has to follow the branch above, which may replace inputNumbers. A non-empty result does
    // not stop the page from opening; it makes imgBajar_Click refuse to add events.
    geometryError_ = QString::fromStdString(CheckEventGeometry(geometry_));
    // A combo box selects its first item by itself when items are added to an empty one. Clearing
    // the choice makes the user pick all three parts, since imgBajar_Click does nothing while one
    // of the texts is empty.
    edge_->setCurrentIndex(-1);
    device_->setCurrentIndex(-1);
    port_->setCurrentIndex(-1);
    // The lists' rows are drawn as menu rows, wider than the selector's own
    // measure of its texts: the list takes the width its rows ask for, or
    // it cuts a long name in its middle.
    for (QComboBox* c : {edge_, device_, port_}) {
        QAbstractItemView* list = c->view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                              list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    }
}

// Rows are appended for the sensors that hold actions, in order of sensor number. The list is not
// cleared first, so this is meant for a freshly built list.
void frmEventos::FillEventList()
{
    for (int i = 0; i < kSensorCount; ++i) {
        if (model_.sensor(i).ActionCount == 0)
            continue;
        auto* row = new QTreeWidgetItem(list_);
        // The tag is set before decoding so that a row whose number cannot be decoded can still be
        // edited and deleted: both handlers work from the tag and not from the column texts.
        row->setData(0, Qt::UserRole, QStringLiteral("S%1").arg(i));
        InputEvent e;
        if (!DecodeInputEvent(geometry_, i, e)) {
            // A number this unit's choices do not make (read from a file for
            // another unit, say) is listed by itself, so its actions stay in
            // reach.
            row->setText(0, Text(119) + QLatin1Char(' ') + QString::number(i));
            continue;
        }
        row->setText(0, edgeText(e.edge));
        row->setIcon(0, pageIcon(e.edge == 0 ? "edge0" : "edge1"));
        row->setText(1, Text(100) + QLatin1Char(' ') + QString::number(e.device));
        if (virtual_) {
            // An input that is no longer among the offered ones gives -1, and its cell stays blank
            // while the row itself remains usable.
            const int at = port_->findData(QStringLiteral("P%1").arg(e.input));
            row->setText(2, at >= 0 ? port_->itemText(at) : QString());
        } else {
            row->setText(2, Text(106) + QLatin1Char(' ') + QString::number(e.input));
        }
    }
}

// Only the argument is trimmed; the stored tags are built without blanks. The match is exact, so
// "S1" does not find "S12".
bool frmEventos::IsListed(const QString& tag) const
{
    const QString t = tag.trimmed();
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->data(0, Qt::UserRole).toString() == t)
            return true;
    return false;
}

// Adds a row for the chosen edge, device and input, but leaves the model untouched. A row that
// never gets actions is therefore gone when the page is next built, because FillEventList skips
// sensors with an ActionCount of 0.
void frmEventos::imgBajar_Click()
{
    if (edge_->currentText().isEmpty() || device_->currentText().isEmpty() || port_->currentText().isEmpty())
        return;
    if (!geometryError_.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, title(),
                                        Text(911) + QStringLiteral(" (") + geometryError_ + QLatin1Char(')'),
                                        QMessageBox::Ok);
        return;
    }
    InputEvent e;
    if (!tagNumber(edge_->currentData(), QLatin1Char('E'), e.edge)
        || !tagNumber(device_->currentData(), QLatin1Char('D'), e.device)
        || !tagNumber(port_->currentData(), QLatin1Char('P'), e.input))
        return;
    const std::int64_t index = EncodeInputEvent(geometry_, e);
    // The index stays 64 bits wide until it has been checked, so a large product is not narrowed
    // into a valid-looking sensor number. The valid numbers are 0 to kSensorCount - 1.
    if (index < 0 || index >= kSensorCount)
        return;
    const QString tag = QStringLiteral("S%1").arg(index);
    // Two rows with one tag would stand for the same sensor, so a repeated choice is ignored
    // without a message.
    if (IsListed(tag))
        return;
    auto* row = new QTreeWidgetItem(list_);
    row->setText(0, edge_->currentText());
    row->setIcon(0, edge_->itemIcon(edge_->currentIndex()));
    row->setText(1, device_->currentText());
    row->setText(2, port_->currentText());
    row->setData(0, Qt::UserRole, tag);
}

// Takes the first selected row only. The tag is checked against the sensor range before it is used
// to reach into the model.
void frmEventos::imgDel_Click()
{
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list_->topLevelItemCount() && !row; ++i)
        if (list_->topLevelItem(i)->isSelected())
            row = list_->topLevelItem(i);
    int sensor = 0;
    if (!row || !tagNumber(row->data(0, Qt::UserRole), QLatin1Char('S'), sensor) || sensor < 0
        || sensor >= kSensorCount)
        return;
    // An event with actions is not dropped without asking.
    if (model_.sensor(sensor).ActionCount != 0) {
        const auto answer = mrv::login::messageBoxes().show(this, QMessageBox::Question, Text(823), Text(822),
                                                            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        model_.ClearSensor(sensor);
    }
    // Deleting a tree item also takes it out of its tree, so no separate removal is needed. A
    // refusal returns earlier, which keeps row and actions together.
    delete row;
}

void frmEventos::lvwCargaEventos_DblClick()
{
    QTreeWidgetItem* row = list_->currentItem();
    // The current item can be one that is not selected, for example after the selection was
    // cleared. The first selected row is then used, or none at all.
    if (!row || !row->isSelected()) {
        const QList<QTreeWidgetItem*> selected = list_->selectedItems();
        row = selected.isEmpty() ? nullptr : selected.first();
    }
    int sensor = 0;
    if (!row || !tagNumber(row->data(0, Qt::UserRole), QLatin1Char('S'), sensor) || sensor < 0
        || sensor >= kSensorCount)
        return;
    // The editor lives on the stack until RunModal returns. ClaveSens has to be set before Load,
    // as neither Load nor RunModal is passed the sensor number.
    FrmSens editor(model_, this);
    editor.ClaveSens = static_cast<std::int16_t>(sensor);
    editor.Load();
    EditorFactory::RunModal(editor);
}

// Returning true swallows the key press before the combo box sees it, so typing cannot change the
// choice. Mouse events, and events of other widgets, go on to the base class.
bool frmEventos::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == device_ || watched == port_) && event->type() == QEvent::KeyPress)
        return true;
    return Page::eventFilter(watched, event);
}

// The bar gets the height it asks for and the list the rest. On a page 30 high with a bar of 34
// the difference is -4, and the list gets 0 instead of a negative height.
void frmEventos::resizeEvent(QResizeEvent*)
{
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    list_->setGeometry(0, bar_->height(), width(), std::max(0, height() - bar_->height()));
}

// ---- Connect and transfer ----------------------------------------------------

FrmConnect::FrmConnect(AlarmAppModel& model, mrv::falloway::CCamQuery& query, const DeviceEndpoint& device,
                       QWidget* toolbar, const QString& title, QWidget* parent)
    : Page(parent), model_(model), query_(query), device_(device), toolbar_(toolbar), title_(title)
{
    setObjectName(QStringLiteral("FrmConnect"));
    auto* top = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Net-ZEMB"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    auto* grid = new QGridLayout(frame);
    QLineEdit* ip = addBox(grid, 0, QStringLiteral("105:"), "IPTxt1", frame);
    QLineEdit* port = addBox(grid, 1, QStringLiteral("106:"), "TxtPort", frame);
    QLineEdit* user = addBox(grid, 2, QStringLiteral("107:"), "TxtUsr", frame);
    QLineEdit* password = addBox(grid, 3, QStringLiteral("108:"), "TxtPwd", frame);
    for (QLineEdit* b : {ip, port, user, password})
        b->setReadOnly(true);
    port->setAlignment(Qt::AlignCenter);
    port->setMaxLength(5);
    port->setText(QStringLiteral("80"));
    password->setEchoMode(QLineEdit::Password);
    add_ = new QPushButton(QStringLiteral("305"), frame);
    add_->setObjectName(QStringLiteral("CmdAdd"));
    grid->addWidget(add_, 4, 1, Qt::AlignRight);
    top->addWidget(frame);
    auto* running = new QGroupBox(QStringLiteral("137"), this);
    running->setObjectName(QStringLiteral("Frame3"));
    auto* runLayout = new QVBoxLayout(running);
    log_ = new QTextEdit(running);
    log_->setObjectName(QStringLiteral("TxtMsg"));
    log_->setReadOnly(true);
    runLayout->addWidget(log_);
    top->addWidget(running, 1);

    // The boxes only display the values: device_ is the page's own copy, and the address, user and
    // password for the transfer come from there. Without an address they stay blank and the port
    // shows 80.
    if (!device_.address.isEmpty()) {
        ip->setText(device_.address);
        port->setText(QString::number(device_.port));
        user->setText(device_.user);
        password->setText(device_.password);
    }
    connect(add_, &QPushButton::clicked, this, &FrmConnect::CmdAdd_Click);
    mrv::lang::mdl_ml::TranslateForm(this);
}

QLineEdit* FrmConnect::box(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

// insertPlainText writes at the caret and would replace a selection. Moving to the end first keeps
// lines in order even if the user has clicked into the log; the second move scrolls the new line
// into view.
void FrmConnect::AddLogLine(const QString& text)
{
    log_->moveCursor(QTextCursor::End);
    log_->insertPlainText(text + QStringLiteral("\n"));
    log_->moveCursor(QTextCursor::End);
}

void FrmConnect::CmdAdd_Click()
{
    if (busy_ || box("IPTxt1")->text() == QLatin1String("0.0.0.0"))
        return;
    // The check comes before the log is cleared, so a mismatch leaves the lines of the previous
    // run readable.
    if (model_.general().PIN != model_.general().PINConfirm) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, title_, Text(828),
                                        QMessageBox::Ok);
        return;
    }
    log_->clear();
    // busy_ is set before any events are processed, so a nested call to this handler returns at
    // once, and Busy() reports the transfer from the start.
    busy_ = true;
    setCursor(Qt::WaitCursor);
    if (toolbar_)
        toolbar_->setEnabled(false);
    // Run works on this same thread, so the log would not repaint until it ended. Processing
    // events after each line shows progress, while user input is held back so that no click lands
    // in the middle of the transfer.
    AlarmAppUploader uploader(query_, [this](const QString& line) {
        AddLogLine(line);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    uploader.setRelayPauseMs(relayPauseMs_);
    // The transfer gets a copy, so the port taken from the box does not alter device_. A text of "
    // 8080 " gives 8080, and one that is no number gives 0.
    DeviceEndpoint device = device_;
    bool portOk = false;
    const int port = box("TxtPort")->text().trimmed().toInt(&portOk);
    device.port = portOk ? port : 0;
    uploader.Run(model_, device);
    unsetCursor();
    if (toolbar_)
        toolbar_->setEnabled(true);
    busy_ = false;
}

} // namespace mrv::kestrani
