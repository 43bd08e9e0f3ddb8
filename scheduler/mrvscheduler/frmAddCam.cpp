/*
 * Lets the user move cameras that are not yet in a recording program into a second list, each with
 * its chosen profiles, and turns that list into C_ProgCam entries. setDBprogTpe comes first: it
 * loads the lists and switches the options that the program type allows. Loaded camera objects
 * stay in listed_ under their code, while the rows carry only the code and the profile choice. The
 * audio, event, action and folder settings are shared by the added cameras; Accept checks the
 * folder settings and then appends to cams_.
 */
#include "mrvscheduler/frmAddCam.h"

#include "mrvscheduler/main_mdl.h"
#include "mrvscheduler/mdl_funcs.h"

#include "MRVFileFolder/MRVBrowseFolder.h"
#include "liveviewer/frmVideoTest.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "CHawkridge.h"
#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_Rcd.h"
#include "files/C_FileSystem.h"
#include "files/modNetShare.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::scheduler {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

constexpr std::int32_t kRecordPrivilege = 4194304; // bit 22
// These roles are used on column 0 of an added row. The camera code sits under Qt::UserRole too,
// but on column 1, so it does not collide with kCxRole.
constexpr int kCxRole = Qt::UserRole;
constexpr int kCxNameRole = Qt::UserRole + 1;
constexpr int kIvRole = Qt::UserRole + 2;
constexpr int kIvNameRole = Qt::UserRole + 3;

QTreeWidget* cameraList(QWidget* parent, const char* name)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setHeaderLabels({QStringLiteral("144"), QStringLiteral("IP/URL")});
    l->setColumnWidth(0, 250);
    l->setIconSize(QSize(16, 16));
    return l;
}

QToolButton* imageButton(QWidget* parent, const char* name, const char* picture, const char* tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(mrv::windows::IconTable::icon(QString::fromLatin1(picture)));
    b->setToolTip(QString::fromLatin1(tip));
    return b;
}

