// The positions page keeps in one file what works on its list, its two
// storages and the record together: binding and the storage choice, loading
// the rows, recall, add, save and delete by make, and the Bosch menu. Each of
// these reads and changes the same rows, the page's positions, the record's
// positions and the name and VR controls, in an order the camera's answers
// decide (Save adds the new position before the old one goes; a refused
// request leaves all three as they were), so apart they would share every
// member through accessors. What stands apart lives beside it: the waits for
// the camera (CameraWait.h), the numbering of presets by make
// (PresetNumbering.h), the position replies (PtzReplies.h) and the PTZ pad
// (PositionsPad.h).
#include "camerapages/PositionsPage.h"

#include "camerapages/CameraWait.h"
#include "camerapages/PageCommon.h"
#include "camerapages/PositionsPad.h"
#include "camerapages/PresetNumbering.h"
#include "camerapages/PtzReplies.h"

#include "liveviewer/OrderedQuery.h"
#include "liveviewer/PtzPadWindow.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvclient/modCamPresets.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/WorkArea.h"

#include "camera/C_DBCam.h"
#include "records/UserPrivileges.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "mrv/makes/CameraMakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetText;
using Positions = mrv::brennix::Collection<mrv::brennix::C_Positions>;

bool oneOf(const QString& brand, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (brand == QLatin1String(k))
            return true;
    return false;
}

// The position of the reply's failures the operator reads.
constexpr int kNoPositionText = 21320;
constexpr int kRefusedText = 21321;
constexpr int kNotDeletedText = 21322;
constexpr int kNoPresetsText = 21323;

// The wait cursor of a wait, given back however the wait ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

