/*
 * Runs the two-page wizard that turns a chosen kind and source into a stored virtual camera.
 * SelectModel picks the kind and fills its source list; choosing a source runs buildRecord, which
 * fills record_, creates driver_ and by its result switches Next on or off. Next builds the record
 * again for every kind but the transcoded one, then hands record_ and driver_ to the property
 * window. Finish calls that window's RefreshData, stores the record, runs the saved callback and
 * closes. The property window works on the wizard's own record_ and driver_, so it has to be
 * destroyed before them.
 */
#include "cameraprops/FrmNewVirtualCam.h"

#include "cameraprops/WizardParts.h"
#include "cameraprops/CameraPropertiesWindow.h"

#include "MRVFileFolder/MRVCommonDialog.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"

#include "app/C_App.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "mrvlang/mdl_ml.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <ctime>

namespace mrv::client {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

// One brand for the record, its model properties and the driver lookup; the three have to agree.
const QString kBrand = QStringLiteral("MORVANE");

QString Text(std::int32_t n) { return GetTextOrEnglish(n); }
QString Caption(std::int32_t n) { return GetTextOrEnglish(n) + QLatin1Char(':'); }

// Milliseconds since the machine started, as a signed 32-bit count.
std::int32_t machineTicks()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is made in 64 bits and then cut to 32, so the count wraps instead of overflowing.
    // After 3,000,000 seconds of uptime the 3,000,000,000 ms come out as -1294967296, so a
    // negative result is normal.
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

// toInt ignores spaces around a number, and the options text would carry them along, so the text
// must also equal its trimmed form: "5000" passes, " 5000" and an empty text do not. The box's
// validator cannot replace this test, because it lets a field be left empty.
bool wholeNumber(const QString& text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok && text == text.trimmed();
}

} // namespace

namespace virtualcam {

// The same string is the entry in the model list, the key for loading the model's properties and
// the model stored in the record, so a change here changes all three. An unknown kind gives an
// empty name.
QString ModelName(int kind)
{
    switch (kind) {
    case VirtualMatrix:
        return QStringLiteral("MORVANE Virtual Matrix");
    case DynamicOverlay:
        return QStringLiteral("MORVANE Dynamic Overlay");
    case Synthetic:
        return QStringLiteral("MORVANE Synthetic Camera");
    case Transcoded:
        return QStringLiteral("MORVANE Transcoded Camera");
    default:
        return {};
    }
}

// Synthetic needs 50.19 or later: 50.18 is refused, 50.19 and 51.0 are accepted. Transcoded needs
// version 70 and ignores the revision; the matrix and the overlay have no lower limit, and an
// unknown kind is refused.
bool Offered(int kind, int version, int revision)
{
    if (kind == Synthetic)
        return (version == 50 && revision >= 19) || version > 50;
    if (kind == Transcoded)
        return version >= 70;
    return kind == VirtualMatrix || kind == DynamicOverlay;
}

std::array<std::uint8_t, 8> SourceId(int kind, std::int32_t code)
{
    // The array starts zeroed, so the early return for a kind without a kind byte already gives
    // the all-zero identifier.
    std::array<std::uint8_t, 8> id{};
    const std::uint8_t kindByte = kind == VirtualMatrix ? 1 : kind == DynamicOverlay ? 2 : kind == Transcoded ? 3 : 0;
    if (!kindByte)
        return id;
    id[0] = kindByte;
    // The code is split over two bytes, high byte first: code 300 gives 1 here and 44 in the next
    // byte.
    id[4] = static_cast<std::uint8_t>((code / 256) & 0xFF);
    id[5] = static_cast<std::uint8_t>(code % 256);
    return id;
}

QString CameraName(int kind, const QString& sourceText)
{
    // A matrix on the view "Yard" becomes "Virtual Matrix [Yard]"; the synthetic camera has no
    // source and is plainly "Synthetic Camera", whatever text is passed.
    QString name = ModelName(kind);
    name.remove(QStringLiteral("MORVANE "));
    if (kind != Synthetic)
        name += QStringLiteral(" [") + sourceText + QLatin1Char(']');
    return name;
}

// Red stays in the low byte, green moves up 8 bits and blue 16: the default mask colour 255, 0,
// 255 gives 16711935.
std::int32_t ColorValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

} // namespace virtualcam

