#include "remote/frmEdgeStorage.h"

#include "browser/RecordingRights.h"
#include "browser/TimeLineModel.h"
#include "downloads/EdgeRecordingList.h"
#include "downloads/ctrlRecDownload.h"
#include "mrvclient/ListHelpers.h"
#include "mrvclient/frmCamIcons.h"
#include "downloads/DateBoxes.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/TimePicker.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "mrv/platform/FileTime.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mrv::player {

namespace bx = mrv::brennix;
using mrv::client::gbl_LVChkBoxes::CheckItem;
using mrv::client::gbl_LVChkBoxes::GetItemChecked;
using mrv::client::gbl_LVChkBoxes::SetCheckBoxes;
using mrv::client::gbl_LVChkBoxes::UncheckItem;
using mrv::lang::mdl_ml::GetText;
using mrv::lang::mdl_ml::GetTextFmt;

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kErrorRole = Qt::UserRole + 2;

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTreeWidget* list(const char* name, const QStringList& columns, QWidget* parent)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(columns);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    return l;
}

} // namespace

frmEdgeStorage::frmEdgeStorage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEdgeStorage"));
    setWindowTitle(mrv::lang::mdl_ml::GetTextOrEnglish(20013));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    layout->addWidget(pages);

    // Page 1: the cameras.
    picCameras = new QWidget(pages);
    picCameras->setObjectName(QStringLiteral("picCameras"));
    lvwCameras = list("lvwCameras", {QStringLiteral("114"), QStringLiteral("145"), QStringLiteral("102")}, picCameras);
    lvwCameras->setIconSize(QSize(16, 16));
    // The name column takes the room (fitCameraColumns), not the address.
    lvwCameras->header()->setStretchLastSection(false);
    lvwCameras->installEventFilter(this);
    cmdAllCams = button("cmdAllCams", QStringLiteral("29176"), picCameras);
    cmdNoneCams = button("cmdNoneCams", QStringLiteral("29177"), picCameras);
    {
        auto* v = new QVBoxLayout(picCameras);
        v->addWidget(lvwCameras);
        auto* h = new QHBoxLayout;
        h->addWidget(cmdAllCams);
        h->addWidget(cmdNoneCams);
        h->addStretch();
        v->addLayout(h);
    }
    pages->addWidget(picCameras);

    // Page 2: the recordings, with the overlay of a listing.
    picRecSelect = new QWidget(pages);
    picRecSelect->setObjectName(QStringLiteral("picRecSelect"));
    lvwRecList = list("lvwRecList",
                      {QStringLiteral("144"), QStringLiteral("191"), QStringLiteral("192"), QStringLiteral("29181"),
                       QStringLiteral("130")},
                      picRecSelect);
    lvwRecList->setIconSize(QSize(16, 16));
    cmdAllRecs = button("cmdAllRecs", QStringLiteral("29176"), picRecSelect);
    cmdNoneRecs = button("cmdNoneRecs", QStringLiteral("29177"), picRecSelect);
    picMsg = new QWidget(picRecSelect);
    picMsg->setObjectName(QStringLiteral("picMsg"));
    lblMsg = new QLabel(QStringLiteral("29178"), picMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    pbRecList = new QProgressBar(picMsg);
    pbRecList->setObjectName(QStringLiteral("pbRecList"));
    cmdCancelDown = button("cmdCancelDown", QStringLiteral("302"), picMsg);
    {
        auto* m = new QVBoxLayout(picMsg);
        m->addWidget(lblMsg);
        m->addWidget(pbRecList);
        m->addWidget(cmdCancelDown, 0, Qt::AlignRight);
        auto* v = new QVBoxLayout(picRecSelect);
        v->addWidget(lvwRecList);
        v->addWidget(picMsg);
        auto* h = new QHBoxLayout;
        h->addWidget(cmdAllRecs);
        h->addWidget(cmdNoneRecs);
        h->addStretch();
        v->addLayout(h);
    }
    picMsg->hide();
    pages->addWidget(picRecSelect);

    // Page 3: the interval and the run.
    picDateSel = new QWidget(pages);
    picDateSel->setObjectName(QStringLiteral("picDateSel"));
    fraContinuous = new QGroupBox(QStringLiteral("1160"), picDateSel);
    fraContinuous->setObjectName(QStringLiteral("fraContinuous"));
    chkSelectTime = new QCheckBox(QStringLiteral("911"), fraContinuous);
    chkSelectTime->setObjectName(QStringLiteral("chkSelectTime"));
    lblInitTime = new QLabel(QStringLiteral("189:"), fraContinuous);
    lblInitTime->setObjectName(QStringLiteral("lblInitTime"));
    lblEndTime = new QLabel(QStringLiteral("213:"), fraContinuous);
    lblEndTime->setObjectName(QStringLiteral("lblEndTime"));
    cboDate1 = NewDateBox("cboDate1", "cmdDate1", fraContinuous, &cmdDate1);
    cboDate2 = NewDateBox("cboDate2", "cmdDate2", fraContinuous, &cmdDate2);
    tpInitTime = new TimePicker(fraContinuous);
    tpInitTime->setObjectName(QStringLiteral("tpInitTime"));
    tpEndTime = new TimePicker(fraContinuous);
    tpEndTime->setObjectName(QStringLiteral("tpEndTime"));
    {
        auto* g = new QGridLayout(fraContinuous);
        g->addWidget(chkSelectTime, 0, 0, 1, 3);
        g->addWidget(lblInitTime, 1, 0);
        g->addWidget(cboDate1, 2, 0);
        g->addWidget(cmdDate1, 2, 1);
        g->addWidget(tpInitTime, 2, 2);
        g->addWidget(lblEndTime, 3, 0);
        g->addWidget(cboDate2, 4, 0);
        g->addWidget(cmdDate2, 4, 1);
        g->addWidget(tpEndTime, 4, 2);
    }
    fraProgress = new QGroupBox(QStringLiteral("468"), picDateSel);
    fraProgress->setObjectName(QStringLiteral("fraProgress"));
    pbCurrentRec = new QProgressBar(fraProgress);
    pbCurrentRec->setObjectName(QStringLiteral("pbCurrentRec"));
    pbCurrentRec->setRange(0, 1000);
    pbRecordings = new QProgressBar(fraProgress);
    pbRecordings->setObjectName(QStringLiteral("pbRecordings"));
    lvwProgress = list("lvwProgress", {QString()}, fraProgress);
    lvwProgress->setHeaderHidden(true);
    cmdCancelRecDown = button("cmdCancelRecDown", QStringLiteral("302"), fraProgress);
    cmdCancelRecDown->setEnabled(false);
    {
        auto* v = new QVBoxLayout(fraProgress);
        v->addWidget(new QLabel(QStringLiteral("29179:"), fraProgress));
        v->addWidget(pbCurrentRec);
        v->addWidget(new QLabel(QStringLiteral("29180:"), fraProgress));
        v->addWidget(pbRecordings);
        v->addWidget(lvwProgress);
        v->addWidget(cmdCancelRecDown, 0, Qt::AlignRight);
        auto* h = new QHBoxLayout(picDateSel);
        h->addWidget(fraContinuous);
        h->addWidget(fraProgress, 1);
    }
    // The month calendar drops down below a date box, over the page.
    DatePicker = new QCalendarWidget(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setWindowFlags(Qt::Popup);
    DatePicker->hide();
    pages->addWidget(picDateSel);

    cmdBack = button("cmdBack", QStringLiteral("303"), this);
    cmdNext = button("cmdNext", QStringLiteral("304"), this);
    cmdCancel = button("cmdCancel", QStringLiteral("302"), this);
    {
        auto* h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(cmdBack);
        h->addWidget(cmdNext);
        h->addWidget(cmdCancel);
        layout->addLayout(h);
    }

    tmrRecList = new QTimer(this);
    tmrRecList->setSingleShot(true);
    tmrRecList->setInterval(1);
    tmrDownload = new QTimer(this);
    tmrDownload->setSingleShot(true);
    tmrDownload->setInterval(1);

    // Loading.
    mrv::lang::mdl_ml::TranslateForm(this);
    updatePending_ = false;
    m_CamQ = std::make_unique<mrv::falloway::CCamQuery>();
    m_CamQ->setNetworkTimeout(5000);
    camera_ = std::make_unique<bx::C_DBCam>();
    ctrlRD = new ctrlRecDownload(this);
    ctrlRD->setDBConn(&session::Db());
    if (cboDate1->text().isEmpty())
        cboDate1->setText(ShortDateText(QDate::currentDate()));
    if (cboDate2->text().isEmpty())
        cboDate2->setText(ShortDateText(QDate::currentDate()));
    SetCheckBoxes(lvwCameras, 1);
    SetCheckBoxes(lvwRecList, 1);

    connect(cmdBack, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(cmdNext, &QPushButton::clicked, this, [this] {
        if (page_ == 3) {
            cmdNext->setEnabled(false);
            cmdBack->setEnabled(false);
            cmdCancel->setEnabled(false);
            startRun();
        } else {
            ShowPage(page_ + 1);
        }
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::hide);
    auto tickAll = [this](QTreeWidget* l, bool on) {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            on ? CheckItem(l, i) : UncheckItem(l, i);
        cmdNext->setEnabled(on && tickedCount(l) > 0);
    };
    connect(cmdAllCams, &QPushButton::clicked, this, [this, tickAll] { tickAll(lvwCameras, true); });
    connect(cmdNoneCams, &QPushButton::clicked, this, [this, tickAll] { tickAll(lvwCameras, false); });
    connect(cmdAllRecs, &QPushButton::clicked, this, [this, tickAll] { tickAll(lvwRecList, true); });
    connect(cmdNoneRecs, &QPushButton::clicked, this, [this, tickAll] { tickAll(lvwRecList, false); });
    // A tick by mouse or key re-evaluates Next.
    connect(lvwCameras, &QTreeWidget::itemChanged, this, [this] { updateNext(lvwCameras); });
    connect(lvwRecList, &QTreeWidget::itemChanged, this, [this] { updateNext(lvwRecList); });
    connect(cmdCancelDown, &QPushButton::clicked, this, [this] {
        m_CamQ->Cancel();
        picMsg->hide();
        listing_ = false;
    });
    connect(chkSelectTime, &QCheckBox::toggled, this, &frmEdgeStorage::setIntervalEnabled);
    connect(cmdDate1, &QToolButton::clicked, this, [this] { toggleCalendar(1); });
    connect(cmdDate2, &QToolButton::clicked, this, [this] { toggleCalendar(2); });
    connect(DatePicker, &QCalendarWidget::clicked, this, [this](const QDate& date) {
        (calendarBox_ == 1 ? cboDate1 : cboDate2)->setText(ShortDateText(date));
        DatePicker->hide();
    });
    connect(tmrRecList, &QTimer::timeout, this, &frmEdgeStorage::nextListRequest);
    connect(tmrDownload, &QTimer::timeout, this, &frmEdgeStorage::nextFetch);
    connect(m_CamQ.get(), &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { listAnswered(true); });
    connect(m_CamQ.get(), &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { listAnswered(false); });
    connect(ctrlRD, &ctrlRecDownload::Progress, this, [this](double value) {
        const int v = static_cast<int>(value * 1000);
        if (v < pbCurrentRec->minimum() || v > pbCurrentRec->maximum())
            return;
        pbCurrentRec->setValue(v);
        setLastLine(GetTextFmt(1168, QString::number(std::lround(v) / 10), QStringLiteral("|")));
    });
    connect(ctrlRD, &ctrlRecDownload::Finish, this, [this] {
        updatePending_ = true;
        pbRecordings->setValue(std::min(pbRecordings->value() + 1, pbRecordings->maximum()));
        log(GetText(1167));
        tmrDownload->start();
    });
    connect(ctrlRD, &ctrlRecDownload::Error, this, [this] {
        pbRecordings->setValue(std::min(pbRecordings->value() + 1, pbRecordings->maximum()));
        log(GetText(pbCurrentRec->value() == 0 ? 1165 : 1166), true);
        tmrDownload->start();
    });
    connect(cmdCancelRecDown, &QPushButton::clicked, this, [this] {
        tmrDownload->stop();
        ctrlRD->Cancel();
        ShowPage(3);
        cmdCancelRecDown->setEnabled(false);
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(1163), QMessageBox::Ok);
    });

    resize(640, 420);
    ShowPage(1);
    fillCameras();
}

frmEdgeStorage::~frmEdgeStorage()
{
    tmrRecList->stop();
    tmrDownload->stop();
    if (ctrlRD->Busy())
        ctrlRD->Cancel();
    m_CamQ->Cancel();
}

int frmEdgeStorage::tickedCount(const QTreeWidget* l) const
{
    int n = 0;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        n += GetItemChecked(const_cast<QTreeWidget*>(l), i) != 0 ? 1 : 0;
    return n;
}

void frmEdgeStorage::updateNext(QTreeWidget* l)
{
    if ((page_ == 1 && l == lvwCameras) || (page_ == 2 && l == lvwRecList))
        cmdNext->setEnabled(tickedCount(l) > 0);
}

void frmEdgeStorage::fillCameras()
{
    const QString user = mrv::login::g_UserName;
    // Databases before per-object privileges have no objpriv table: there
    // the user's own mask decides for every camera.
    const bool perObject = bx::CGlobal::version() >= 70;
    bx::C_Rcd rcd;
    const bx::Sql query = perObject
        ? (bx::Sql("select ref.cod,ref.nm,ref.brnd,ref.mdl,ref.ip,objpriv.priv from ref LEFT JOIN objpriv ON "
                   "(ref.cod=objpriv.idObj and objpriv.objType=1 and objpriv.usr=?) where cod>=0 and brnd in "
                   "('AXIS') order by nm asc")
           << user)
        : bx::Sql("select cod,nm,brnd,mdl,ip,NULL from ref where cod>=0 and brnd in ('AXIS') order by nm asc");
    if (rcd.OpenRcd(query, session::Db(), 3) != 0) {
        rcd.CloseRcd();
        return;
    }
    const QSignalBlocker quiet(lvwCameras);
    mrv::hawkridge::CHawkridge model;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        const QVariant priv = rcd.Values(5);
        const std::int32_t mask = priv.isNull() ? mrv::login::g_UserPrivs : priv.toInt();
        if (user != QLatin1String("root") && !(rights::Allows(mask, rights::kListedA) && rights::Allows(mask, rights::kListedB)))
            continue;
        model.setBrand(rcd.Values(2).toString().toStdString());
        model.setModel(rcd.Values(3).toString().toStdString());
        model.LoadProperties();
        auto* item = new QTreeWidgetItem(lvwCameras, {rcd.Values(1).toString(), rcd.Values(3).toString(),
                                                      rcd.Values(4).toString()});
        item->setData(0, kKeyRole, QStringLiteral("c") + rcd.Values(0).toString());
        item->setIcon(0, mrv::client::frmCamIcons::instance().Icon(model.IconNumber()));
        item->setCheckState(0, Qt::Unchecked);
    }
    rcd.CloseRcd();
}

void frmEdgeStorage::ShowPage(int page)
{
    if (page < 1 || page > 3)
        return;
    const int from = page_;
    page_ = page;
    cmdNext->setEnabled(true);
    cmdBack->setEnabled(true);
    cmdCancel->setEnabled(true);
    if (page == 1) {
        pages->setCurrentWidget(picCameras);
        cmdNext->setEnabled(tickedCount(lvwCameras) > 0);
        cmdNext->setText(GetText(304));
        cmdBack->setEnabled(false);
    } else if (page == 2) {
        if (from == 1)
            startListing();
        pages->setCurrentWidget(picRecSelect);
        cmdNext->setEnabled(tickedCount(lvwRecList) > 0);
        cmdNext->setText(GetText(304));
    } else {
        chkSelectTime->setChecked(false);
        chkSelectTime->setEnabled(false);
        fraContinuous->setEnabled(false);
        int n = 0;
        bool continuous = false;
        for (int i = 0; i < lvwRecList->topLevelItemCount(); ++i) {
            if (GetItemChecked(lvwRecList, i) == 0)
                continue;
            ++n;
            continuous = continuous || lvwRecList->topLevelItem(i)->data(0, kTypeRole).toInt() == kEdgeContinuous;
        }
        chkSelectTime->setEnabled(continuous);
        fraContinuous->setEnabled(continuous);
        pbRecordings->setRange(0, std::max(n, 1));
        pbRecordings->setValue(0);
        pbCurrentRec->setValue(0);
        setIntervalEnabled();
        pages->setCurrentWidget(picDateSel);
        cmdNext->setText(GetText(321));
    }
}

void frmEdgeStorage::startListing()
{
    const QSignalBlocker quiet(lvwRecList);
    lvwRecList->clear();
    pbRecList->setRange(0, std::max(tickedCount(lvwCameras), 1));
    pbRecList->setValue(0);
    picMsg->show();
    listCursor_ = 0;
    // A request of an earlier listing still out ends first.
    m_CamQ->Cancel();
    listing_ = false;
    tmrRecList->start();
}

void frmEdgeStorage::nextListRequest()
{
    tmrRecList->stop();
    if (picMsg->isHidden())
        return;
    while (listCursor_ < lvwCameras->topLevelItemCount() && GetItemChecked(lvwCameras, listCursor_) == 0)
        ++listCursor_;
    if (listCursor_ >= lvwCameras->topLevelItemCount()) {
        picMsg->hide();
        return;
    }
    QTreeWidgetItem* row = lvwCameras->topLevelItem(listCursor_);
    ++listCursor_;
    const QString code = row->data(0, kKeyRole).toString().mid(1);
    camera_->setDBConn(&session::Db());
    if (camera_->LoadCamera(static_cast<std::int16_t>(code.toInt())) != 0) {
        // A camera that cannot be asked adds nothing, as one that fails.
        listAnswered(false);
        return;
    }
    listing_ = true;
    m_CamQ->setCredentials(camera_->usr, camera_->Pwd);
    m_CamQ->Execute(EdgeBaseUrl(*camera_) + QStringLiteral("/axis-cgi/record/list.cgi?recordingid=all"));
}

void frmEdgeStorage::listAnswered(bool ok)
{
    if (picMsg->isHidden())
        return;
    listing_ = false;
    if (ok) {
        QVariant answer;
        m_CamQ->GetResponse(mrv::falloway::RTPE_STRING, &answer);
        // The camera just asked: the one before the cursor.
        const int asked = listCursor_ - 1;
        QTreeWidgetItem* cam = lvwCameras->topLevelItem(asked);
        const QString code = cam ? cam->data(0, kKeyRole).toString().mid(1) : QString();
        const QSignalBlocker quiet(lvwRecList);
        for (const EdgeRecording& r : ParseEdgeRecordingList(answer.toString().toUtf8())) {
            const QString key = code + QLatin1Char('#') + r.id;
            bool known = false;
            for (int i = 0; i < lvwRecList->topLevelItemCount() && !known; ++i)
                known = lvwRecList->topLevelItem(i)->data(0, kKeyRole).toString() == key;
            if (known)
                continue;
            auto* item = new QTreeWidgetItem(
                lvwRecList, {cam->text(0), GeneralDateTimeText(r.start),
                             r.completed && r.stop != 0 ? GeneralDateTimeText(r.stop) : QString(), r.codec,
                             r.frameRate + QStringLiteral(" fps")});
            item->setData(0, kKeyRole, key);
            item->setData(0, kTypeRole, r.type);
            item->setIcon(0, RecTypePicture(r.type));
            item->setCheckState(0, Qt::Unchecked);
        }
        // The user picks recordings by their times: every column but the
        // last (which takes the rest) as wide as its texts.
        for (int c = 0; c + 1 < lvwRecList->columnCount(); ++c)
            lvwRecList->resizeColumnToContents(c);
    }
    tmrRecList->start();
    pbRecList->setValue(std::min(pbRecList->value() + 1, pbRecList->maximum()));
}

QPixmap frmEdgeStorage::RecTypePicture(int type)
{
    // The picture of the recs type a fetch gives it (continuous 1, triggered
    // 2, on demand 3), so that a recording looks the same before and after.
    static const int kListType[] = {-1, 3, 1, 2};
    return type >= 1 && type <= 3 ? TimeLineModel::typeIcon(kListType[type]) : QPixmap();
}

void frmEdgeStorage::setIntervalEnabled()
{
    const bool on = chkSelectTime->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblInitTime, lblEndTime, cboDate1, cboDate2, cmdDate1, cmdDate2,
                                                      tpInitTime, tpEndTime})
        w->setEnabled(on);
}

