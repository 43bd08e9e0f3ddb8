/*
 * Edits a camera's motion detection profiles over its live picture. Each list row carries a tag
 * with the fast algorithm flag and the parameters; clicking a row loads the tag into the check
 * box, the threshold graph and the zone boxes, and the arrow and save buttons compose it back from
 * them. OK writes the profiles to the bound record. A test swaps the boxes for the camera
 * control's own picture with its motion filter on. The camera must be set before the record, and
 * every way of closing passes through unload.
 */
#include "camerapages/MotionDetectionWindow.h"

#include "camerapages/MotionProfileList.h"
#include "camerapages/PageCommon.h"

#include "cameraprops/CameraPropertiesWindow.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "camera/C_DBCam.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetText;

// Twips of the window's layout, 15 to the pixel.
constexpr int px(int twips) { return twips / 15; }

// The camera control's motion detection filter.
constexpr short kMotionFilter = 7;

QStringList windowLogHead() { return {GetText(181) + u' ' + GetText(525)}; }

} // namespace

// Captions and tips made of digits are text numbers: the test button starts as "311", and
// ResetTest later gives it GetText(311). TranslateForm therefore runs last, when all the widgets
// exist.
MotionDetectionWindow::MotionDetectionWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDetmov"));
    setWindowTitle(QStringLiteral("2017"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // 7020 by 7905 twips are 468 by 527 pixels.
    setFixedSize(px(7020), px(7905));

    Tb = new QToolBar(this);
    Tb->setObjectName(QStringLiteral("Tb"));
    Tb->setGeometry(0, 0, px(7020), px(750));
    Tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbAdd = Tb->addAction(IconFor(QStringLiteral("add")), QStringLiteral("309"), this, [this] { Tb_ButtonClick(1); });
    tbDelete =
        Tb->addAction(IconFor(QStringLiteral("remove")), QStringLiteral("310"), this, [this] { Tb_ButtonClick(2); });
    auto* gap = new QWidget(Tb);
    // 50 / 15 is 3 in whole numbers; the added 1 rounds the gap up to 4 pixels.
    gap->setFixedWidth(50 / 15 + 1);
    Tb->addWidget(gap);
    tbTest = Tb->addAction(IconFor(QStringLiteral("start")), QStringLiteral("311"), this, [this] { Tb_ButtonClick(4); });
    // Stays off until CamImg_OnNewImage sees the first image, so no zone is added and no test
    // started without a picture.
    Tb->setEnabled(false);

    lvwIVProfiles = new QTreeWidget(this);
    lvwIVProfiles->setObjectName(QStringLiteral("lvwIVProfiles"));
    lvwIVProfiles->setGeometry(px(45), px(840), px(6930), px(1200));
    lvwIVProfiles->setRootIsDecorated(false);
    lvwIVProfiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwIVProfiles->setHeaderLabels(
        {QStringLiteral("114"), QStringLiteral("5255"), QStringLiteral("5254"), QStringLiteral("204")});
    profiles_ = std::make_unique<MotionProfileList>(*lvwIVProfiles);
    connect(lvwIVProfiles, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { lvwIVProfiles_ItemClick(row); });

    auto* lblName = new QLabel(QStringLiteral("114:"), this);
    lblName->move(px(60), px(2145));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setGeometry(px(45), px(2370), px(3660), px(315));
    imgAdd = new QToolButton(this);
    imgSave = new QToolButton(this);
    imgDel = new QToolButton(this);
    const struct {
        QToolButton* button;
        int left;
        const char* tip;
        const char* picture;
    } images[] = {{imgAdd, 4350, "354", "arrowup"}, {imgSave, 4905, "355", "save"}, {imgDel, 5460, "353", "del"}};
    for (const auto& image : images) {
        image.button->setGeometry(px(image.left), px(2370), px(480), px(480));
        image.button->setToolTip(QLatin1String(image.tip));
        image.button->setAutoRaise(true);
        image.button->setIcon(SkinPicture(QLatin1String(image.picture)));
    }
    imgAdd->setObjectName(QStringLiteral("imgAdd"));
    imgSave->setObjectName(QStringLiteral("imgSave"));
    imgDel->setObjectName(QStringLiteral("imgDel"));
    connect(imgAdd, &QToolButton::clicked, this, [this] { imgAdd_Click(); });
    connect(imgSave, &QToolButton::clicked, this, [this] { imgSave_Click(); });
    connect(imgDel, &QToolButton::clicked, this, [this] { imgDel_Click(); });

    chkFastAlgorithm = new QCheckBox(QStringLiteral("5253"), this);
    chkFastAlgorithm->setObjectName(QStringLiteral("chkFastAlgorithm"));
    chkFastAlgorithm->setGeometry(px(45), px(2790), px(3240), px(255));
    chkFastAlgorithm->setChecked(true);

    Pic = new MotionPicture(this);
    Pic->setGeometry(px(45), px(3195), px(5400), px(4050));
    // A black 360 by 270 pixel picture stands in until frames come.
    Pic->picture() = QImage(Pic->size(), QImage::Format_RGB32);
    Pic->picture().fill(Qt::black);
    Img = new QLabel(Pic);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setScaledContents(true);
    Img->setPixmap(QPixmap::fromImage(QImage::fromData(gbl_funcs::CamBackgroundBytes(0))));
    Img->setGeometry(0, 0, Pic->width(), Pic->height());
    CamImg = new mrv::camctrl::CMorvaneCamCtrl(Pic);
    CamImg->setObjectName(QStringLiteral("CamImg"));
    CamImg->setGeometry(0, 0, Pic->width(), Pic->height());
    CamImg->setAutoStart(1);
    CamImg->setReconnect(1);
    // Outside a test the control stays hidden and only delivers frames, which CamImg_OnNewImage
    // draws on Pic.
    CamImg->hide();
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, &MotionDetectionWindow::CamImg_OnNewImage);
    // Puts the still picture back over the last frame; the next image hides it again.
    auto lost = [this] { Img->show(); };
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken, this, lost);
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionFailed, this, lost);
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnMetaData, this,
            [this](short, const QByteArray& data, short) { PicGraph->ShowLevel(data); });

    // Box 0 exists from the start, hidden and free.
    zones_ = std::make_unique<MotionZoneEditor>(*Pic, QRect(px(1770), px(1350), px(1650), px(1395)));

    // Stands flush with the picture's right edge: 45 + 5400 = 5445 twips, with the same top and
    // height.
    PicGraph = new MotionTestGraph(this, QRect(px(5445), px(3195), px(1530), px(4050)));

    Cmd_Ok = new QPushButton(QStringLiteral("301"), this);
    Cmd_Ok->setObjectName(QStringLiteral("Cmd_Ok"));
    Cmd_Ok->setGeometry(px(4530), px(7410), px(1200), px(405));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    Cmd_cancel->setGeometry(px(5760), px(7410), px(1200), px(405));
    connect(Cmd_Ok, &QPushButton::clicked, this, [this] { Cmd_Ok_Click(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] { Cmd_cancel_Click(); });

    mrv::lang::mdl_ml::TranslateForm(this);
}