// Builds the first page completely; the property page is created when Next is pressed. The
// connection is kept by reference, so it must outlive the wizard.
FrmNewVirtualCam::FrmNewVirtualCam(mrv::brennix::C_DBConnection& connection, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , db_(connection)
{
    setWindowTitle(Text(839));
    record_.setDBConn(&db_);
    // Default file picker, replaceable from outside before use. Clearing it makes BrowseBitmap do
    // nothing.
    browse = [](QWidget* owner, const QString& initDir, const QString& filter) {
        MRVCommonDialog dialog;
        // A client working on a remote server picks that server's files.
        const ViewerStream::Remote& remote = ViewerStream::remote();
        dialog.Remote = remote.mode;
        dialog.RemoteHost = remote.ip;
        dialog.RemotePort = remote.port;
        dialog.RemotePassword = remote.password;
        dialog.InitDir = initDir;
        dialog.Filter = filter;
        dialog.ShowOpen(owner);
        return dialog.FileName();
    };
    tickCount = &machineTicks;

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    if (QLabel* side = wizard::sidePicture(this))
        body->addWidget(side);
    auto* pages = new QVBoxLayout;
    cboModel = new QComboBox(this);
    pages->addWidget(cboModel);
    stack_ = new QStackedWidget(this);
    pages->addWidget(stack_, 1);
    body->addLayout(pages, 1);
    outer->addLayout(body, 1);

    step1_ = new QWidget(stack_);
    auto* s1 = new QGridLayout(step1_);
    QHBoxLayout* titleRow =
        wizard::titleRow(QStringLiteral("newvirtualcam"), wizard::title(Text(839), step1_), "Image2", step1_);
    imgModel = new QLabel(step1_);
    imgModel->setFixedSize(34, 34);
    s1->addLayout(titleRow, 0, 0, 1, 2);
    s1->addWidget(imgModel, 0, 2);

    options_ = new QStackedWidget(step1_);
    // Adds one panel of kind-specific fields to options_. The stretch on the row after the last
    // one keeps the fields at the top of the panel.
    auto panel = [this](auto fill) {
        auto* w = new QWidget(options_);
        auto* g = new QGridLayout(w);
        fill(w, g);
        g->setRowStretch(g->rowCount(), 1);
        options_->addWidget(w);
    };
    auto refreshBox = [](QWidget* parent) {
        auto* e = new QLineEdit(QStringLiteral("5000"), parent);
        e->setAlignment(Qt::AlignCenter);
        // Whole milliseconds: the value ends up in a whole-number column.
        e->setValidator(new QIntValidator(0, 2147483647, e));
        return e;
    };
    // The four panels are added in the order of the Kind values, because SelectModel uses the kind
    // directly as the panel index and Cmd_next_Click reads it back the same way. A new kind needs
    // its panel at the matching position.
    panel([this](QWidget* w, QGridLayout* g) {
        g->addWidget(new QLabel(Caption(640), w), 0, 0);
        cboVMGroupList = new QComboBox(w);
        g->addWidget(cboVMGroupList, 1, 0, 1, 3);
    });
    panel([this, refreshBox](QWidget* w, QGridLayout* g) {
        g->addWidget(new QLabel(Caption(144), w), 0, 0);
        cboDOCamList = new QComboBox(w);
        g->addWidget(cboDOCamList, 1, 0, 1, 3);
        g->addWidget(new QLabel(Caption(224), w), 2, 0);
        txtBitmap = new QLineEdit(QStringLiteral("overlay.txt"), w);
        txtBitmap->setMaxLength(20);
        cmdBrowseBitmap = new QPushButton(QStringLiteral("..."), w);
        g->addWidget(txtBitmap, 3, 0, 1, 2);
        g->addWidget(cmdBrowseBitmap, 3, 2);
        g->addWidget(new QLabel(Caption(643), w), 4, 0);
        txtRefreshTime = refreshBox(w);
        g->addWidget(txtRefreshTime, 5, 0);
        g->addWidget(new QLabel(QStringLiteral("ms"), w), 5, 1);
        g->addWidget(new QLabel(Caption(21405), w), 6, 0);
        picMaskColor = new QPushButton(w);
        picMaskColor->setFixedSize(40, 20);
        picMaskColor->setStyleSheet(QStringLiteral("background-color: %1").arg(maskColor.name()));
        g->addWidget(picMaskColor, 7, 0);
    });
    panel([this, refreshBox](QWidget* w, QGridLayout* g) {
        g->addWidget(new QLabel(Caption(224), w), 0, 0);
        txtSynBitmap = new QLineEdit(QStringLiteral("synthetic.txt"), w);
        txtSynBitmap->setMaxLength(20);
        cmdSynBrowseBitmap = new QPushButton(QStringLiteral("..."), w);
        g->addWidget(txtSynBitmap, 1, 0, 1, 2);
        g->addWidget(cmdSynBrowseBitmap, 1, 2);
        g->addWidget(new QLabel(Caption(643), w), 2, 0);
        txtSynRefreshTime = refreshBox(w);
        g->addWidget(txtSynRefreshTime, 3, 0);
        g->addWidget(new QLabel(QStringLiteral("ms"), w), 3, 1);
    });
    panel([this](QWidget* w, QGridLayout* g) {
        g->addWidget(new QLabel(Caption(144), w), 0, 0);
        cboTransCamList = new QComboBox(w);
        g->addWidget(cboTransCamList, 1, 0, 1, 3);
    });
    s1->addWidget(options_, 1, 0, 1, 3);

    // The address of every virtual camera is the local video service's.
    txt_ip = new QLineEdit(QStringLiteral("localhost"), step1_);
    // buildRecord reads address, port and login from these disabled fields, so the values set here
    // are the ones stored.
    txt_port = new QLineEdit(QStringLiteral("8088"), step1_);
    txt_usr = new QLineEdit(step1_);
    txt_pwd = new QLineEdit(step1_);
    txt_usr->setMaxLength(20);
    txt_pwd->setMaxLength(20);
    txt_pwd->setEchoMode(QLineEdit::Password);
    // Rows 0 and 1 hold the title and the options; the loop fills rows 2 to 5 and leaves row at 6
    // for the two keys below.
    int row = 2;
    for (const auto& [text, edit] : {std::pair{102, txt_ip}, {103, txt_port}, {104, txt_usr}, {105, txt_pwd}}) {
        edit->setEnabled(false);
        s1->addWidget(new QLabel(Caption(text), step1_), row, 0);
        s1->addWidget(edit, row, 1, 1, 2);
        ++row;
    }
    // The new-camera wizard's detect and address keys, which a virtual
    // camera has no use for: shown, never enabled.
    Cmd_detect = new QPushButton(Text(307), step1_);
    Command1 = new QPushButton(Text(331), step1_);
    for (QPushButton* key : {Cmd_detect, Command1})
        key->setEnabled(false);
    s1->addWidget(Cmd_detect, row, 1);
    s1->addWidget(Command1, row, 2);
    stack_->addWidget(step1_);

    const wizard::Buttons buttons = wizard::addButtons(this, outer);
    CmdBack = buttons.back;
    Cmd_next = buttons.next;
    Cmd_end = buttons.end;
    Cmd_cancel = buttons.cancel;

    const mrv::brennix::CGlobal global;
    // The kind travels as item data, so SelectModel does not depend on an entry's position in the
    // list.
    for (int kind = virtualcam::VirtualMatrix; kind <= virtualcam::Transcoded; ++kind)
        if (virtualcam::Offered(kind, global.Version(), global.Revision()))
            cboModel->addItem(virtualcam::ModelName(kind), kind);

    // activated fires on the operator's choice and not on changes made by code. Refilling a list
    // in fillSources therefore does not build a record, and setCurrentIndex in SelectModel does
    // not call it again.
    connect(cboModel, &QComboBox::activated, this, &FrmNewVirtualCam::SelectModel);
    for (QComboBox* list : {cboVMGroupList, cboDOCamList, cboTransCamList})
        connect(list, &QComboBox::activated, this, [this, list] { sourceChosen(list); });
    connect(cmdBrowseBitmap, &QPushButton::clicked, this, [this] { BrowseBitmap(false); });
    connect(cmdSynBrowseBitmap, &QPushButton::clicked, this, [this] { BrowseBitmap(true); });
    connect(picMaskColor, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(maskColor, this);
        if (!c.isValid())
            return; // cancelled: the colour stays
        maskColor = c;
        picMaskColor->setStyleSheet(QStringLiteral("background-color: %1").arg(maskColor.name()));
    });
    connect(Cmd_next, &QPushButton::clicked, this, &FrmNewVirtualCam::Cmd_next_Click);
    connect(Cmd_end, &QPushButton::clicked, this, &FrmNewVirtualCam::Cmd_end_Click);

    cboModel->setCurrentIndex(0);
    // Needed because setting the index in code emits no activated signal; without this call the
    // first kind would have no sources, picture or panel.
    SelectModel(0);
}