QString bit(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

frmAddCam::frmAddCam(QList<C_ProgCam>& cams, QWidget* owner) : QDialog(owner), cams_(cams)
{
    setObjectName(QStringLiteral("frmAddCam"));
    setWindowTitle(QStringLiteral("148"));
    auto* g = new QGridLayout(this);
    Lvwcams = cameraList(this, "Lvwcams");
    lvwAddedCams = cameraList(this, "lvwAddedCams");
    auto* fraProfiles = new QGroupBox(QStringLiteral("109"), this);
    auto* p = new QGridLayout(fraProfiles);
    cboCxProfile = new QComboBox(fraProfiles);
    cboCxProfile->setObjectName(QStringLiteral("cboCxProfile"));
    cboIVProfile = new QComboBox(fraProfiles);
    cboIVProfile->setObjectName(QStringLiteral("cboIVProfile"));
    chkAudio = new QCheckBox(QStringLiteral("538"), fraProfiles);
    chkAudio->setObjectName(QStringLiteral("chkAudio"));
    imgAdd = imageButton(fraProfiles, "imgAdd", "arrowdown", "354");
    imgSave = imageButton(fraProfiles, "imgSave", "save", "355");
    imgDel = imageButton(fraProfiles, "imgDel", "del", "353");
    cmdTest = new QPushButton(QStringLiteral("500"), fraProfiles);
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    p->addWidget(new QLabel(QStringLiteral("547:"), fraProfiles), 0, 0);
    p->addWidget(cboCxProfile, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("117:"), fraProfiles), 1, 0);
    p->addWidget(cboIVProfile, 1, 1);
    p->addWidget(chkAudio, 2, 0, 1, 2);
    p->addWidget(cmdTest, 2, 2);
    p->addWidget(imgAdd, 3, 0);
    p->addWidget(imgSave, 3, 1);
    p->addWidget(imgDel, 3, 2);

    fraPPA = new QGroupBox(QStringLiteral("1138"), this);
    auto* ppa = new QGridLayout(fraPPA);
    udPre = new QSpinBox(fraPPA);
    udPre->setObjectName(QStringLiteral("udPre"));
    // The two values end up in ActionOptions as "|pre#post"; with the starting values that is
    // "|10#20".
    udPre->setRange(0, 30);
    udPre->setValue(10);
    udPost = new QSpinBox(fraPPA);
    udPost->setObjectName(QStringLiteral("udPost"));
    udPost->setRange(0, 120);
    udPost->setValue(20);
    ppa->addWidget(new QLabel(QStringLiteral("1131:"), fraPPA), 0, 0);
    ppa->addWidget(udPre, 0, 1);
    ppa->addWidget(new QLabel(QStringLiteral("168"), fraPPA), 0, 2);
    ppa->addWidget(new QLabel(QStringLiteral("943:"), fraPPA), 1, 0);
    ppa->addWidget(udPost, 1, 1);
    ppa->addWidget(new QLabel(QStringLiteral("168"), fraPPA), 1, 2);

    auto* fraControl = new QGroupBox(this);
    auto* c = new QGridLayout(fraControl);
    chkEventControlled = new QCheckBox(QStringLiteral("947"), fraControl);
    chkEventControlled->setObjectName(QStringLiteral("chkEventControlled"));
    cboVZEMBOutput = new QComboBox(fraControl);
    cboVZEMBOutput->setObjectName(QStringLiteral("cboVZEMBOutput"));
    chkInvertPolarity = new QCheckBox(QStringLiteral("942"), fraControl);
    chkInvertPolarity->setObjectName(QStringLiteral("chkInvertPolarity"));
    chkPreAlarm = new QCheckBox(QStringLiteral("1131"), fraControl);
    chkPreAlarm->setObjectName(QStringLiteral("chkPreAlarm"));
    chkPostAlarm = new QCheckBox(QStringLiteral("943"), fraControl);
    chkPostAlarm->setObjectName(QStringLiteral("chkPostAlarm"));
    chkMarkers = new QCheckBox(QStringLiteral("944"), fraControl);
    chkMarkers->setObjectName(QStringLiteral("chkMarkers"));
    chkMultifile = new QCheckBox(QStringLiteral("955"), fraControl);
    chkMultifile->setObjectName(QStringLiteral("chkMultifile"));
    c->addWidget(chkEventControlled, 0, 0, 1, 2);
    c->addWidget(new QLabel(QStringLiteral("941:"), fraControl), 1, 0);
    c->addWidget(cboVZEMBOutput, 1, 1);
    int row = 2;
    for (QCheckBox* b : {chkInvertPolarity, chkPreAlarm, chkPostAlarm, chkMarkers, chkMultifile})
        c->addWidget(b, row++, 0, 1, 2);

    auto* fraAction = new QGroupBox(this);
    auto* a = new QGridLayout(fraAction);
    chkAction = new QCheckBox(QStringLiteral("945"), fraAction);
    chkAction->setObjectName(QStringLiteral("chkAction"));
    cboVZEMBInput = new QComboBox(fraAction);
    cboVZEMBInput->setObjectName(QStringLiteral("cboVZEMBInput"));
    a->addWidget(chkAction, 0, 0, 1, 2);
    a->addWidget(new QLabel(QStringLiteral("946:"), fraAction), 1, 0);
    a->addWidget(cboVZEMBInput, 1, 1);

    auto* fraDir = new QGroupBox(this);
    auto* d = new QGridLayout(fraDir);
    Chk_Dir = new QCheckBox(QStringLiteral("231"), fraDir);
    Chk_Dir->setObjectName(QStringLiteral("Chk_Dir"));
    Txt_Dir = new QLineEdit(fraDir);
    Txt_Dir->setObjectName(QStringLiteral("Txt_Dir"));
    Cmd_Dir = new QPushButton(QStringLiteral("...."), fraDir);
    Cmd_Dir->setObjectName(QStringLiteral("Cmd_Dir"));
    Frame4 = new QGroupBox(QStringLiteral("393"), fraDir);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto* f = new QGridLayout(Frame4);
    txt_usr = new QLineEdit(Frame4);
    txt_usr->setObjectName(QStringLiteral("txt_usr"));
    txt_usr->setMaxLength(100);
    txt_pwd = new QLineEdit(Frame4);
    txt_pwd->setObjectName(QStringLiteral("txt_pwd"));
    txt_pwd->setMaxLength(100);
    txt_pwd->setEchoMode(QLineEdit::Password);
    f->addWidget(new QLabel(QStringLiteral("104:"), Frame4), 0, 0);
    f->addWidget(txt_usr, 0, 1);
    f->addWidget(new QLabel(QStringLiteral("105:"), Frame4), 1, 0);
    f->addWidget(txt_pwd, 1, 1);
    d->addWidget(Chk_Dir, 0, 0, 1, 2);
    d->addWidget(Txt_Dir, 1, 0);
    d->addWidget(Cmd_Dir, 1, 1);
    d->addWidget(Frame4, 2, 0, 1, 2);

    Cmd_end = new QPushButton(QStringLiteral("301"), this);
    Cmd_end->setObjectName(QStringLiteral("Cmd_end"));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    g->addWidget(Lvwcams, 0, 0, 2, 1);
    g->addWidget(fraProfiles, 2, 0);
    g->addWidget(lvwAddedCams, 3, 0, 2, 1);
    g->addWidget(fraPPA, 0, 1, 1, 2);
    g->addWidget(fraControl, 1, 1, 1, 2);
    g->addWidget(fraAction, 2, 1, 1, 2);
    g->addWidget(fraDir, 3, 1, 1, 2);
    g->addWidget(Cmd_end, 4, 1);
    g->addWidget(Cmd_cancel, 4, 2);

    // Both signals are needed: currentItemChanged covers the keyboard and changes made by code,
    // itemClicked a click on the row that is already current. One click may run cameraSelected
    // twice, which only refills the profile lists again.
    connect(Lvwcams, &QTreeWidget::itemClicked, this, [this] { cameraSelected(); });
    connect(Lvwcams, &QTreeWidget::currentItemChanged, this, [this] { cameraSelected(); });
    connect(imgAdd, &QToolButton::clicked, this, &frmAddCam::Add);
    connect(imgDel, &QToolButton::clicked, this, &frmAddCam::Remove);
    connect(cmdTest, &QPushButton::clicked, this, &frmAddCam::StreamTest);
    // StreamTest shows its window through this function, so the blocking exec() can be replaced
    // from outside.
    showModal = [](QDialog& dialog) { dialog.exec(); };
    // Overwrites the profile choice of the current added row with what the two combo boxes show.
    // Types 1 and 2 need a choice in both boxes; the other types store IV profile 0 with an empty
    // name, just as Add does.
    connect(imgSave, &QToolButton::clicked, this, [this] {
        QTreeWidgetItem* item = lvwAddedCams->currentItem();
        if (!item || cboCxProfile->currentIndex() < 0 || ((type_ == 1 || type_ == 2) && cboIVProfile->currentIndex() < 0))
            return;
        const bool iv = type_ == 1 || type_ == 2;
        item->setData(0, kCxRole, cboCxProfile->currentData());
        item->setData(0, kCxNameRole, cboCxProfile->currentText());
        item->setData(0, kIvRole, iv ? cboIVProfile->currentData() : QVariant(0));
        item->setData(0, kIvNameRole, iv ? cboIVProfile->currentText() : QString());
    });
    // clicked fires for the user's own clicks but not for setChecked, so the resets in
    // setDBprogTpe do not pass through here and it sets the option states itself.
    connect(chkEventControlled, &QCheckBox::clicked, this, [this](bool on) {
        EnableControlOptions(on);
        logSwitch(chkEventControlled, 947);
    });
    // toggled also fires for setChecked. setDBprogTpe relies on this for type 2, where ticking the
    // box in code enables the input list; the log entry hangs on clicked and so records only the
    // user's action.
    connect(chkAction, &QCheckBox::toggled, this, [this](bool on) { EnableActionOptions(on); });
    connect(chkAction, &QCheckBox::clicked, this, [this] { logSwitch(chkAction, 945); });
    connect(chkInvertPolarity, &QCheckBox::clicked, this, [this] { logSwitch(chkInvertPolarity, 942); });
    connect(chkPostAlarm, &QCheckBox::clicked, this, [this] { logSwitch(chkPostAlarm, 943); });
    connect(chkMarkers, &QCheckBox::clicked, this, [this] { logSwitch(chkMarkers, 944); });
    connect(chkPreAlarm, &QCheckBox::toggled, this, [this](bool on) {
        logSwitch(chkPreAlarm, 1131);
        // A pre-alarm always comes with its post-alarm.
        if (on)
            chkPostAlarm->setChecked(true);
        // While the pre-alarm is on, the post-alarm box is locked in its ticked state. Once the
        // pre-alarm is off, it opens again only if event control is ticked. Ticking it from code
        // emits no clicked signal, so no separate post-alarm entry is logged.
        chkPostAlarm->setEnabled(!on && chkEventControlled->isChecked());
    });
    connect(Chk_Dir, &QCheckBox::toggled, this, [this](bool on) {
        Txt_Dir->setEnabled(on);
        Cmd_Dir->setEnabled(on);
        EnableCredentials(on && modNetShareLike(Txt_Dir->text()));
        logSwitch(Chk_Dir, 231);
    });
    // textChanged also reports setText, so a folder chosen with the browse button updates the
    // credentials frame in the same way as a typed one.
    connect(Txt_Dir, &QLineEdit::textChanged, this,
            [this](const QString& t) { EnableCredentials(Chk_Dir->isChecked() && modNetShareLike(t)); });
    connect(Txt_Dir, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again when focus leaves, so clearing the modified
        // flag keeps it to one entry per edit. setText resets that flag as well, which is why a
        // browsed folder is logged only by the button's handler.
        if (Txt_Dir->isModified()) {
            Txt_Dir->setModified(false);
            log(5092, 5061, GetText(119) + QLatin1Char('\t') + Txt_Dir->text());
        }
    });
    connect(txt_usr, &QLineEdit::editingFinished, this, [this] {
        if (txt_usr->isModified()) {
            txt_usr->setModified(false);
            log(5092, 5061, GetText(104) + QLatin1Char(' ') + GetText(393) + QLatin1Char('\t') + txt_usr->text());
        }
    });
    connect(txt_pwd, &QLineEdit::editingFinished, this, [this] {
        // The password itself is never written.
        if (txt_pwd->isModified()) {
            txt_pwd->setModified(false);
            log(5092, 5061, GetText(105) + QLatin1Char(' ') + GetText(393));
        }
    });
    connect(cboVZEMBOutput, &QComboBox::activated, this,
            [this] { log(5092, 5061, GetText(941) + QLatin1Char('\t') + cboVZEMBOutput->currentText()); });
    connect(cboVZEMBInput, &QComboBox::activated, this,
            [this] { log(5092, 5061, GetText(946) + QLatin1Char('\t') + cboVZEMBInput->currentText()); });
    connect(Cmd_Dir, &QPushButton::clicked, this, [this] {
        mrv::client::MRVBrowseFolder picker;
        const auto& st = main_mdl::State();
        // The picker gets the same remote settings that Accept gives its file system, so a folder
        // is browsed on the machine where it will later be looked up.
        picker.Remote = st.RemoteMode;
        picker.RemoteHost = st.RemoteSrvHost;
        picker.RemotePort = st.RemoteSrvPort;
        picker.RemotePassword = st.RemoteSrvPassword;
        const QString folder = picker.Browse(Txt_Dir->text(), this);
        // An empty result leaves the folder as it was and logs nothing.
        if (folder.isEmpty())
            return;
        Txt_Dir->setText(folder);
        log(5092, 5061, GetText(119) + QLatin1Char('\t') + folder);
        Txt_Dir->setFocus();
    });
    connect(Cmd_end, &QPushButton::clicked, this, [this] {
        // When Accept refuses, the dialog stays open with its fields unchanged, so the user can
        // correct them.
        if (Accept())
            accept();
    });
    connect(Cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmAddCam::~frmAddCam() = default;

// True for a text such as \\nas\rec, false for D:\rec. The two backslashes alone are not enough,
// so at least one character of a host name has to follow.
bool frmAddCam::modNetShareLike(const QString& folder) { return folder.size() > 2 && folder.startsWith(QLatin1String("\\\\")); }

// Adapts the dialog to the program type. Types 1 and 2 use an IV profile, types 1 and 3 the
// pre/post times, type 2 the action input, and type 3 event control if the version is at least 60.
// The lists are loaded on the first call only; later calls just apply the switches below the
// built_ block.
void frmAddCam::setDBprogTpe(std::uint8_t type)
{
    type_ = type;
    if (!built_) {
        built_ = true;
        // An own folder is barred only when both flags are set, remote mode together with a single
        // root; either one alone leaves the box enabled.
        Chk_Dir->setEnabled(!main_mdl::State().RemoteSingleRoot || !main_mdl::State().RemoteMode);
        Txt_Dir->setEnabled(false);
        Cmd_Dir->setEnabled(false);
        EnableCredentials(false);
        if (type == 2) {
            chkAudio->setEnabled(false);
            chkAudio->setChecked(false);
            Chk_Dir->setEnabled(false);
            // Its toggled handler enables the input list, so EnableActionOptions(false) further
            // down must leave type 2 out or it would undo this.
            chkAction->setChecked(true);
        }
        cboIVProfile->setEnabled(type != 0 && type != 3);
        LoadCameraList();
        // Below version 60 neither virtual list is filled. Both combo boxes then have no current
        // index, and ControlOptions and ActionOptions leave out the ids they would take from them.
        if (mrv::brennix::CGlobal::version() < 60) {
            chkEventControlled->setEnabled(false);
        } else {
            LoadVirtualOutputs();
            LoadVirtualInputs();
        }
        EnableControlOptions(false);
        if (type != 2)
            EnableActionOptions(false);
        mrv::lang::mdl_ml::TranslateForm(this);
    }
    if (type != 3 || mrv::brennix::CGlobal::version() < 60) {
        chkEventControlled->setChecked(false);
        chkEventControlled->setEnabled(false);
    }
    if (type != 2) {
        chkAction->setChecked(false);
        chkAction->setEnabled(false);
    }
    // ActionOptions looks at this enabled state to decide whether the pre/post times are stored,
    // so it is more than a matter of display.
    fraPPA->setEnabled(type == 1 || type == 3);
}

// Fills the upper list with the cameras that are not in the program yet and that the user may
// record. Those already in it are excluded by one placeholder each: three cameras give "?,?,?". An
// empty program needs the other statement, because "not in ()" is not standard SQL.
void frmAddCam::LoadCameraList()
{
    Lvwcams->clear();
    QString marks;
    Sql query;
    for (int i = 0; i < cams_.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    query = Sql(marks.isEmpty() ? QStringLiteral("select cod from ref where cod>-1 order by nm asc")
                                : QStringLiteral("select cod from ref where cod>-1 and cod not in (%1) order by nm asc").arg(marks));
    // One bound value per camera of the program.
    for (const C_ProgCam& c : cams_)
        query << static_cast<int>(c.Ccam);
    // Cleared only after its codes have been bound to the query. From here on cams_ no longer
    // holds the program's existing cameras; Accept fills it with the newly chosen ones. This
    // happens even when the query then fails.
    cams_.clear();
    const QString user = mrv::login::g_UserName;
    C_Rcd r;
    if (r.OpenRcd(query, main_mdl::Db()) != 0)
        return;
    for (; !r.RECEOF(); r.MoveNext()) {
        auto cam = std::make_shared<mrv::brennix::C_DBCam>();
        cam->setDBConn(&main_mdl::Db());
        const auto code = static_cast<std::int16_t>(r.Values(0).toInt());
        cam->LoadCamera(code);
        // The user root gets every camera that the query returned. Anyone else needs an entry
        // under "k" plus the user name with the record bit set; a camera without it goes neither
        // into the list nor into listed_.
        if (user != QLatin1String("root")) {
            auto& privs = cam->UserPrivCll();
            const QString key = QStringLiteral("k") + user;
            const auto priv = privs.find(key);
            if (!priv || !(priv->priv & kRecordPrivilege))
                continue;
        }
        // Entries stay here when a row moves between the two lists, so Remove and Accept can still
        // look up the camera's own data after Add has deleted its upper row.
        listed_[code] = cam;
        auto* item = new QTreeWidgetItem(Lvwcams, {cam->Nm, cam->ip});
        item->setData(1, Qt::UserRole, static_cast<int>(code));
        item->setIcon(0, mdl_funcs::CameraModelIcon(cam->Brand, cam->Model()));
    }
    r.CloseRcd();
}

void frmAddCam::LoadVirtualOutputs()
{
    cboVZEMBOutput->clear();
    C_Rcd r;
    if (r.OpenRcd(Sql("select cod from netzemb where mdl='Morvane Virtual ZEMB'"), main_mdl::Db()) != 0 || r.RECEOF())
        return;
    const auto code = static_cast<std::int16_t>(r.Values(0).toInt());
    r.CloseRcd();
    // The module's output activations (the device's refactvs rows); only
    // numbers of up to three digits are outputs of the module.
    C_Rcd actvs;
    // Device activations are stored under -code - 1: device 0 becomes -1 and device 5 becomes -6.
    // The result is negative for any code from 0 up, so it cannot meet a camera code, which starts
    // at 0.
    if (actvs.OpenRcd(Sql("select nm,actv from refactvs where ccam=?") << -static_cast<int>(code) - 1, main_mdl::Db()) != 0)
        return;
    for (; !actvs.RECEOF(); actvs.MoveNext()) {
        const int actv = actvs.Values(1).toInt();
        // 999 is kept and 1000 is dropped. The number becomes the item's data, which
        // ControlOptions writes as its first field.
        if (QString::number(actv).size() <= 3)
            cboVZEMBOutput->addItem(mrv::windows::IconTable::icon(QStringLiteral("iodevice")), actvs.Values(0).toString(),
                                    actv);
    }
    actvs.CloseRcd();
}

// Adds the inputs in three groups: those with a camera only, those with a device only, and those
// with neither. Names are sorted within a group, not across the whole list, and a row with both
// ids set matches none of the queries. If one query cannot be opened, the groups added before it
// remain.
void frmAddCam::LoadVirtualInputs()
{
    cboVZEMBInput->clear();
    for (const char* q : {"select id,name from vzembin where camid<>-1 and devid=-1 order by name asc",
                          "select id,name from vzembin where camid=-1 and devid<>-1 order by name asc",
                          "select id,name from vzembin where camid=-1 and devid=-1 order by name asc"}) {
        C_Rcd r;
        if (r.OpenRcd(Sql(q), main_mdl::Db()) != 0)
            return;
        for (; !r.RECEOF(); r.MoveNext())
            cboVZEMBInput->addItem(r.Values(1).toString(), r.Values(0).toInt());
        r.CloseRcd();
    }
}

void frmAddCam::EnableControlOptions(bool on)
{
    // The element type is spelled out because combo box and check box pointers give no common type
    // to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{cboVZEMBOutput, chkInvertPolarity, chkPreAlarm, chkPostAlarm,
                                                      chkMarkers, chkMultifile})
        w->setEnabled(on);
}