void frmEdgeStorage::toggleCalendar(int box)
{
    if (DatePicker->isVisible() && calendarBox_ == box) {
        DatePicker->hide();
        return;
    }
    QLineEdit* target = box == 1 ? cboDate1 : cboDate2;
    const QDate date = DateOfBox(target);
    if (date.isValid())
        DatePicker->setSelectedDate(date);
    calendarBox_ = box;
    DatePicker->move(target->mapToGlobal(QPoint(0, target->height())));
    DatePicker->show();
}

void frmEdgeStorage::log(const QString& text, bool error)
{
    auto* item = new QTreeWidgetItem(lvwProgress, {text});
    item->setData(0, kErrorRole, error);
    item->setIcon(0, style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation));
    lvwProgress->setCurrentItem(item);
}

void frmEdgeStorage::setLastLine(const QString& text)
{
    const int n = lvwProgress->topLevelItemCount();
    QTreeWidgetItem* last = n > 0 ? lvwProgress->topLevelItem(n - 1) : nullptr;
    if (!last) {
        log(text);
        return;
    }
    if (last->text(0) != text || last->data(0, kErrorRole).toBool()) {
        last->setText(0, text);
        last->setData(0, kErrorRole, false);
        last->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxInformation));
    }
}

void frmEdgeStorage::startRun()
{
    lvwProgress->clear();
    const int n = tickedCount(lvwRecList);
    if (n == 0) {
        // Nothing to fetch: the wizard stays usable.
        cmdNext->setEnabled(true);
        cmdBack->setEnabled(true);
        cmdCancel->setEnabled(true);
        return;
    }
    log(GetText(1171));
    log(GetTextFmt(n == 1 ? 1172 : 1173, QString::number(n), QStringLiteral("|")));
    cmdCancelRecDown->setEnabled(true);
    pbRecordings->setRange(0, n);
    pbRecordings->setValue(0);
    runCursor_ = 0;
    updatePending_ = true;
    tmrDownload->start();
}