// Defined here because turning the QPointer into a plain pointer needs the complete window type,
// which the header only forward-declares.
CameraPropertiesWindow* FrmNewVirtualCam::properties() const { return props_; }

// The property window is a child widget, and the QWidget base would delete it after the members
// record_ and driver_ are gone, while it still points to them. Deleting it here keeps the order
// right; after closeEvent the QPointer is already null and this does nothing.
FrmNewVirtualCam::~FrmNewVirtualCam() { delete props_; }

void FrmNewVirtualCam::SelectModel(int index)
{
    if (index < 0 || index >= cboModel->count())
        return;
    cboModel->setCurrentIndex(index);
    kind_ = cboModel->itemData(index).toInt();
    // A new kind makes the earlier source choice void, so Next goes off until a source is chosen.
    // The synthetic kind has no source and switches it on again below; its record is built when
    // Next is pressed.
    Cmd_next->setEnabled(false);
    // A temporary model object that supplies the picture number; record_ stays untouched until
    // buildRecord runs.
    mrv::hawkridge::CHawkridge model;
    model.setBrand(kBrand.toStdString());
    model.setModel(virtualcam::ModelName(kind_).toStdString());
    model.LoadProperties();
    const int icon = model.IconNumber();
    imgModel->setPixmap(wizard::modelPicture(icon));
    switch (kind_) {
    case virtualcam::VirtualMatrix:
        fillSources(cboVMGroupList, true);
        break;
    case virtualcam::DynamicOverlay:
        fillSources(cboDOCamList, false);
        break;
    case virtualcam::Synthetic:
        Cmd_next->setEnabled(true);
        break;
    case virtualcam::Transcoded:
        fillSources(cboTransCamList, false);
        break;
    }
    options_->setCurrentIndex(kind_);
}