void frmAddCam::EnableActionOptions(bool on) { cboVZEMBInput->setEnabled(on); }

void frmAddCam::EnableCredentials(bool on)
{
    Frame4->setEnabled(on);
    txt_usr->setEnabled(on);
    txt_pwd->setEnabled(on);
}

// Returns false when the code is not in the upper list, which is also the case once the camera has
// been added. The explicit cameraSelected call matters when the row is already current, as
// setCurrentItem then reports no change.
bool frmAddCam::SelectCamera(std::int16_t code)
{
    for (int i = 0; i < Lvwcams->topLevelItemCount(); ++i)
        if (Lvwcams->topLevelItem(i)->data(1, Qt::UserRole).toInt() == code) {
            Lvwcams->setCurrentItem(Lvwcams->topLevelItem(i));
            cameraSelected();
            return true;
        }
    return false;
}

// Rebuilds both profile lists for the current upper row. The first profile becomes current again
// after each refill, so an earlier choice is lost. With no current row the old lists stay.
void frmAddCam::cameraSelected()
{
    QTreeWidgetItem* item = Lvwcams->currentItem();
    if (!item)
        return;
    const auto it = listed_.find(static_cast<std::int16_t>(item->data(1, Qt::UserRole).toInt()));
    if (it == listed_.end())
        return;
    auto& cam = *it->second;
    const bool audio = type_ != 2 && cam.Hawkridge().HasBuiltInAudio();
    chkAudio->setEnabled(audio);
    cboCxProfile->clear();
    auto& cx = cam.CxProfilesCll();
    // These collections count from 1, so Item(Count()) is the last valid entry. The profile id
    // goes into the item data, where Add and StreamTest pick it up.
    for (int i = 1; i <= cx.Count(); ++i)
        cboCxProfile->addItem(mdl_funcs::ProfileCaption(cx.Item(i)->Nm), cx.Item(i)->ProfileId);
    cboIVProfile->clear();
    auto& iv = cam.IVProfilesCll();
    for (int i = 1; i <= iv.Count(); ++i)
        cboIVProfile->addItem(mdl_funcs::ProfileCaption(iv.Item(i)->ProfName), static_cast<int>(iv.Item(i)->ProfID));
}