PositionsPage::PositionsPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmpos"));
    Pic = new QWidget(this);
    Pic->setObjectName(QStringLiteral("Pic"));
    Pic->setMinimumSize(320, 240);
    CamImg = new mrv::camctrl::CMorvaneCamCtrl(Pic);
    CamImg->setObjectName(QStringLiteral("CamImg"));
    CamImg->setGeometry(0, 0, 320, 240);
    gbl_funcs::SetCamBackground(*CamImg, 0);
    CamImg->setAutoStart(1);
    CamImg->setReconnect(1);
    CamImg->setNetworkTimeout(10000);
    auto idle = [this] { gbl_funcs::SetCamBackground(*CamImg, 0); };
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken, this, idle);
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionFailed, this, idle);

    LstPos = new QTreeWidget(this);
    LstPos->setObjectName(QStringLiteral("LstPos"));
    LstPos->setRootIsDecorated(false);
    LstPos->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstPos->setHeaderLabels({QStringLiteral("114"), QStringLiteral("128")});
    connect(LstPos, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { LstPos_Click(row); });
    auto* Label2 = new QLabel(QStringLiteral("114:"), this);
    txt_nm = new QLineEdit(this);
    txt_nm->setObjectName(QStringLiteral("txt_nm"));
    txt_nm->installEventFilter(this);
    Chk_Vr = new QCheckBox(QStringLiteral("127"), this);
    Chk_Vr->setObjectName(QStringLiteral("Chk_Vr"));
    optStorePC = new QRadioButton(QStringLiteral("369"), this);
    optStorePC->setObjectName(QStringLiteral("optStorePC"));
    optStoreCam = new QRadioButton(QStringLiteral("370"), this);
    optStoreCam->setObjectName(QStringLiteral("optStoreCam"));
    connect(optStoreCam, &QRadioButton::clicked, this, [this] { optStoreCam_Click(); });
    connect(optStorePC, &QRadioButton::clicked, this, [this] { optStorePC_Click(); });

    imgAdd = new QToolButton(this);
    imgAdd->setObjectName(QStringLiteral("imgAdd"));
    imgAdd->setToolTip(QStringLiteral("354"));
    imgAdd->setIcon(SkinPicture(QStringLiteral("arrowup")));
    imgSave = new QToolButton(this);
    imgSave->setObjectName(QStringLiteral("imgSave"));
    imgSave->setToolTip(QStringLiteral("355"));
    imgSave->setIcon(SkinPicture(QStringLiteral("save")));
    imgSave->installEventFilter(this);
    imgDel = new QToolButton(this);
    imgDel->setObjectName(QStringLiteral("imgDel"));
    imgDel->setToolTip(QStringLiteral("353"));
    imgDel->setIcon(SkinPicture(QStringLiteral("del")));
    imgPTZ = new QToolButton(this);
    imgPTZ->setObjectName(QStringLiteral("imgPTZ"));
    imgPTZ->setToolTip(QStringLiteral("5080"));
    imgPTZ->setIcon(IconFor(QStringLiteral("ptzpad")));
    for (QToolButton* b : {imgAdd, imgSave, imgDel, imgPTZ})
        b->setAutoRaise(true);
    connect(imgAdd, &QToolButton::clicked, this, [this] { imgAdd_Click(); });
    connect(imgSave, &QToolButton::clicked, this, [this] { imgSave_Click(); });
    connect(imgDel, &QToolButton::clicked, this, [this] { imgDel_Click(); });
    connect(imgPTZ, &QToolButton::clicked, this, [this] { imgPTZ_Click(); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Pic);
    auto* right = new QVBoxLayout;
    right->addWidget(LstPos, 1);
    right->addWidget(Label2);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txt_nm, 1);
    nameRow->addWidget(imgAdd);
    nameRow->addWidget(imgSave);
    nameRow->addWidget(imgDel);
    nameRow->addWidget(imgPTZ);
    right->addLayout(nameRow);
    right->addWidget(Chk_Vr);
    right->addWidget(optStorePC);
    right->addWidget(optStoreCam);
    layout->addLayout(right, 1);

    m_CamQuery = std::make_unique<mrv::falloway::CCamQuery>();
    m_CamQuery2 = std::make_unique<mrv::falloway::CCamQuery>();
    m_Steps = new OrderedQuery(*m_CamQuery, this);
    m_Pad = std::make_unique<PositionsPad>(
        *this, *LstPos, *Pic,
        PositionsPad::Camera{[this]() -> mrv::quillon::C_Cam& { return cam(); },
                             [this](const QString& url, bool afterAnswers) {
                                 lastSent_ = url;
                                 if (afterAnswers)
                                     m_Steps->sendAfterAnswers(url);
                                 else
                                     m_Steps->send(url);
                             },
                             [this](std::int32_t id, const QStringList& head) { logCamera(id, head); },
                             [this] { return DBCam() ? DBCam()->Nm : QString(); }});

    mrv::lang::mdl_ml::TranslateForm(this);

    m_PUM = new PopupMenu(this);
    m_PUM->setOwner(this);
    m_PUM->Clear();
    m_PUM->AddItem(GetText(122), {}, 0, 0, -1, false, true, QStringLiteral("Enter"));
    m_PUM->StoreMenu(QStringLiteral("ENTER"));
    connect(m_PUM, &PopupMenu::Click, this, [this](int item) { m_PUM_Click(item); });
}

PositionsPage::~PositionsPage()
{
    m_CamQuery->Cancel();
    m_CamQuery2->Cancel();
    m_Pad.reset();
    CamImg->Stop();
}

PtzPadWindow* PositionsPage::motionPad() const { return m_Pad->pad(); }

bool PositionsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_nm && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txt_nm, &QLineEdit::selectAll);
    if (watched == imgSave && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        imgSave_RightRelease();
        return true;
    }
    return PropertyPage::eventFilter(watched, event);
}

mrv::quillon::C_Cam& PositionsPage::cam()
{
    if (Cam())
        return *Cam();
    if (!ownCam_ && DBCam())
        ownCam_ = ViewerStream::DriverFor(*DBCam());
    return *ownCam_;
}

QString PositionsPage::brand() const { return DBCam() ? DBCam()->Brand : QString(); }