// Fills a list with saved views or cameras, sorted by name. Root users, and every user on a
// database before version 70, get the plain list; otherwise each row is checked against the user's
// privileges. If the query cannot be opened the list stays empty, and Next stays off.
void FrmNewVirtualCam::fillSources(QComboBox* list, bool views)
{
    list->clear();
    const QString user = mrv::login::g_UserName;
    const bool root = mrv::login::IsRootUser(user);
    const bool perObject = mrv::brennix::CGlobal().Version() >= 70;
    Sql query(views ? "select cod, nm from vr order by nm asc" : "select cod,nm from ref where cod>=0 order by nm asc");
    if (!root && perObject) {
        // The user's own privilege rows, the name bound as a value.
        query = views ? (Sql("select vr.cod, vr.nm, objpriv.priv from vr left join objpriv on vr.cod=objpriv.idObj "
                             "and objpriv.objType=3 where (objpriv.usr=? or objpriv.usr is null) order by vr.nm asc")
                         << user)
                      : (Sql("select ref.cod, ref.nm, objpriv.priv from ref left join objpriv on ref.cod=objpriv.idObj "
                             "and objpriv.objType=1 where ref.cod>=0 and (objpriv.usr=? or objpriv.usr is null) "
                             "order by ref.nm asc")
                         << user);
    }
    C_Rcd rcd;
    if (rcd.OpenRcd(query, db_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            if (!root && perObject) {
                const QVariant own = rcd.Values(2);
                // The left join leaves this column null for an object without any privilege row,
                // and then the user's general privileges decide. Either way the source is listed
                // when bit 0x400000 is set.
                const std::int32_t priv = own.isNull() ? mrv::login::g_UserPrivs : own.toInt();
                if (!(priv & 0x400000))
                    continue;
            }
            const QVariant name = rcd.Values(1);
            list->addItem(name.isNull() ? QString() : name.toString(),
                          static_cast<std::int16_t>(rcd.Values(0).toInt()));
        }
    }
    rcd.CloseRcd();
    // A combo box selects its first entry by itself when it is filled. Clearing the selection
    // makes the operator choose, which is what triggers buildRecord.
    list->setCurrentIndex(-1);
}