void frmEdgeStorage::nextFetch()
{
    tmrDownload->stop();
    while (runCursor_ < lvwRecList->topLevelItemCount() && GetItemChecked(lvwRecList, runCursor_) == 0)
        ++runCursor_;
    if (runCursor_ >= lvwRecList->topLevelItemCount()) {
        log(GetText(1170));
        cmdNext->setEnabled(false);
        cmdBack->setEnabled(false);
        cmdCancel->setText(GetText(305));
        cmdCancel->setEnabled(true);
        cmdCancelRecDown->setEnabled(false);
        mrv::login::messageBoxes().show(this, QMessageBox::Information, windowTitle(), GetText(1164), QMessageBox::Ok);
        return;
    }
    QTreeWidgetItem* row = lvwRecList->topLevelItem(runCursor_);
    ++runCursor_;
    const QString key = row->data(0, kKeyRole).toString();
    const std::int16_t camera = static_cast<std::int16_t>(key.section(QLatin1Char('#'), 0, 0).toInt());
    const QString id = key.section(QLatin1Char('#'), 1);
    double from = 0, to = 0;
    if (row->data(0, kTypeRole).toInt() == kEdgeContinuous && chkSelectTime->isChecked()) {
        const QDate d1 = DateOfBox(cboDate1), d2 = DateOfBox(cboDate2);
        if (d1.isValid())
            from = mrv::platform::toOleDate({d1.year(), d1.month(), d1.day(), tpInitTime->hours(),
                                             tpInitTime->minutes(), 0, 0});
        if (d2.isValid())
            to = mrv::platform::toOleDate({d2.year(), d2.month(), d2.day(), tpEndTime->hours(), tpEndTime->minutes(),
                                           0, 0});
    }
    pbCurrentRec->setValue(0);
    log(GetTextFmt(1169, id + QLatin1Char('|') + row->text(0), QStringLiteral("|")));
    log(GetTextFmt(1168, QStringLiteral("0"), QStringLiteral("|")));
    ctrlRD->DownloadRec(camera, id, from, to);
}

void frmEdgeStorage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitCameraColumns();
}

bool frmEdgeStorage::eventFilter(QObject* watched, QEvent* event)
{
    // The list gets its size from the window's layout after the window's
    // own resize.
    if (watched == lvwCameras && event->type() == QEvent::Resize)
        fitCameraColumns();
    return QDialog::eventFilter(watched, event);
}

void frmEdgeStorage::fitCameraColumns()
{
    if (!lvwCameras)
        return;
    const int rest = lvwCameras->columnWidth(1) + lvwCameras->columnWidth(2);
    lvwCameras->setColumnWidth(0, std::max(100, lvwCameras->width() - rest - 21));
}

} // namespace mrv::player