int PositionsPage::apiVersion() { return DBCam() ? DBCam()->Hawkridge().HTTPAPIVersion() : 0; }

void PositionsPage::logCamera(std::int32_t id, const QStringList& head)
{
    QStringList parts = head;
    parts << GetText(144) << (DBCam() ? DBCam()->Nm : QString());
    WritePageLog(id, parts);
}

bool PositionsPage::flagged(QTreeWidgetItem* row) const { return row && row->text(1) != GetText(227); }

// ---------------------------------------------------------------------------
// Binding.

void PositionsPage::bindCam(mrv::brennix::C_DBCam& record)
{
    mrv::quillon::C_Cam& driver = cam();
    CamImg->setMediaUserName(driver.Usr());
    CamImg->setMediaPassword(driver.Pwd());
    CamImg->setPTZControlURL(driver.PTZMoveTo().toString());
    CamImg->setBrand(modICCTools::GetCamCtrlBrand(driver.Brand()));
    const std::int32_t queryBrand = modICQTools::GetCamQueryBrand(driver.Brand());
    m_CamQuery->setBrand(queryBrand);
    m_CamQuery2->setBrand(queryBrand);
    if (record.Dispatch) {
        const QString relay = ViewerStream::RelayAddress();
        m_CamQuery->setDispatcher(relay);
        m_CamQuery2->setDispatcher(relay);
        CamImg->setDispatcher(relay);
    }
    const QString user = mrv::login::g_UserName;
    if (user != QLatin1String(mrv::brennix::modPrivileges::kRootUser)) {
        // A user without an entry has no rights on the camera: its picture
        // waits to be started.
        const auto entry = record.UserPrivCll().find(QStringLiteral("k") + user);
        const std::int32_t both = 0x10000000 | 0x400000;
        if (!entry || (entry->priv & both) != both)
            CamImg->setAutoStart(0);
    }
    const std::uint8_t kind = record.stream & 0x0F;
    const auto ch = static_cast<std::uint8_t>(record.num + (record.stream & 0xF0));
    const std::uint8_t tv = (record.Flags & 2) ? 1 : 0;
    QString type, url;
    switch (kind) {
    case 0:
        type = QStringLiteral("mjpeg-unicast");
        url = driver.MJPEGConnectionString(ch, record.Qu, record.fs, record.comp, tv);
        break;
    case 1:
    case 2:
        type = kind == 1 ? QStringLiteral("mpeg2-unicast") : QStringLiteral("mpeg2-multicast");
        url = driver.MPEG2ConnectionString(record.num, kind == 1);
        break;
    case 3:
    case 4:
        type = QStringLiteral("auto-sense");
        url = driver.MPEG4ConnectionString(ch, kind == 3, record.Qu, record.fs, record.comp, tv);
        break;
    case 5:
    case 6:
        type = QStringLiteral("auto-sense");
        url = driver.H264ConnectionString(ch, kind == 5, record.Qu, record.fs, record.comp, tv, 0, 0);
        break;
    case 7:
    case 8:
        type = QStringLiteral("auto-sense");
        url = driver.MxPEGConnectionString(ch, record.Qu, record.fs, record.comp, tv);
        break;
    default:
        break;
    }
    if (!type.isEmpty()) {
        CamImg->setMediaType(type);
        CamImg->setMediaURL(url);
    }

    const std::int32_t caps = record.Hawkridge().GenCapabilities();
    optStoreCam->setEnabled(caps & mrv::hawkridge::GC_PRESETSINCAM);
    optStorePC->setEnabled(caps & mrv::hawkridge::GC_PRESETSINPC);
    const QString make = record.Brand;
    if ((make == QLatin1String("PANASONIC") && apiVersion() == 4) ||
        oneOf(make, {"APEXIS", "FOSCAM", "LILIN", "SIQURA", "EQUITEL", "BOSCH"})) {
        imgAdd->hide();
        imgDel->hide();
        Chk_Vr->setChecked(false);
        Chk_Vr->setEnabled(false);
    }
    if (record.PresetMode && optStoreCam->isEnabled()) {
        optStoreCam->setChecked(true);
        optStoreCam_Click();
    } else if (optStorePC->isEnabled()) {
        optStorePC->setChecked(true);
        optStorePC_Click();
    } else {
        optStoreCam->setChecked(true);
        optStoreCam_Click();
    }
}