// Covers a window destroyed without being closed; the child widgets that unload uses still exist
// at this point.
MotionDetectionWindow::~MotionDetectionWindow() { unload(); }

void MotionDetectionWindow::logCamera(std::int32_t id, const QStringList& head)
{
    // The camera's name is empty when no record is bound, as unload may log without one.
    QStringList parts = head;
    parts << GetText(144) << (record_ ? record_->Nm : QString());
    WritePageLog(id, parts);
}

// ---------------------------------------------------------------------------
// Binding and the profile list.

void MotionDetectionWindow::setDBCam(mrv::brennix::C_DBCam* record)
{
    // Only the pointer is kept, and unload still reads the name through it, so the record must
    // outlive the window.
    record_ = record;
    if (!record)
        return;
    Pic->bindStream(*CamImg, *record, cam_);
    if (profiles_->Fill(*record))
        zones_->SelectZone(255);
    if (QTreeWidgetItem* first = lvwIVProfiles->topLevelItem(0)) {
        // Setting the current item emits no itemClicked, so the handler is called by hand.
        lvwIVProfiles->setCurrentItem(first);
        lvwIVProfiles_ItemClick(first);
    }
    // Needed for an empty list, where no row handler has placed the line.
    PicGraph->placeThresholdLine(PicGraph->threshold());
}