void FrmNewVirtualCam::sourceChosen(QComboBox* list)
{
    // The index test comes first, so buildRecord and its error messages do not run without a
    // selection.
    Cmd_next->setEnabled(list->currentIndex() >= 0 && buildRecord(kind_, list));
}

// Fills record_ from the page and replaces driver_ with a new one for the model. A null list means
// a kind without a source, leaving code 0 and an empty source text. It can fail after record_ and
// driver_ have changed, so callers must go by the result and not by whether driver_ is set.
bool FrmNewVirtualCam::buildRecord(int kind, QComboBox* list)
{
    std::int32_t code = 0;
    QString sourceText;
    if (list) {
        if (list->currentIndex() < 0)
            return false;
        code = list->currentData().toInt();
        sourceText = list->currentText();
    }
    // The fields are joined with "|", in a different order for each kind. View 12 gives
    // "virtual|12"; camera 7 as an overlay with the default fields gives
    // "overlay.txt|7|5000|16711935"; the synthetic defaults give "synthetic.txt|5000".
    QString options;
    switch (kind) {
    case virtualcam::VirtualMatrix:
        options = QStringLiteral("virtual|%1").arg(code);
        break;
    case virtualcam::DynamicOverlay:
        if (!wholeNumber(txtRefreshTime->text())) {
            mrv::login::MsgError(this, windowTitle(), Text(21403));
            return false;
        }
        options = QStringLiteral("%1|%2|%3|%4")
                      .arg(txtBitmap->text())
                      .arg(code)
                      .arg(txtRefreshTime->text())
                      .arg(virtualcam::ColorValue(maskColor));
        break;
    case virtualcam::Synthetic:
        if (!wholeNumber(txtSynRefreshTime->text())) {
            mrv::login::MsgError(this, windowTitle(), Text(21403));
            return false;
        }
        options = txtSynBitmap->text() + QLatin1Char('|') + txtSynRefreshTime->text();
        break;
    case virtualcam::Transcoded:
        // The tick count is taken when the source is chosen, as Next does not rebuild this kind.
        // Without a tickCount function it is 0.
        options = QStringLiteral("transcoded|%1|%2").arg(code).arg(tickCount ? tickCount() : 0);
        break;
    }
    const QString model = virtualcam::ModelName(kind);
    record_.Brand = kBrand;
    record_.setModel(model);
    record_.setIdBytes(virtualcam::SourceId(kind, code));
    record_.Nm = virtualcam::CameraName(kind, sourceText);
    record_.ip = txt_ip->text();
    record_.Port = txt_port->text().toInt();
    record_.usr = txt_usr->text();
    record_.Pwd = txt_pwd->text();
    record_.PtzCtrl = false;
    auto& properties = record_.Hawkridge();
    properties.setBrand(kBrand.toStdString());
    properties.setModel(model.toStdString());
    properties.LoadProperties();
    record_.stream = 0;
    record_.ExtraOptions = options;
    // The model is set before its configuration is loaded, and the record is applied to the driver
    // after that; GetResDef below reads the driver prepared this way.
    driver_ = modICCTools::NewCam(kBrand);
    driver_->setModel(model);
    driver_->LoadCfgFromDb();
    modICCTools::SetCamFromDBCam(record_, *driver_);
    const std::uint8_t resolution = driver_->GetResDef();
    if (resolution == 0) {
        // The record's resolution is one less than the model's default
        // entry: a model without one cannot be stored.
        mrv::login::MsgError(this, windowTitle(), Text(21404));
        return false;
    }
    // A default entry of 3 is stored as 2. Zero has already returned above, since 0 - 1 would
    // become 255 in the unsigned byte.
    record_.Qu = static_cast<std::uint8_t>(resolution - 1);
    return true;
}

bool FrmNewVirtualCam::FillSyntheticCam()
{
    const bool ok = buildRecord(virtualcam::Synthetic, nullptr);
    Cmd_next->setEnabled(ok);
    return ok;
}