std::int16_t PositionsPage::collectCam(mrv::brennix::C_DBCam& record)
{
    record.PresetMode = optStoreCam->isChecked();
    record.ClearPositions();
    for (const auto& p : positions_)
        record.positionsCll().Add(p);
    return 0;
}

// ---------------------------------------------------------------------------
// Storage choice and the list.

void PositionsPage::setControlsForCamera()
{
    const QString make = brand();
    auto set = [&](bool add, bool del, bool vrEnabled) {
        imgAdd->setVisible(add);
        imgDel->setVisible(del);
        Chk_Vr->setChecked(false);
        Chk_Vr->setEnabled(vrEnabled);
        txt_nm->clear();
        txt_nm->setEnabled(vrEnabled);
    };
    if ((make == QLatin1String("PANASONIC") && apiVersion() == 4) ||
        oneOf(make, {"APEXIS", "SAMSUNG", "SIQURA", "FOSCAM"}))
        set(false, false, false);
    else if (oneOf(make, {"DAHUA", "XTS", "LILIN", "TRUEN"}))
        set(false, true, false);
    else if (make == QLatin1String("INDIGOVISION"))
        set(false, true, true);
    else if (make == QLatin1String("ONVIF")) {
        set(true, true, true);
        imgSave->hide();
    }
}

void PositionsPage::setControlsForPC()
{
    const QString make = brand();
    if ((make == QLatin1String("PANASONIC") && apiVersion() == 4) || oneOf(make, {"SAMSUNG", "TRUEN"})) {
        imgAdd->show();
        imgDel->show();
        Chk_Vr->setChecked(false);
        Chk_Vr->setEnabled(true);
        txt_nm->clear();
        txt_nm->setEnabled(true);
    }
}

void PositionsPage::optStoreCam_Click()
{
    if (!DBCam())
        return;
    setControlsForCamera();
    DBCam()->PresetMode = true;
    try {
        loadPositions();
    } catch (const PageClosed&) {
        return;
    }
    if (isVisible())
        logCamera(5077, {GetText(370)});
}

void PositionsPage::optStorePC_Click()
{
    if (!DBCam())
        return;
    setControlsForPC();
    if (oneOf(brand(), {"TRUEN", "SAMSUNG", "PANASONIC", "AXIS"}) && DBCam()->PresetMode) {
        DBCam()->ClearPositions();
        DBCam()->LoadPositions();
    }
    DBCam()->PresetMode = false;
    // The PC's positions are the record's: no wait.
    loadPositions();
    if (isVisible())
        logCamera(5077, {GetText(369)});
}

QTreeWidgetItem* PositionsPage::appendRow(const QString& name, bool vr, const QString& tag)
{
    auto* row = new QTreeWidgetItem(LstPos);
    row->setText(0, name);
    row->setText(1, GetText(vr ? 226 : 227));
    row->setData(0, TagRole, tag);
    return row;
}

void PositionsPage::LoadPosList()
{
    try {
        loadPositions();
    } catch (const PageClosed&) {
    }
}