void MotionDetectionWindow::lvwIVProfiles_ItemClick(QTreeWidgetItem* row)
{
    if (!row)
        return;
    // The former profile's boxes go first. Edits not saved to their row are lost here.
    zones_->RemoveAllZones();
    txtName->setText(row->text(0));
    const QString tag = row->data(0, TagRole).toString();
    // A row without a tag starts from the defaults: threshold 0, fast algorithm on, no zones.
    if (tag.isEmpty()) {
        PicGraph->setThreshold(0);
        chkFastAlgorithm->setChecked(true);
    } else {
        // The tag is split at its first "@" only: "1@a@b" gives the flag 1 and the parameters
        // "a@b".
        chkFastAlgorithm->setChecked(tag.section(u'@', 0, 0) == QLatin1String("1"));
        const motion::ProfileParams params = motion::ParseParams(tag.section(u'@', 1));
        PicGraph->setThreshold(params.threshold);
        zones_->AddZones(params.zones);
    }
    zones_->SelectZone(255);
    PicGraph->placeThresholdLine(PicGraph->threshold());
}

// The counterpart of ParseParams in lvwIVProfiles_ItemClick. It leaves out the fast algorithm
// flag, and its callers end a running test first.
QString MotionDetectionWindow::EditorParams() const
{
    motion::ProfileParams params;
    params.threshold = PicGraph->threshold();
    params.zones = zones_->Zones();
    return motion::ComposeParams(params);
}

void MotionDetectionWindow::stopTestFirst()
{
    // Button 4 is a toggle, so without this check the call would start a test.
    if (testRunning())
        Tb_ButtonClick(4);
}

void MotionDetectionWindow::imgAdd_Click()
{
    stopTestFirst();
    const QString key = profiles_->NewKey(record_);
    if (key.isEmpty())
        return;
    // The tag has the form lvwIVProfiles_ItemClick reads: the flag, "@", then the parameters.
    profiles_->AddRow(key, txtName->text(),
                      (chkFastAlgorithm->isChecked() ? QStringLiteral("1@") : QStringLiteral("0@")) + EditorParams());
}

void MotionDetectionWindow::imgSave_Click()
{
    QTreeWidgetItem* row = lvwIVProfiles->currentItem();
    // In Qt a current row need not be selected, so both are checked, before the test is touched.
    if (!row || !row->isSelected())
        return;
    stopTestFirst();
    profiles_->SetRow(*row, txtName->text(), chkFastAlgorithm->isChecked(), EditorParams(), PicGraph->threshold());
}

void MotionDetectionWindow::imgDel_Click()
{
    QTreeWidgetItem* row = lvwIVProfiles->currentItem();
    if (!row || !row->isSelected() || !record_)
        return;
    const QStringList programs = profiles_->DeleteUnlessUsed(row, *record_);
    // An empty list means there is nothing to report; otherwise the programs that use the profile
    // are named in the warning.
    if (programs.isEmpty())
        return;
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, QString(),
                                    GetText(1137) + QStringLiteral("\r\n\r\n") + programs.join(QStringLiteral(", ")),
                                    QMessageBox::Ok);
}

void MotionDetectionWindow::SaveProfiles()
{
    if (!record_)
        return;
    // Takes the editor's state along with the list. The threshold and zones go in twice, as values
    // and as composed text.
    profiles_->WriteTo(*record_, PicGraph->threshold(), zones_->Zones(), EditorParams());
    logCamera(5098, windowLogHead());
}

void MotionDetectionWindow::Cmd_Ok_Click()
{
    stopTestFirst();
    // Must come before accept, whose way through done and unload removes the zones.
    SaveProfiles();
    // Set on every OK, even when nothing was edited.
    g_MovDetChanged = true;
    accept();
}