// Moves the current camera to the lower list and freezes the profile choice in the new row.
// Without a camera, a Cx profile or, for types 1 and 2, an IV profile, nothing happens.
void frmAddCam::Add()
{
    QTreeWidgetItem* item = Lvwcams->currentItem();
    const bool iv = type_ == 1 || type_ == 2;
    if (!item || cboCxProfile->currentIndex() < 0 || (iv && cboIVProfile->currentIndex() < 0))
        return;
    auto* added = new QTreeWidgetItem(lvwAddedCams, {item->text(0), item->text(1)});
    added->setData(1, Qt::UserRole, item->data(1, Qt::UserRole));
    added->setIcon(0, item->icon(0));
    added->setData(0, kCxRole, cboCxProfile->currentData());
    added->setData(0, kCxNameRole, cboCxProfile->currentText());
    added->setData(0, kIvRole, iv ? cboIVProfile->currentData() : QVariant(0));
    added->setData(0, kIvNameRole, iv ? cboIVProfile->currentText() : QString());
    // Comes last: removing the row can make another camera current, and cameraSelected would then
    // refill the profile lists that were read just above.
    delete item;
}

// Puts a camera back at the end of the upper list, not at its place in name order. Name and
// address come from listed_ if the camera is there, otherwise from the row. The chosen profiles
// are dropped, so adding it again takes whatever the combo boxes show then.
void frmAddCam::Remove()
{
    QTreeWidgetItem* item = lvwAddedCams->currentItem();
    if (!item)
        return;
    const auto it = listed_.find(static_cast<std::int16_t>(item->data(1, Qt::UserRole).toInt()));
    auto* back = new QTreeWidgetItem(Lvwcams, {it != listed_.end() ? it->second->Nm : item->text(0),
                                               it != listed_.end() ? it->second->ip : item->text(1)});
    back->setData(1, Qt::UserRole, item->data(1, Qt::UserRole));
    back->setIcon(0, item->icon(0));
    delete item;
}