void PositionsPage::loadPositions()
{
    LstPos->clear();
    positions_.Clear();
    mrv::brennix::C_DBCam* record = DBCam();
    if (!record)
        return;
    try {
        if (!record->PresetMode) {
            for (const auto& p : record->positionsCll()) {
                const QString key = QStringLiteral("P%1").arg(tagCounter_);
                positions_.Add(p, key);
                appendRow(p->Nm, p->vr, key);
                ++tagCounter_;
            }
            return;
        }
        mrv::quillon::C_Cam& driver = cam();
        const modCamPresets::PresetSource source = modCamPresets::PresetSourceFor(
            record->Brand, driver.Brand(), record->Model(), apiVersion(), record->num);
        QString answer;
        if (source.asksCamera())
            WaitForAnswer(*this, *m_CamQuery2, driver.PTZGetPresets(), &answer);
        const modCamPresets::PresetTable table = modCamPresets::PresetsFromAnswer(source, answer);
        if (modCamPresets::HasNoPresets(table))
            return;
        for (const auto& entry : table) {
            const QString name = QString(entry.Nm).remove(QChar(0)).trimmed();
            const QString key = QString(entry.nKey).remove(QChar(0)).trimmed();
            auto p = std::make_shared<mrv::brennix::C_Positions>();
            p->Nm = name;
            p->vr = entry.vr;
            p->nPos = entry.nPos;
            positions_.Add(p, key);
            appendRow(name, entry.vr, key);
        }
        setEnabled(true);
    } catch (const std::exception&) {
        // The rows so far stay.
    }
}

std::int16_t PositionsPage::NextFreePos()
{
    try {
        if (optStorePC->isChecked()) {
            for (int n = 0; n <= 32767; ++n) {
                const QString tag = QStringLiteral("P%1").arg(n);
                bool used = false;
                for (int i = 0; i < LstPos->topLevelItemCount() && !used; ++i)
                    used = LstPos->topLevelItem(i)->data(0, TagRole).toString() == tag;
                if (!used)
                    return static_cast<std::int16_t>(n);
            }
            return -1;
        }
        std::vector<long> used;
        for (const auto& p : positions_)
            used.push_back(p->nPos);
        const QString model = DBCam() ? DBCam()->Model() : QString();
        const int num = DBCam() ? DBCam()->num : 0;
        return ptz::LowestFreeNumber(ptz::PresetNumbersFor(brand(), model, num), used);
    } catch (const std::exception&) {
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Requests.

void PositionsPage::send(mrv::falloway::CCamQuery& query, const QString& url)
{
    lastSent_ = url;
    if (&query == m_CamQuery.get())
        m_Steps->send(url);
    else
        query.Execute(url);
}

// ---------------------------------------------------------------------------
// Recall, add, save, delete.

void PositionsPage::LstPos_Click(QTreeWidgetItem* row)
{
    if (!row || !DBCam())
        return;
    try {
        txt_nm->setText(row->text(0));
        Chk_Vr->setChecked(flagged(row));
        m_Steps->cancel();
        const QString tag = row->data(0, TagRole).toString();
        const auto entry = positions_.find(tag);
        mrv::quillon::C_Cam& driver = cam();
        QString url;
        if (optStoreCam->isChecked()) {
            const auto make = mrv::makes::Find(brand().toStdString());
            const mrv::makes::PresetCall call = make ? make->presetCall : mrv::makes::PresetCall::Number;
            if (call == mrv::makes::PresetCall::Name)
                url = driver.PTZGotoPreset(row->text(0) + (flagged(row) ? QStringLiteral("ZZZ") : QString()));
            else if (call == mrv::makes::PresetCall::OnvifToken)
                url = driver.PTZGotoPreset(tag.mid(1));
            else if (entry)
                url = driver.PTZGotoPreset(QString::number(entry->nPos));
        } else if (entry) {
            url = driver.PTZMoveTo(entry->X, entry->y, entry->z).toString();
        }
        if (!url.isEmpty())
            send(*m_CamQuery, url);
        logCamera(5058, {QStringLiteral("Preset"), row->text(0)});
    } catch (const std::exception&) {
    }
}

void PositionsPage::closingSteps()
{
    logCamera(5057, {QStringLiteral("Preset"), txt_nm->text() + (Chk_Vr->isChecked() ? QStringLiteral(" VR") : QString())});
    txt_nm->clear();
    Chk_Vr->setChecked(false);
    CamImg->setFocus();
}

bool PositionsPage::imgAdd_Click()
{
    if (txt_nm->text().isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(1019), QMessageBox::Ok);
        return false;
    }
    if (!DBCam())
        return false;
    try {
        if (optStorePC->isChecked())
            return addFromCameraPosition();
        return addPresetInCamera({}, nullptr);
    } catch (const PageClosed&) {
        return false;
    } catch (const std::exception&) {
        setEnabled(true);
        return false;
    }
}

bool PositionsPage::addFromCameraPosition()
{
    QString reply;
    const bool answered = WaitForAnswer(*this, *m_CamQuery2, cam().PTZPositionConnectionString(), &reply);
    const std::optional<ptz::Position> at =
        answered && !reply.isEmpty() ? ptz::ReadPosition(cam().Brand(), apiVersion(), DBCam()->num, reply)
                                     : std::nullopt;
    if (!at) {
        // Nothing is added: a position the camera did not give would be
        // stored as 0, 0, 0 and recalled as one.
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(kNoPositionText),
                                        QMessageBox::Ok);
        return false;
    }
    const std::int16_t n = NextFreePos();
    if (n < 0)
        return false;
    const QString key = QStringLiteral("P%1").arg(n);
    auto p = std::make_shared<mrv::brennix::C_Positions>();
    p->Nm = txt_nm->text();
    p->X = at->x;
    p->y = at->y;
    p->z = at->z;
    p->vr = Chk_Vr->isChecked();
    positions_.Add(p, key);
    appendRow(p->Nm, p->vr, key);
    ++tagCounter_;
    closingSteps();
    return true;
}