void MotionDetectionWindow::Cmd_cancel_Click() { reject(); }

// accept, reject and the title bar's close button all end here, so the stream is stopped before
// the dialog closes.
void MotionDetectionWindow::done(int result)
{
    unload();
    QDialog::done(result);
}

void MotionDetectionWindow::unload()
{
    // A closed window comes here twice, from done and from the destructor; the flag keeps the
    // second call from logging 5081 again.
    if (unloaded_)
        return;
    unloaded_ = true;
    CamImg->Stop();
    zones_->RemoveAllZones();
    cam_ = nullptr;
    logCamera(5081, windowLogHead());
}

void MotionDetectionWindow::Tb_ButtonClick(int button)
{
    switch (button) {
    case 1:
        // A negative result means no box was added, so nothing is logged.
        if (zones_->AddZone() >= 0)
            logCamera(5095, {GetText(5096) + u' ' + GetText(525)});
        break;
    case 2:
        if (zones_->selectedZone() >= 0) {
            zones_->RemoveZone(zones_->selectedZone());
            logCamera(5097, {GetText(5096) + u' ' + GetText(525)});
        }
        break;
    case 4:
        if (testRunning())
            StopTest();
        else
            StartTest();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Live picture.

void MotionDetectionWindow::CamImg_OnNewImage()
{
    if (!Tb->isEnabled())
        Tb->setEnabled(true);
    if (!Img->isHidden())
        Img->hide();
    // The control is visible only during a test and then shows the picture itself, so no frame is
    // copied.
    if (!CamImg->isHidden())
        return;
    QVariant frame;
    long size = 0;
    CamImg->GetCurrentImage(0, &frame, &size);
    const QByteArray bytes = frame.toByteArray();
    // An empty frame leaves the last picture standing.
    if (!bytes.isEmpty() && size > 0)
        Pic->ShowFrame(bytes);
    // Comes after the frame, so that the boxes are painted over the new picture.
    zones_->RepaintZones();
}

// ---------------------------------------------------------------------------
// Motion test: the zones give way to the control's own picture with the
// motion filter on, and the graph shows the levels it reports.

bool MotionDetectionWindow::testRunning() const { return tbTest->data().toString() == QLatin1String(" "); }

// Serves both StopTest and a start that failed. The icon isn't touched, as StartTest changes it
// only after the filter is accepted.
void MotionDetectionWindow::ResetTest()
{
    zones_->setDragLocked(false);
    tbAdd->setEnabled(true);
    tbDelete->setEnabled(true);
    tbTest->setText(GetText(311));
    tbTest->setData(QString());
}

void MotionDetectionWindow::StartTest()
{
    PicGraph->Restart();
    zones_->SelectZone(255);
    tbAdd->setEnabled(false);
    tbDelete->setEnabled(false);
    zones_->setDragLocked(true);
    // Hiding the boxes also yields the zones that the filter block is built from, together with
    // the picture's size.
    lastBlock_ = motion::FilterBlock(zones_->HideForTest(), zones_->picW(), zones_->picH());
    // The properties are sent only once the filter is added; a negative result from either call
    // returns the window to editing, with no test logged.
    if (CamImg->AddFilter(kMotionFilter) < 0 || CamImg->SetFilterProps(kMotionFilter, lastBlock_) < 0) {
        ResetTest();
        zones_->ShowAfterTest();
        return;
    }
    CamImg->show();
    CamImg->raise();
    tbTest->setText(GetText(296));
    tbTest->setIcon(IconFor(QStringLiteral("stop")));
    // From here on testRunning is true, and the next press of the button stops the test.
    tbTest->setData(QStringLiteral(" "));
    logCamera(5083, {GetText(525)});
}

void MotionDetectionWindow::StopTest()
{
    ResetTest();
    CamImg->RemoveFilter(kMotionFilter);
    // Hands the drawing back to CamImg_OnNewImage, which skips frames while the control is
    // visible.
    CamImg->hide();
    zones_->ShowAfterTest();
    tbTest->setIcon(IconFor(QStringLiteral("start")));
    logCamera(5084, {GetText(525)});
}

} // namespace mrv::client