// Joins the event settings with "#", and the order of the fields is part of the stored format. The
// pre-alarm comes last, unlike on the form: output 12 with only post-alarm and pre-alarm ticked
// gives "12#0#1#0#0#1". Without event control or a selected output the text is empty.
QString frmAddCam::ControlOptions() const
{
    if (!chkEventControlled->isChecked() || cboVZEMBOutput->currentIndex() < 0)
        return {};
    return QStringList{cboVZEMBOutput->currentData().toString(), bit(chkInvertPolarity), bit(chkPostAlarm),
                       bit(chkMarkers), bit(chkMultifile), bit(chkPreAlarm)}
        .join(QLatin1Char('#'));
}

// Gives the input id, then "|pre#post" when the times apply. Type 2 with input 7 gives "7"; types
// 1 and 3 give "|10#20" with the starting times, where the leading bar marks the missing input;
// type 0 gives an empty text.
QString frmAddCam::ActionOptions() const
{
    QString text;
    if (chkAction->isChecked() && cboVZEMBInput->currentIndex() >= 0)
        text = cboVZEMBInput->currentData().toString();
    if (fraPPA->isEnabled())
        text += QStringLiteral("|%1#%2").arg(udPre->value()).arg(udPost->value());
    return text;
}

// Works in two stages: the folder and its credentials are checked first, and only then are entries
// appended. A refusal therefore returns false with cams_ untouched, and a second attempt adds no
// duplicates.
bool frmAddCam::Accept()
{
    const bool ownFolder = Chk_Dir->isChecked();
    const QString folder = Txt_Dir->text();
    // The folder is looked at only when the cameras are to record into it:
    // a share through its mount point, any other folder on the machine
    // worked on.
    if (ownFolder) {
        bool exists = false;
        // In remote mode a share also takes the other branch, since it has to be looked up by the
        // remote machine and not by this one.
        if (modNetShareLike(folder) && !main_mdl::State().RemoteMode) {
            // A folder with markers is resolved per recording; it cannot be
            // looked at here.
            exists = folder.contains(QLatin1String("##")) ||
                     mrv::brennix::modNetShare::IsShareConnected(
                         mrv::brennix::modNetShare::ParseSharePath(folder.toStdString()).root);
        } else {
            mrv::brennix::C_FileSystem fs;
            const auto& st = main_mdl::State();
            fs.setRemote(st.RemoteMode);
            fs.setRemoteHost(st.RemoteSrvHost);
            fs.setRemotePort(st.RemoteSrvPort);
            fs.setRemotePassword(st.RemoteSrvPassword);
            exists = fs.ExistFile(folder.toStdString());
        }
        if (!exists) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(1092), QMessageBox::Ok);
            return false;
        }
    }
    QString pathUser;
    // Frame4 is enabled only for an own folder that looks like a network share, so a local folder
    // skips the check and is stored without user or password.
    if (ownFolder && Frame4->isEnabled()) {
        // The folder's user and password are stored as "user@password" behind
        // a tab: either character inside would cut them at the next load.
        for (const auto& [field, name] : {std::pair{txt_usr, 104}, std::pair{txt_pwd, 105}}) {
            if (field->text().contains(QLatin1Char('@')) || field->text().contains(QLatin1Char('\t'))) {
                mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                                GetText(24072).arg(GetText(name)), QMessageBox::Ok);
                field->setFocus();
                return false;
            }
        }
        const QString typed = txt_usr->text();
        // Completes a bare user name with the share's host. For the folder \\nas\rec, "ana"
        // becomes nas\ana, while DOM\ana and an empty name stay as typed. A folder with markers
        // yields \ana, without a host in front. The typed name is tested first, so a given domain
        // wins in each case.
        if (typed.contains(QLatin1Char('\\')) || typed.isEmpty()) {
            pathUser = typed;
        } else if (folder.contains(QLatin1String("##"))) {
            pathUser = QLatin1Char('\\') + typed;
        } else {
            QString remote = folder;
            if (remote.endsWith(QLatin1Char('\\')))
                remote.chop(1);
            pathUser = remote.mid(2).section(QLatin1Char('\\'), 0, 0) + QLatin1Char('\\') + typed;
        }
    }
    for (int i = 0; i < lvwAddedCams->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvwAddedCams->topLevelItem(i);
        const auto code = static_cast<std::int16_t>(item->data(1, Qt::UserRole).toInt());
        // A code missing from listed_ still gives an entry; it just lacks brand, model and flags,
        // and has an empty path unless an own folder is set.
        const auto it = listed_.find(code);
        C_ProgCam c;
        c.Ccam = code;
        c.nm = item->text(0);
        if (it != listed_.end()) {
            c.Brand = it->second->Brand;
            c.Model = it->second->Model();
            c.flags = it->second->Flags;
        }
        // The audio box is read once per entry but is a single setting, so each added camera gets
        // the same value, as with the control and action texts below.
        c.Audio = chkAudio->isChecked() ? 1 : 0;
        c.CxProfile = static_cast<std::int16_t>(item->data(0, kCxRole).toInt());
        c.CxProfileName = item->data(0, kCxNameRole).toString();
        c.IVProfile = static_cast<std::int16_t>(item->data(0, kIvRole).toInt());
        c.IVProfileName = item->data(0, kIvNameRole).toString();
        // Without an own folder, the camera's stored path is copied into the entry.
        c.pth = ownFolder ? folder : (it != listed_.end() ? it->second->Path : QString());
        if (ownFolder && Frame4->isEnabled()) {
            c.pthUsr = pathUser;
            c.pthPwd = txt_pwd->text();
        }
        c.ControlOpts = ControlOptions();
        c.ActionOpts = ActionOptions();
        cams_.append(c);
    }
    return true;
}