bool PositionsPage::addPresetInCamera(const QString& replacing, bool* replacedInPlace)
{
    mrv::quillon::C_Cam& driver = cam();
    mrv::brennix::C_DBCam& record = *DBCam();
    const QString make = driver.Brand();
    const int api = apiVersion();
    const QString name = txt_nm->text();
    const bool vr = Chk_Vr->isChecked();
    const QString z = vr ? QStringLiteral("ZZZ") : QString();
    auto refused = [this] {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(kRefusedText),
                                        QMessageBox::Ok);
        return false;
    };

    if (make == QLatin1String("ONVIF")) {
        {
            const WaitCursor waiting;
            setEnabled(false);
            send(*m_CamQuery2, driver.PTZSetPreset(name.trimmed() + z));
            WaitOnPage(*this, 1000);
            loadPositions();
            setEnabled(true);
        }
        txt_nm->clear();
        Chk_Vr->setChecked(false);
        CamImg->setFocus();
        return true;
    }

    const std::optional<ptz::PresetAddWay> way = ptz::PresetAddWayFor(make, api, record.Model());

    if (make == QLatin1String("AXIS")) {
        const QString key = QStringLiteral("P") + name;
        const bool same = !replacing.isEmpty() && replacing.compare(key, Qt::CaseInsensitive) == 0;
        if (!same && (positions_.contains(key) || record.positionsCll().contains(key)))
            return false;
        if (!WaitForAnswer(*this, *m_CamQuery2, driver.PTZSetPreset(name + z)))
            return refused();
        if (same) {
            // The camera overwrote its preset of that name.
            if (auto p = positions_.find(key))
                p->vr = vr;
            for (int i = 0; i < LstPos->topLevelItemCount(); ++i)
                if (LstPos->topLevelItem(i)->data(0, TagRole).toString() == replacing)
                    LstPos->topLevelItem(i)->setText(1, GetText(vr ? 226 : 227));
            if (replacedInPlace)
                *replacedInPlace = true;
        } else {
            auto p = std::make_shared<mrv::brennix::C_Positions>();
            p->Nm = name;
            p->vr = vr;
            p->nPos = tagCounter_;
            positions_.Add(p, key);
            record.positionsCll().Add(p, key);
            appendRow(name, vr, key);
        }
        closingSteps();
        return true;
    }
    if (!way) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(kNoPresetsText),
                                        QMessageBox::Ok);
        return false;
    }
    const std::int16_t n = NextFreePos();
    if (n < 0 || n > way->highest)
        return false;
    const QString key = QStringLiteral("P%1").arg(n);
    if (positions_.contains(key) || record.positionsCll().contains(key))
        return false;
    const QString text = way->numberedText ? QStringLiteral("%1#%2%3").arg(n).arg(name, z) : name + z;
    if (!WaitForAnswer(*this, *m_CamQuery2, driver.PTZSetPreset(text)))
        return refused();
    auto p = std::make_shared<mrv::brennix::C_Positions>();
    p->Nm = name;
    p->vr = vr;
    p->nPos = static_cast<std::int16_t>(n + way->plus);
    positions_.Add(p, key);
    record.positionsCll().Add(p, key);
    appendRow(name, vr, key);
    tagCounter_ = static_cast<std::int16_t>(LstPos->topLevelItemCount() + 1);
    closingSteps();
    return true;
}