void FrmNewVirtualCam::BrowseBitmap(bool synthetic)
{
    if (!browse)
        return;
    // The installation folder of this machine, or of the server the client
    // works on.
    mrv::brennix::C_App app;
    const ViewerStream::Remote& remote = ViewerStream::remote();
    app.setRemote(remote.mode);
    app.setRemoteHost(remote.ip);
    app.setRemotePort(remote.port);
    app.setRemotePassword(remote.password);
    const QString folder = app.Path() + (synthetic ? QStringLiteral("/synthetic/") : QStringLiteral("/overlays/"));
    const QString filter = synthetic ? QStringLiteral("Bitmap (*.bmp;*.gif;*.jpg)|*.bmp;*.gif;*.jpg|Bitmap List (*.txt)|*.txt")
                                     : QStringLiteral("Overlay (*.bmp;*.gif)|*.bmp;*.gif|Overlay List (*.txt)|*.txt");
    const QString chosen = browse(this, folder, filter);
    // Only the file's own name goes into the options: the video service
    // looks for it in its own folder.
    const qsizetype slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    // A cancelled dialog or a path without a folder leaves the field as it was. For
    // "/overlays/gate.bmp" the last slash is at 9 and "gate.bmp" is kept; backslashes count too,
    // as the path may come from another system.
    if (chosen.isEmpty() || slash < 0)
        return;
    (synthetic ? txtSynBitmap : txtBitmap)->setText(chosen.mid(slash + 1));
}

void FrmNewVirtualCam::Cmd_next_Click()
{
    // Values typed after the source was chosen reach the record.
    bool built = true;
    // The panel index equals the kind. The transcoded kind falls to the default branch: its panel
    // has no typed fields, so the record built when the camera was chosen still holds.
    switch (options_->currentIndex()) {
    case virtualcam::VirtualMatrix:
        built = buildRecord(virtualcam::VirtualMatrix, cboVMGroupList);
        break;
    case virtualcam::DynamicOverlay:
        built = buildRecord(virtualcam::DynamicOverlay, cboDOCamList);
        break;
    case virtualcam::Synthetic:
        built = FillSyntheticCam();
        break;
    default:
        break;
    }
    if (!built || !driver_)
        return;
    wizard::nameDefaultProfiles(record_);
    driver_->LoadCfgFromDb();
    ShowPropertiesPage();
}

void FrmNewVirtualCam::ShowPropertiesPage()
{
    // With Next and Back hidden and the kind locked, buildRecord can no longer run from the page
    // and overwrite record_ or replace the driver_ that the property window points to.
    Cmd_next->hide();
    CmdBack->hide();
    cboModel->setEnabled(false);
    if (!props_) {
        props_ = new CameraPropertiesWindow(stack_);
        stack_->addWidget(props_);
    }
    // The window gets a plain pointer; driver_ stays the owner.
    props_->setCam(driver_.get());
    stack_->setCurrentWidget(props_);
    props_->setDBCam(&record_);
    Cmd_end->setEnabled(true);
    Cmd_cancel->setEnabled(true);
}

void FrmNewVirtualCam::Cmd_end_Click()
{
    if (!props_)
        return;
    // If the window reports no connection set, the operator must confirm with Yes; any other
    // answer returns to the wizard with nothing stored.
    if (!props_->ConnectionSet()
        && mrv::login::messageBoxes().show(this, QMessageBox::Question, windowTitle(), Text(2038),
                                           QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // A result of -1 stops Finish before anything is stored and leaves the wizard open. The call
    // has to come before AddCamToDb.
    if (props_->RefreshData() == -1)
        return;
    // Any result but 0 is a failure. The id goes back to -1 so that another Finish does not carry
    // one left by the failed attempt.
    if (record_.AddCamToDb(false) != 0) {
        // Nothing was written: the wizard stays with the operator's edits.
        record_.DbCamId = -1;
        mrv::login::MsgError(this, windowTitle(), Text(21402).arg(record_.lastError()));
        return;
    }
    wizard::writeUserLog(5108, {Text(5110), record_.Nm});
    // Runs after the insert succeeded and before close, so the callback can still read record().
    if (saved)
        saved();
    close();
}

void FrmNewVirtualCam::closeEvent(QCloseEvent* event)
{
    // Destroys the property window as soon as the wizard closes, whether by Finish or by
    // cancelling; the log entry below is written in both cases, after the one for the stored
    // camera.
    delete props_;
    wizard::writeUserLog(5069, {Text(839)});
    QWidget::closeEvent(event);
}

} // namespace mrv::client