// Tests the current camera of the upper list with the Cx profile shown in the combo box; rows
// already added are not considered. It quietly does nothing if the camera or profile cannot be
// found.
void frmAddCam::StreamTest()
{
    QTreeWidgetItem* item = Lvwcams->currentItem();
    if (!item || cboCxProfile->currentIndex() < 0)
        return;
    const auto it = listed_.find(static_cast<std::int16_t>(item->data(1, Qt::UserRole).toInt()));
    if (it == listed_.end())
        return;
    const mrv::brennix::C_DBCam& cam = *it->second;
    // Profiles are keyed by "k" plus their id, so id 3 is found under "k3".
    const auto profile = it->second->CxProfilesCll().find(QStringLiteral("k") + cboCxProfile->currentData().toString());
    if (!profile)
        return;
    mrv::client::frmVideoTest test(this);
    test.setWindowTitle(cam.Nm);
    const QString text = GetText(500) + QLatin1Char('\t') + GetText(144) + QLatin1Char('\t') + cam.Nm;
    log(5062, 5070, text);
    // The camera as stored, at the profile's stream settings, straight from
    // the camera (no relay), on the RTSP port it records from (554 when it
    // names none): a camera on another port is tested where it streams.
    test.ShowCamera(cam.Brand, cam.Model(), cam.ip, cam.Port, cam.usr, cam.Pwd, cam.num, profile->StreamType,
                    profile->Resolution, profile->FrameRate, profile->Compression, (cam.Flags & 2) ? 1 : 0,
                    cam.ExtraOptions, cam.RTSPPort > 0 ? cam.RTSPPort : 554, false);
    // The test window is a local object, so a replacement for showModal must be finished with it
    // on return. The closing log entry is also written at that point.
    showModal(test);
    log(5081, 5074, text);
}

// Takes the number of the box's caption, so the log names the switch as the form does. The first
// pair of ids is for a new program, the second for a stored one: ticking logs 5072 or 5077.
void frmAddCam::logSwitch(QCheckBox* box, std::int32_t text)
{
    const bool on = box->isChecked();
    log(on ? 5072 : 5091, on ? 5077 : 5078, GetText(text));
}

void frmAddCam::log(std::int32_t newId, std::int32_t storedId, const QString& text)
{
    // Nothing is logged while the dialog is hidden. This keeps out the toggled signals caused by
    // setting up the fields in code before the dialog is shown.
    if (!isVisible())
        return;
    // A program with code 0 or higher counts as stored: it uses storedId and adds its name to the
    // text. Note the argument order, with the id for new programs first.
    const bool stored = DBProgCod >= 0;
    mrv::userlog::gbl_funcs::WriteUserLog(stored ? storedId : newId,
                                          stored ? text + QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') + progNm
                                                 : text);
}

} // namespace mrv::scheduler