void PositionsPage::imgSave_Click()
{
    if (saveMark_) {
        saveMark_ = false;
        return;
    }
    if (txt_nm->text().isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(1019), QMessageBox::Ok);
        return;
    }
    if (!DBCam())
        return;
    try {
        QTreeWidgetItem* row = LstPos->currentItem();
        if (row && !row->isSelected())
            row = nullptr;
        const QString make = cam().Brand();
        if (make == QLatin1String("INDIGOVISION")) {
            if (!row)
                return;
            const WaitCursor waiting;
            setEnabled(false);
            send(*m_CamQuery2, cam().PTZSetPreset(row->data(0, TagRole).toString().mid(1) + u'#' +
                                                    txt_nm->text().trimmed() +
                                                    (Chk_Vr->isChecked() ? QStringLiteral("ZZZ") : QString())));
            WaitOnPage(*this, 1000);
            loadPositions();
            setEnabled(true);
        } else if ((make == QLatin1String("PANASONIC") && apiVersion() == 4) ||
                   oneOf(make, {"DAHUA", "APEXIS", "XTS", "FOSCAM", "LILIN", "SIQURA", "HONEYWELL", "EQUITEL", "BOSCH",
                                "TRUEN"}) ||
                   (make == QLatin1String("SAMSUNG") && !optStorePC->isChecked())) {
            if (!row)
                return;
            send(*m_CamQuery2, cam().PTZSetPreset(row->data(0, TagRole).toString().mid(1)));
        } else {
            // The new position first; the old one goes only once the new
            // one is there, so that a refused add loses nothing.
            const QString tag = row ? row->data(0, TagRole).toString() : QString();
            bool inPlace = false;
            const QString name = txt_nm->text();
            const bool vr = Chk_Vr->isChecked();
            bool added = false;
            if (optStorePC->isChecked())
                added = addFromCameraPosition();
            else
                added = addPresetInCamera(tag, &inPlace);
            if (!added)
                return;
            if (row && !inPlace) {
                LstPos->setCurrentItem(row);
                row->setSelected(true);
                deleteSelected(true);
            }
            (void)name;
            (void)vr;
        }
        txt_nm->clear();
        Chk_Vr->setChecked(false);
        CamImg->setFocus();
    } catch (const PageClosed&) {
    } catch (const std::exception&) {
        setEnabled(true);
    }
}

void PositionsPage::imgDel_Click()
{
    try {
        deleteSelected(true);
    } catch (const PageClosed&) {
    } catch (const std::exception&) {
        setEnabled(true);
    }
}

bool PositionsPage::deleteSelected(bool log)
{
    QTreeWidgetItem* row = LstPos->currentItem();
    if (!row || !row->isSelected() || !DBCam())
        return false;
    const QString text = row->text(0);
    const QString tag = row->data(0, TagRole).toString();
    const auto entry = positions_.find(tag);
    bool removeLocally = true;
    if (optStoreCam->isChecked()) {
        mrv::quillon::C_Cam& driver = cam();
        const QString make = driver.Brand();
        const QString z = flagged(row) ? QStringLiteral("ZZZ") : QString();
        const QString number = entry ? QString::number(entry->nPos) : QString();
        auto refusedDelete = [this] {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(kNotDeletedText),
                                            QMessageBox::Ok);
            return false;
        };
        if (oneOf(make, {"AXIS", "VIVOTEK", "DLINK"})) {
            if (!WaitForAnswer(*this, *m_CamQuery2, driver.PTZDelPreset(text + z)))
                return refusedDelete();
        } else if (oneOf(make, {"PANASONIC", "SONY", "3S", "HIKVISION", "TRUVISION"})) {
            if (!WaitForAnswer(*this, *m_CamQuery2, driver.PTZDelPreset(number + u'#')))
                return refusedDelete();
        } else if (oneOf(make, {"TRUEN", "LILIN", "XTS", "DAHUA"})) {
            if (!WaitForAnswer(*this, *m_CamQuery2, driver.PTZDelPreset(number + u'#')))
                return refusedDelete();
            removeLocally = false;
        } else if (oneOf(make, {"INDIGOVISION", "ONVIF"})) {
            bool ok = false;
            {
                const WaitCursor waiting;
                ok = WaitForAnswer(*this, *m_CamQuery2, driver.PTZDelPreset(make == QLatin1String("ONVIF") ? tag.mid(1) : number));
                WaitOnPage(*this, 1000);
                loadPositions();
            }
            if (!ok)
                return refusedDelete();
            removeLocally = false;
        } else if (make == QLatin1String("CISCO")) {
            const bool ok = WaitForAnswer(*this, *m_CamQuery2, driver.PTZDelPreset(text + z));
            loadPositions();
            if (!ok)
                return refusedDelete();
            removeLocally = false;
        }
    }
    if (removeLocally) {
        setEnabled(false);
        try {
            positions_.Remove(tag);
        } catch (const std::exception&) {
        }
        try {
            DBCam()->positionsCll().Remove(tag);
        } catch (const std::exception&) {
        }
        delete row;
        setEnabled(true);
    }
    if (log)
        logCamera(5059, {QStringLiteral("Preset"), text});
    return true;
}

// ---------------------------------------------------------------------------
// Pad and the Bosch menu.

void PositionsPage::imgPTZ_Click()
{
    if (m_Pad->pad()) {
        m_Pad->Close();
        return;
    }
    if (!DBCam())
        return;
    m_Pad->Open(modICCTools::GetPTZMode(cam().Brand(), static_cast<std::uint8_t>(apiVersion())));
}

void PositionsPage::imgSave_RightRelease()
{
    if (!DBCam() || cam().Brand() != QLatin1String("BOSCH"))
        return;
    saveMark_ = true;
    m_PUM->LoadMenu(QStringLiteral("ENTER"));
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

void PositionsPage::m_PUM_Click(int item)
{
    if (item == 0 || !DBCam())
        return;
    if (m_PUM->ItemKey(item).section(u'#', 0, 0) != QLatin1String("Enter"))
        return;
    saveMark_ = true;
    const int index = DBCam()->num > 0 ? DBCam()->num - 1 : 0;
    // The channel travels as one byte; its checksum over the command's bytes.
    const int sum = (0x87 + index + 0x08 + 0x00 + 0x04 + 0x00) & 0x7F;
    const QString cc = index <= 9 ? QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'))
                                  : QStringLiteral("%1").arg(index & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    send(*m_CamQuery2, cam().BaseURL() + QStringLiteral("/ptzcommand?command=8700") + cc + QStringLiteral("08000400") +
                         QStringLiteral("%1").arg(sum, 2, 16, QLatin1Char('0')).toUpper());
}

} // namespace mrv::client
