/*
 * Lets an operator edit a camera's motion detection profiles, as zones and a threshold, over its
 * live picture and try them out. setDBCam starts the stream and lists the profiles; a click on a
 * row loads its tag into zone boxes and threshold_, and imgAdd and imgSave write the editor back
 * into row tags. The record itself changes in SaveProfiles, on OK, which has to run before unload
 * removes the boxes. Outside a test, frames are decoded into the picture that the boxes paint
 * tinted. During a test the boxes are hidden, the camera control shows itself, and its metadata
 * drives the level graph, marker and beep.
 */
#include "camerapages/frmDetmov.h"

#include "camerapages/PageCommon.h"

#include "cameraprops/frmhawkridge.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/frmSkinAux.h"

#include "camera/C_DBCam.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "database/Sql.h"

#include "CMorvaneVideoDec.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetText;

// Twips of the window's layout, 15 to the pixel.
constexpr int px(int twips) { return twips / 15; }

constexpr int kBlendAlpha = 150;
constexpr int kGraphBorder = 2;
// The camera control's motion detection filter.
constexpr short kMotionFilter = 7;

// A 50 ms tone of 500 Hz, written once per process for the level beep.
QString beepFile()
{
    // The static initialiser runs at the first call and later calls reuse the path. The process id
    // in the name keeps two running programs from writing the same file.
    static const QString path = [] {
        const QString file = QDir(QDir::tempPath()).filePath(
            QStringLiteral("mrv-detmov-beep-%1.wav").arg(QCoreApplication::applicationPid()));
        // 8000 / 20 = 400 samples, which is 50 ms, or 800 bytes at 16 bits.
        const int rate = 8000, samples = rate / 20;
        QByteArray pcm;
        for (int i = 0; i < samples; ++i) {
            const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 500 * i / rate));
            // Low byte first, as WAV samples are stored.
            pcm.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
        }
        // Writes the n low bytes of v, lowest first: le(8000, 4) gives 40 1F 00 00 in hex.
        auto le = [](std::uint32_t v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
            return b;
        };
        // A 44-byte header for uncompressed mono sound with 16 bits per sample. The RIFF size
        // leaves out its own first 8 bytes, so 800 bytes of samples give 836.
        QByteArray wav = "RIFF" + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
                         le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(pcm.size(), 4) + pcm;
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(wav);
        return file;
    }();
    return path;
}

} // namespace

// ---------------------------------------------------------------------------
// Picture area.

DetmovPicture::DetmovPicture(frmDetmov& owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("Pic"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void DetmovPicture::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // Drawn without scaling, because DetmovStretch has already fitted the frame to this image.
    painter.drawImage(0, 0, picture_);
}

void DetmovPicture::mousePressEvent(QMouseEvent* event)
{
    // A click on the picture outside every zone drops the selection.
    if (event->button() == Qt::LeftButton && owner_.selectedZone() >= 0)
        owner_.SelectZone(255);
}

// ---------------------------------------------------------------------------
// Zone boxes.

ZoneBox::ZoneBox(frmDetmov& owner, int index, QWidget* parent) : QWidget(parent), owner_(owner), index_(index)
{
    setObjectName(QStringLiteral("Rgn%1").arg(index));
    setMouseTracking(true);
}

void ZoneBox::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void ZoneBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    const int b = border();
    const QRect inner(b, b, width() - 2 * b, height() - 2 * b);
    // The box is a child of Pic, so its own position is also the position of the picture under it.
    // A selected box at (100, 50) with a border of 3 takes its picture from (103, 53).
    DetmovBlend(painter, owner_.Pic->picture(), QRect(x() + b, y() + b, inner.width(), inner.height()), inner,
                highlight);
    if (b > 0) {
        painter.setPen(QPen(palette().color(QPalette::Dark), 1));
        painter.setBrush(Qt::NoBrush);
        // One-pixel rectangles nested inwards, one for each pixel of the border. A rectangle drawn
        // with a one-pixel pen reaches one pixel further right and down, hence the extra -1.
        for (int i = 0; i < b; ++i)
            painter.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
    }
}

// Returns the edges under a point as a bit set, so a corner gives two bits: Left | Top is 5. The
// grip is 5 pixels, two more than the drawn frame, so in a box 110 wide x below 5 is left and x
// from 105 is right. Left and top win where a small box makes the grips overlap.
int ZoneBox::edgesAt(const QPoint& p) const
{
    if (!selected_)
        return None;
    const int grip = kFrame + 2;
    int edges = None;
    if (p.x() < grip)
        edges |= Left;
    else if (p.x() >= width() - grip)
        edges |= Right;
    if (p.y() < grip)
        edges |= Top;
    else if (p.y() >= height() - grip)
        edges |= Bottom;
    return edges;
}

// Starts a drag when the left button alone is down and dragging is not locked.
void ZoneBox::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton || owner_.dragLocked())
        return;
    grab_ = event->position().toPoint();
    // Evaluated before SelectZone: an unselected box has no edges yet, so the press that selects
    // it starts a move, never a resize.
    resizing_ = edgesAt(grab_);
    moving_ = resizing_ == None;
    owner_.SelectZone(index_);
}

void ZoneBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || owner_.dragLocked())
        return;
    // Picture coordinates stay still while the box moves under the pointer; box coordinates would
    // shift with each step.
    const QPoint inPicture = mapToParent(event->position().toPoint());
    if (moving_) {
        // Keeps the grabbed point under the pointer: grabbed at (10, 10) and now at (60, 40) in
        // the picture, the box goes to (50, 30).
        owner_.MoveZone(*this, inPicture - grab_);
    } else if (resizing_ != None) {
        // Each dragged edge stops 6 pixels short of the opposite one. As QRect counts both edges
        // in, the box keeps at least 7 pixels: the frame on both sides and one between.
        QRect g = geometry();
        if (resizing_ & Left)
            g.setLeft(std::min(inPicture.x(), g.right() - 2 * kFrame));
        if (resizing_ & Right)
            g.setRight(std::max(inPicture.x(), g.left() + 2 * kFrame));
        if (resizing_ & Top)
            g.setTop(std::min(inPicture.y(), g.bottom() - 2 * kFrame));
        if (resizing_ & Bottom)
            g.setBottom(std::max(inPicture.y(), g.top() + 2 * kFrame));
        owner_.ResizeZone(*this, g);
    }
}

void ZoneBox::mouseReleaseEvent(QMouseEvent*)
{
    moving_ = false;
    resizing_ = None;
}

// ---------------------------------------------------------------------------
// Level graph.

DetmovGraph::DetmovGraph(frmDetmov& owner, QWidget* parent) : QFrame(parent), owner_(owner)
{
    setObjectName(QStringLiteral("PicGraph"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kGraphBorder);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
}

void DetmovGraph::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    clearBars();
}

void DetmovGraph::clearBars()
{
    // The image has the size of the whole widget, frame included, so it has to be made anew on a
    // resize and the bars drawn so far are lost. graphX_ is not touched here; code that restarts
    // the sweep resets it itself.
    bars_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    bars_.fill(Qt::transparent);
    update();
}

void DetmovGraph::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(0, 0, bars_);
}

void DetmovGraph::mousePressEvent(QMouseEvent* event)
{
    // Press and move share one handler, so a plain click sets the threshold as well as a drag.
    owner_.PicGraph_MouseMove(event->buttons(), static_cast<int>(event->position().y()));
}

void DetmovGraph::mouseMoveEvent(QMouseEvent* event)
{
    owner_.PicGraph_MouseMove(event->buttons(), static_cast<int>(event->position().y()));
}

// ---------------------------------------------------------------------------
// The window.

frmDetmov::frmDetmov(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDetmov"));
    setWindowTitle(QStringLiteral("2017"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // 468 by 527 pixels.
    setFixedSize(px(7020), px(7905));

    Tb = new QToolBar(this);
    Tb->setObjectName(QStringLiteral("Tb"));
    Tb->setGeometry(0, 0, px(7020), px(750));
    Tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The numbers passed to Tb_ButtonClick are 1 for add, 2 for delete and 4 for the test; the gap
    // takes the place of 3.
    tbAdd = Tb->addAction(IconFor(QStringLiteral("add")), QStringLiteral("309"), this, [this] { Tb_ButtonClick(1); });
    tbDelete =
        Tb->addAction(IconFor(QStringLiteral("remove")), QStringLiteral("310"), this, [this] { Tb_ButtonClick(2); });
    auto* gap = new QWidget(Tb);
    gap->setFixedWidth(50 / 15 + 1);
    Tb->addWidget(gap);
    tbTest = Tb->addAction(IconFor(QStringLiteral("start")), QStringLiteral("311"), this, [this] { Tb_ButtonClick(4); });
    // Stays disabled until CamImg_OnNewImage sees the first image, so zones cannot be added by
    // button, nor a test started, without a live picture.
    Tb->setEnabled(false);

    lvwIVProfiles = new QTreeWidget(this);
    lvwIVProfiles->setObjectName(QStringLiteral("lvwIVProfiles"));
    lvwIVProfiles->setGeometry(px(45), px(840), px(6930), px(1200));
    lvwIVProfiles->setRootIsDecorated(false);
    lvwIVProfiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwIVProfiles->setHeaderLabels(
        {QStringLiteral("114"), QStringLiteral("5255"), QStringLiteral("5254"), QStringLiteral("204")});
    // itemClicked comes from the mouse and not from setCurrentItem, which is why setDBCam calls
    // the handler itself for the first row.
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

    Pic = new DetmovPicture(*this, this);
    Pic->setGeometry(px(45), px(3195), px(5400), px(4050));
    // The picture must exist before the first frame, because DetmovStretch paints into it and
    // refuses a null image. It is 360 by 270 pixels, the size of Pic.
    Pic->picture() = QImage(Pic->size(), QImage::Format_RGB32);
    Pic->picture().fill(Qt::black);
    Img = new QLabel(Pic);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setScaledContents(true);
    Img->setPixmap(QPixmap::fromImage(QImage::fromData(gbl_funcs::CamBackgroundBytes(0))));
    Img->setGeometry(0, 0, picW(), picH());
    CamImg = new mrv::camctrl::CMorvaneCamCtrl(Pic);
    CamImg->setObjectName(QStringLiteral("CamImg"));
    CamImg->setGeometry(0, 0, picW(), picH());
    CamImg->setAutoStart(1);
    CamImg->setReconnect(1);
    // Hidden outside a test; CamImg_OnNewImage takes the hidden state as the sign that the window
    // has to draw the frames itself.
    CamImg->hide();
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, &frmDetmov::CamImg_OnNewImage);
    // A lost or failed connection brings the placeholder back, and the next image hides it again.
    auto lost = [this] { Img->show(); };
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken, this, lost);
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionFailed, this, lost);
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnMetaData, this,
            [this](short, const QByteArray& data, short) { CamImg_OnMetaData(data); });

    // Box 0 exists from the start, hidden and free.
    auto* first = new ZoneBox(*this, 0, Pic);
    // 110 by 93 pixels. AddZone gives new boxes the size box 0 has at that moment.
    first->setGeometry(px(1770), px(1350), px(1650), px(1395));
    first->hide();
    zones_.push_back(first);

    PicGraph = new DetmovGraph(*this, this);
    PicGraph->setGeometry(px(5445), px(3195), px(1530), px(4050));
    const QRect inner = PicGraph->contentsRect();
    // The line and the marker are children of the graph, so they lie above the bars and the bars
    // can be repainted without them.
    Sh = new QFrame(PicGraph);
    Sh->setObjectName(QStringLiteral("Sh"));
    Sh->setAutoFillBackground(true);
    QPalette line = Sh->palette();
    line.setColor(QPalette::Window, QColor(255, 128, 0));
    Sh->setPalette(line);
    Sh->setGeometry(0, inner.height() / 2, inner.width(), 1);
    Shape2 = new QLabel(PicGraph);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(px(1185), px(60), px(270), px(255));
    markerRed_ = true; // so that the first colour is set
    // Empty data counts as not red, which differs from markerRed_, so the marker gets its quiet
    // colour without a bar being drawn.
    CamImg_OnMetaData({});
    graphX_ = 0;
    PicGraph->clearBars();

    Cmd_Ok = new QPushButton(QStringLiteral("301"), this);
    Cmd_Ok->setObjectName(QStringLiteral("Cmd_Ok"));
    Cmd_Ok->setGeometry(px(4530), px(7410), px(1200), px(405));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    Cmd_cancel->setGeometry(px(5760), px(7410), px(1200), px(405));
    connect(Cmd_Ok, &QPushButton::clicked, this, [this] { Cmd_Ok_Click(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] { Cmd_cancel_Click(); });

    sound_ = new QSoundEffect(this);
    sound_->setSource(QUrl::fromLocalFile(beepFile()));

    // Comes last so that it finds the widgets built above, whose captions are still text numbers
    // such as 309.
    mrv::lang::mdl_ml::TranslateForm(this);
}

// Covers a window destroyed without passing through done(); after done() the call does nothing.
frmDetmov::~frmDetmov() { unload(); }

int frmDetmov::picW() const { return Pic->width(); }
int frmDetmov::picH() const { return Pic->height(); }

// Adds the camera label and name to the given head. Without a record the name is left empty.
void frmDetmov::logCamera(std::int32_t id, const QStringList& head)
{
    QStringList parts = head;
    parts << GetText(144) << (record_ ? record_->Nm : QString());
    WritePageLog(id, parts);
}

static QStringList windowLogHead() { return {GetText(181) + u' ' + GetText(525)}; }

// ---------------------------------------------------------------------------
// Binding and the profile list.

void frmDetmov::setDBCam(mrv::brennix::C_DBCam* record)
{
    record_ = record;
    if (!record)
        return;
    // Uses record_, so it has to follow the null test above.
    bindLivePicture();
    lvwIVProfiles->clear();
    bool any = false;
    for (const auto& profile : record->IVProfilesCll()) {
        any = true;
        // Types above 1 are not shown in the list, and SaveProfiles and imgAdd_Click have to take
        // them into account separately.
        if (profile->ProcType > 1)
            continue;
        // A row carries its whole profile: the key is "k" and the id, the tag is the type, "@" and
        // the parameters. Profile 3 of type 1 gets key "k3" and a tag that starts with "1@".
        addRow(QStringLiteral("k%1").arg(profile->ProfID), profile->ProfName,
               QString::number(profile->ProcType) + u'@' + profile->Params);
    }
    if (any)
        SelectZone(255);
    // Loads the first profile as if it had been clicked. With an empty list the editor keeps its
    // present state.
    if (QTreeWidgetItem* first = lvwIVProfiles->topLevelItem(0)) {
        lvwIVProfiles->setCurrentItem(first);
        lvwIVProfiles_ItemClick(first);
    }
    placeThresholdLine(threshold_);
}

void frmDetmov::bindLivePicture()
{
    mrv::brennix::C_DBCam& record = *record_;
    mrv::quillon::C_Cam* cam = cam_;
    // A driver already in cam_ is used as it is. Otherwise one is made for the record and held in
    // ownCam_, so that it outlives this method.
    if (!cam) {
        ownCam_ = ViewerStream::DriverFor(record);
        cam = ownCam_.get();
    }
    if (record.Dispatch)
        CamImg->setDispatcher(ViewerStream::RelayAddress());
    CamImg->setReconnect(1);
    CamImg->setNetworkTimeout(10000);
    CamImg->setMediaUserName(cam->Usr());
    CamImg->setMediaPassword(cam->Pwd());
    CamImg->setBrand(modICCTools::GetCamCtrlBrand(record.Brand));
    // The stream byte holds two things: the low four bits choose the kind, the high four are added
    // to the channel. Stream 0x13 on camera number 2 is kind 3 on channel 2 + 16 = 18.
    const std::uint8_t kind = record.stream & 0x0F;
    const auto channel = static_cast<std::uint8_t>(record.num + (record.stream & 0xF0));
    // The rate is never below 2; a stored 0 or 1 becomes 2.
    const std::uint8_t rate = record.fs > 1 ? record.fs : 2;
    const std::uint8_t tv = (record.Flags & 2) ? 1 : 0;
    QString url;
    // Each case picks both the connection string and format_, the number ShowFrame hands to the
    // decoder. The two have to agree, or the frames are decoded as the wrong kind.
    switch (kind) {
    case 0:
        url = cam->MJPEGConnectionString(channel, record.Qu, rate, record.comp, tv);
        format_ = 0;
        break;
    case 3:
    case 4:
        url = cam->MPEG4ConnectionString(channel, kind == 3, record.Qu, rate, record.comp, tv);
        format_ = record.Brand == QLatin1String("BOSCH") ? 2 : 1;
        break;
    case 5:
    case 6:
        url = cam->H264ConnectionString(channel, kind == 5, record.Qu, rate, record.comp, tv, 0, 0);
        format_ = 3;
        break;
    case 7:
    case 8:
        url = cam->MxPEGConnectionString(record.num, record.Qu, rate, record.comp, tv);
        format_ = 4;
        break;
    default:
        return; // the placeholder stays
    }
    mediaUrl_ = url;
    // Without an address no media type or URL is set, and the placeholder stays.
    if (url.isEmpty())
        return;
    CamImg->setMediaType(kind == 0 ? QStringLiteral("mjpeg-unicast") : QStringLiteral("auto-sense"));
    // The address goes in after the credentials, brand and media type, because the control has
    // been set to start by itself since the constructor.
    CamImg->setMediaURL(url);
}

// Builds a row whose columns are worked out from the tag, so the list shows what is stored and not
// what the editor holds.
void frmDetmov::addRow(const QString& key, const QString& name, const QString& tag)
{
    auto* row = new QTreeWidgetItem(lvwIVProfiles);
    row->setIcon(0, IconFor(QStringLiteral("motion")));
    row->setData(0, KeyRole, key);
    row->setText(0, name);
    const QString type = tag.section(u'@', 0, 0);
    // Takes everything after the first "@", so a further "@" in the parameters is kept.
    const QString params = tag.section(u'@', 1);
    row->setData(0, TagRole, tag);
    row->setText(1, QString::number(motion::ZoneCount(params)));
    row->setText(2, QString::number(motion::ThresholdColumn(motion::ParseParams(params).threshold)));
    row->setText(3, GetText(type == QLatin1String("0") ? 5256 : 5257));
}

// Replaces the editor's content with the row's profile. Changes not stored through imgSave or
// imgAdd are lost here.
void frmDetmov::lvwIVProfiles_ItemClick(QTreeWidgetItem* row)
{
    if (!row)
        return;
    RemoveAllZones();
    txtName->setText(row->text(0));
    const QString tag = row->data(0, TagRole).toString();
    // A row without a tag starts with no zones, threshold 0 and the box checked.
    if (tag.isEmpty()) {
        threshold_ = 0;
        chkFastAlgorithm->setChecked(true);
    } else {
        chkFastAlgorithm->setChecked(tag.section(u'@', 0, 0) == QLatin1String("1"));
        const motion::ProfileParams params = motion::ParseParams(tag.section(u'@', 1));
        threshold_ = params.threshold;
        for (const motion::Zone& z : params.zones) {
            const int index = AddZone();
            // AddZone refuses beyond the highest zone count, so further stored zones are not
            // loaded.
            if (index < 0)
                break;
            // Stored zones are in the profile's own units; BoxOfZone turns them into pixels of the
            // picture, and EditorParams goes the other way with ZoneOfBox.
            ResizeZone(*zones_[static_cast<size_t>(index)], motion::BoxOfZone(z, picW(), picH()));
        }
    }
    // AddZone selects each box it adds, so the selection is dropped at the end.
    SelectZone(255);
    placeThresholdLine(threshold_);
}

// Composes the parameter text from threshold_ and the shown boxes. During a test the boxes are
// hidden and the result would hold no zones, so callers stop the test first.
QString frmDetmov::EditorParams() const
{
    motion::ProfileParams params;
    params.threshold = threshold_;
    for (ZoneBox* box : shownZones())
        params.zones.push_back(motion::ZoneOfBox(box->geometry(), picW(), picH()));
    return motion::ComposeParams(params);
}

// Tb_ButtonClick(4) toggles, hence the test for a running one; without it this would start a test.
void frmDetmov::stopTestFirst()
{
    if (testRunning())
        Tb_ButtonClick(4);
}

void frmDetmov::imgAdd_Click()
{
    stopTestFirst();
    // With rows k0 and k3 the next id is 4; if the record also keeps a profile of type 2 with id
    // 6, it becomes 7. An empty list without such profiles starts at k0.
    int id = 0;
    // New ids follow every profile the camera keeps (also those of other
    // types OK keeps), so that no two profiles of the camera share one.
    for (int i = 0; i < lvwIVProfiles->topLevelItemCount(); ++i)
        id = std::max(id, lvwIVProfiles->topLevelItem(i)->data(0, KeyRole).toString().mid(1).toInt() + 1);
    if (record_)
        for (const auto& profile : record_->IVProfilesCll())
            if (profile->ProcType > 1)
                id = std::max(id, profile->ProfID + 1);
    const QString key = QStringLiteral("k%1").arg(id);
    for (int i = 0; i < lvwIVProfiles->topLevelItemCount(); ++i)
        if (lvwIVProfiles->topLevelItem(i)->data(0, KeyRole).toString() == key)
            return;
    addRow(key, txtName->text(), (chkFastAlgorithm->isChecked() ? QStringLiteral("1@") : QStringLiteral("0@")) +
                                     EditorParams());
}

// Writes the editor into the selected row. The record stays as it is until OK.
void frmDetmov::imgSave_Click()
{
    QTreeWidgetItem* row = lvwIVProfiles->currentItem();
    // The current row can stay current after it is no longer selected, so both are tested.
    if (!row || !row->isSelected())
        return;
    stopTestFirst();
    const QString tag = (chkFastAlgorithm->isChecked() ? QStringLiteral("1@") : QStringLiteral("0@")) + EditorParams();
    const QString params = tag.section(u'@', 1);
    row->setText(0, txtName->text());
    row->setData(0, TagRole, tag);
    row->setText(1, QString::number(motion::ZoneCount(params)));
    row->setText(2, QString::number(motion::ThresholdColumn(threshold_)));
    row->setText(3, GetText(chkFastAlgorithm->isChecked() ? 5257 : 5256));
}

// Removes the selected row unless a program uses the profile. Profile k0 cannot be removed, and
// without an open database connection nothing is removed, since its use cannot be looked up.
void frmDetmov::imgDel_Click()
{
    QTreeWidgetItem* row = lvwIVProfiles->currentItem();
    if (!row || !row->isSelected())
        return;
    const QString key = row->data(0, KeyRole).toString();
    if (key == QLatin1String("k0") || !record_ || !record_->DBConn())
        return;
    QStringList programs;
    mrv::brennix::C_Rcd rcd;
    // Finds the names of the programs that refer to this camera and profile. The values are bound,
    // not put into the text; key "k3" binds 3.
    const mrv::brennix::Sql sql =
        mrv::brennix::Sql("select prog.nm from prog where prog.cod in (select progcam.cpr from progcam "
                          "where progcam.ccam = ? and progcam.ivprofile = ?)")
        << static_cast<int>(record_->DbCamId) << key.mid(1).toInt();
    // A failed query leaves the row in place, as it is then unknown whether a program needs it.
    if (rcd.OpenRcd(sql, *record_->DBConn(), 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext())
        programs << rcd.Values(0).toString();
    rcd.CloseRcd();
    if (programs.isEmpty()) {
        // Deleting the item also takes it out of the tree.
        delete row;
        return;
    }
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, QString(),
                                    GetText(1137) + QStringLiteral("\r\n\r\n") + programs.join(QStringLiteral(", ")),
                                    QMessageBox::Ok);
}

// Writes in the form the version calls for: below 50 the zones as regions, from 50 to 69 one
// "Default" profile made from the editor, from 70 on one profile for each row. In the last case,
// zone changes not stored in a row do not reach the record.
void frmDetmov::SaveProfiles()
{
    if (!record_)
        return;
    mrv::brennix::C_DBCam& record = *record_;
    // The threshold is set and the old regions are cleared for all versions, before the branches.
    record.um = threshold_;
    record.ClearRgns();
    const int version = mrv::brennix::CGlobal::version();
    if (version < 50) {
        for (ZoneBox* box : shownZones()) {
            const motion::Zone z = motion::ZoneOfBox(box->geometry(), picW(), picH());
            auto rgn = std::make_shared<mrv::brennix::C_Rgns>();
            rgn->Left = z.left;
            rgn->Top = z.top;
            rgn->Width = z.width;
            rgn->Height = z.height;
            record.rgnsCll().Add(rgn);
        }
    } else {
        // Profiles of other kinds (audio level) stay as they are.
        auto& profiles = record.IVProfilesCll();
        // The collection counts from 1. Going downwards keeps the indexes still to be visited
        // valid after a removal.
        for (int i = profiles.Count(); i >= 1; --i)
            if (profiles.Item(i)->ProcType <= 1)
                profiles.Remove(i);
        if (version < 70) {
            auto p = std::make_shared<mrv::brennix::C_IVProfile>();
            p->ProcType = 0;
            p->ProfName = QStringLiteral("Default");
            p->Params = EditorParams();
            p->ProfID = 0;
            profiles.Add(p);
        } else {
            for (int i = 0; i < lvwIVProfiles->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = lvwIVProfiles->topLevelItem(i);
                const QString tag = row->data(0, TagRole).toString();
                auto p = std::make_shared<mrv::brennix::C_IVProfile>();
                p->ProcType = static_cast<std::int16_t>(tag.section(u'@', 0, 0).toInt());
                p->ProfName = row->text(0);
                p->Params = tag.section(u'@', 1);
                // Undoes the key from addRow: "k3" gives id 3, so existing profiles keep their ids
                // and the programs that refer to them still match.
                p->ProfID = static_cast<std::int16_t>(row->data(0, KeyRole).toString().mid(1).toInt());
                profiles.Add(p);
            }
        }
    }
    logCamera(5098, windowLogHead());
}

void frmDetmov::Cmd_Ok_Click()
{
    // Brings the hidden boxes back before SaveProfiles reads them.
    stopTestFirst();
    SaveProfiles();
    g_MovDetChanged = true;
    // accept() leads through done() to unload(), which removes the zones, so saving has to be
    // finished by now.
    accept();
}

void frmDetmov::Cmd_cancel_Click() { reject(); }

// OK and Cancel both end here, so the stream is stopped and the closing logged whichever way the
// dialog ends.
void frmDetmov::done(int result)
{
    unload();
    QDialog::done(result);
}

// Runs once, whether done() or the destructor comes first.
void frmDetmov::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Stopped before the zones go, so that new images do not keep arriving for a window being
    // taken down.
    CamImg->Stop();
    RemoveAllZones();
    // Just lets go of the pointer; a driver made here belongs to ownCam_.
    cam_ = nullptr;
    logCamera(5081, windowLogHead());
}

// ---------------------------------------------------------------------------
// Zones.

ZoneBox* frmDetmov::zone(int index) const
{
    // Null for an index out of range and for the empty slot of a removed box, so callers have to
    // test the result.
    return index >= 0 && index < zoneSlots() ? zones_[static_cast<size_t>(index)] : nullptr;
}

std::vector<ZoneBox*> frmDetmov::shownZones() const
{
    // Asks isHidden() and not isVisible(): while the dialog itself is not yet on screen, its boxes
    // are not visible although they have been shown. The boxes come out in slot order.
    std::vector<ZoneBox*> shown;
    for (ZoneBox* box : zones_)
        if (box && !box->isHidden())
            shown.push_back(box);
    return shown;
}

// Puts a box in the middle of the picture, selects it and returns its index, or -1 when there is
// no room for another. Box 0 is reused first when free; otherwise the new box gets the next number
// above the highest slot. With boxes 0, 1 and 3 it becomes 4, and slot 2 stays empty.
int frmDetmov::AddZone()
{
    // The motion filter takes at most seven rectangles.
    if (static_cast<int>(shownZones().size()) >= motion::kMaxZones)
        return -1;
    ZoneBox* box = zones_[0];
    if (box->inUse) {
        const int index = zoneSlots(); // one above the highest box
        box = new ZoneBox(*this, index, Pic);
        box->resize(zones_[0]->size());
        zones_.push_back(box);
    }
    // With a picture of 360 by 270 and a box of 110 by 93 the corner is (125, 88).
    box->move((picW() - box->width()) / 2, (picH() - box->height()) / 2);
    box->show();
    box->raise();
    // Kept apart from the hidden state, because a test hides boxes that are still in use.
    box->inUse = true;
    SelectZone(box->index());
    return box->index();
}

void frmDetmov::RemoveZone(int index)
{
    ZoneBox* box = zone(index);
    if (!box)
        return;
    // Done while the box still exists, since SelectZone calls into the selected box.
    if (selected_ == index)
        SelectZone(255);
    // Box 0 is hidden and marked free but never deleted, as AddZone relies on zones_[0] being
    // there.
    if (index == 0) {
        box->hide();
        box->inUse = false;
        return;
    }
    // Other boxes keep their numbers; the slot stays empty.
    delete box;
    zones_[static_cast<size_t>(index)] = nullptr;
    // Empty slots at the end are dropped, so their numbers can be given again. The list never gets
    // shorter than one.
    while (zones_.size() > 1 && !zones_.back())
        zones_.pop_back();
}

void frmDetmov::RemoveAllZones()
{
    // Downwards, because RemoveZone may shorten the list. Indexes that have gone by then are
    // ignored by zone().
    for (int i = zoneSlots() - 1; i >= 0; --i)
        RemoveZone(i);
}

// Moves the selection to one box. 255 means none and leaves selected_ at -1, as does an index
// without a box.
void frmDetmov::SelectZone(int index)
{
    if (ZoneBox* old = zone(selected_))
        old->setSelected(false);
    selected_ = -1;
    if (index == 255)
        return;
    if (ZoneBox* box = zone(index)) {
        box->setSelected(true);
        selected_ = index;
    }
}

// Keeps the size and shifts the box back inside the picture. In a picture 360 wide, a box of 110
// dragged to 300 stops at 250.
void frmDetmov::MoveZone(ZoneBox& box, QPoint topLeft)
{
    int left = topLeft.x(), top = topLeft.y();
    if (left < 0)
        left = 0;
    if (left + box.width() > picW())
        left = picW() - box.width();
    if (top < 0)
        top = 0;
    if (top + box.height() > picH())
        top = picH() - box.height();
    box.move(left, top);
}

void frmDetmov::ResizeZone(ZoneBox& box, QRect g)
{
    // The motion filter takes zones inside the picture only.
    g = g.intersected(QRect(0, 0, picW(), picH()));
    // A rectangle with nothing left inside the picture leaves the box as it was. One that sticks
    // out is cut: from -10 with width 50 it becomes 0 with width 40.
    if (g.width() < 1 || g.height() < 1)
        return;
    box.setGeometry(g);
}

void frmDetmov::Tb_ButtonClick(int button)
{
    switch (button) {
    case 1:
        // Logged only when a box was really added.
        if (AddZone() >= 0)
            logCamera(5095, {GetText(5096) + u' ' + GetText(525)});
        break;
    case 2:
        if (selected_ >= 0) {
            RemoveZone(selected_);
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

void DetmovBlend(QPainter& painter, const QImage& picture, const QRect& source, const QRect& target,
                 const QColor& highlight)
{
    // The colour goes down first and the picture over it, so a null picture leaves the plain
    // colour.
    painter.fillRect(target, highlight);
    if (picture.isNull() || target.isEmpty())
        return;
    painter.setOpacity(kBlendAlpha / 255.0);
    painter.drawImage(target, picture, source);
    // Put back because the caller draws its frame with the same painter.
    painter.setOpacity(1.0);
}

// Paints the frame into the existing image, which keeps its size. The frame is stretched to fill
// it whatever its proportions, without smoothing. Returns false if either image is null.
bool DetmovStretch(QImage& picture, const QImage& decoded)
{
    if (decoded.isNull() || picture.isNull())
        return false;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, picture.width(), picture.height()), decoded);
    return true;
}

// Runs for each new image. The first one enables the toolbar and replaces the placeholder.
void frmDetmov::CamImg_OnNewImage()
{
    if (!Tb->isEnabled())
        Tb->setEnabled(true);
    if (!Img->isHidden())
        Img->hide();
    // During a test the control is on screen and shows the picture itself, so nothing is decoded
    // here.
    if (!CamImg->isHidden())
        return;
    QVariant frame;
    long size = 0;
    CamImg->GetCurrentImage(0, &frame, &size);
    const QByteArray bytes = frame.toByteArray();
    if (!bytes.isEmpty() && size > 0)
        ShowFrame(bytes);
    // The boxes paint the picture under them, so they have to follow each frame.
    RepaintZones();
}

// Decodes one frame into the picture and returns false when that fails. The decoder is made and
// initialised with the first frame and then kept for the following ones.
bool frmDetmov::ShowFrame(const QByteArray& frame)
{
    if (!dib_)
        dib_ = std::make_unique<CMRVM4Dib>();
    if (!decoderReady_) {
        if (format_ > 4)
            return false;
        if (!decoder_)
            decoder_ = std::make_unique<CMorvaneVideoDec>();
        decoder_->Initialize(frame, format_, CMorvaneVideoDec::IVD_COLOR_BGR, 0, 0);
        ++initialisations_;
        decoderReady_ = true;
        if (format_ == 2) {
            // A trial decode, needed because the width is not known before. If the picture is
            // wide, the decoder is initialised again with other settings, and the same frame is
            // decoded once more below.
            if (!modMPEG4Dec::DecodeToDib(*dib_, frame, *decoder_))
                return false;
            // Wide H.263 pictures come interlaced.
            if (dib_->Width() > 352) {
                decoder_->Initialize(frame, format_, CMorvaneVideoDec::IVD_COLOR_BGR, 0, 4);
                ++initialisations_;
            }
        }
    }
    if (!modMPEG4Dec::DecodeToDib(*dib_, frame, *decoder_))
        return false;
    // Copied into the picture before CleanUp() is called on the bitmap.
    if (const QImage* decoded = dib_->hDC())
        DetmovStretch(Pic->picture(), *decoded);
    Pic->update();
    dib_->CleanUp();
    return true;
}

void frmDetmov::RepaintZones()
{
    for (ZoneBox* box : zones_)
        if (box)
            box->update();
}

// ---------------------------------------------------------------------------
// Motion test and level graph.

bool frmDetmov::testRunning() const { return tbTest->data().toString() == QLatin1String(" "); }

// Back to the state without a test. Clearing the action's data is what makes testRunning() false.
// The hidden boxes are left to the callers.
void frmDetmov::ResetTest()
{
    dragLock_ = false;
    tbAdd->setEnabled(true);
    tbDelete->setEnabled(true);
    tbTest->setText(GetText(311));
    tbTest->setData(QString());
}

void frmDetmov::StartTest()
{
    PicGraph->clearBars();
    graphX_ = 0;
    SelectZone(255);
    tbAdd->setEnabled(false);
    tbDelete->setEnabled(false);
    dragLock_ = true;
    std::vector<QRect> boxes;
    // Remembers which boxes to show again. Geometry and indexes are taken before the boxes are
    // hidden, since shownZones() leaves hidden ones out.
    shownAtTest_.clear();
    for (ZoneBox* box : shownZones()) {
        boxes.push_back(box->geometry());
        shownAtTest_.push_back(box->index());
    }
    lastBlock_ = motion::FilterBlock(boxes, picW(), picH());
    for (ZoneBox* box : zones_)
        if (box)
            box->hide();
    // The filter has to be added before its properties can be set. If either step fails, the
    // buttons and boxes are restored, and the start icon has not been changed yet.
    if (CamImg->AddFilter(kMotionFilter) < 0 ||
        CamImg->SetFilterProps(kMotionFilter, lastBlock_) < 0) {
        ResetTest();
        for (int index : shownAtTest_)
            if (ZoneBox* box = zone(index))
                box->show();
        return;
    }
    // From here on CamImg_OnNewImage leaves the drawing to the control.
    CamImg->show();
    CamImg->raise();
    tbTest->setText(GetText(296));
    tbTest->setIcon(IconFor(QStringLiteral("stop")));
    // The single blank is the mark testRunning() looks for.
    tbTest->setData(QStringLiteral(" "));
    logCamera(5083, {GetText(525)});
}

void frmDetmov::StopTest()
{
    ResetTest();
    CamImg->RemoveFilter(kMotionFilter);
    CamImg->hide();
    // Goes by index and tests each one, so a slot without a box is passed over.
    for (int index : shownAtTest_)
        if (ZoneBox* box = zone(index))
            box->show();
    shownAtTest_.clear();
    tbTest->setIcon(IconFor(QStringLiteral("start")));
    logCamera(5084, {GetText(525)});
}

void frmDetmov::beep()
{
    // Counts the beep even when the sound cannot be played.
    ++beeps_;
    if (sound_ && sound_->status() != QSoundEffect::Error)
        sound_->play();
}

// Handles one level sample: beeps and colours the marker when it is above the threshold, then adds
// a bar to the graph.
void frmDetmov::CamImg_OnMetaData(const QByteArray& data)
{
    float raw = 0;
    // The first four bytes are copied as a float in the machine's own byte order, which avoids an
    // unaligned read. Shorter data counts as 0.
    if (data.size() >= 4)
        std::memcpy(&raw, data.constData(), 4);
    // The value comes in tenths: 250 means level 25. A level equal to the threshold does not count
    // as above it.
    const double level = raw / 10.0;
    const bool red = !data.isEmpty() && level > threshold_;
    if (red)
        beep();
    // The dot is drawn anew only when its colour changes, or when there is none yet.
    if (red != markerRed_ || Shape2->pixmap().isNull()) {
        markerRed_ = red;
        QPixmap dot(Shape2->size());
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(red ? QColor(224, 3, 3) : QColor(120, 149, 197));
        p.drawEllipse(dot.rect().adjusted(0, 0, -1, -1));
        Shape2->setPixmap(dot);
    }
    if (data.isEmpty())
        return;
    const QRect inner = PicGraph->contentsRect();
    const int G = PicGraph->height();
    const int h = inner.height();
    const int w = inner.width();
    // One column for each sample, the first at x = 1.
    ++graphX_;
    // Scales the level to the inner height. The bar starts at the bottom and has 5 extra pixels,
    // so level 0 still shows a short stub, and the threshold line uses the same offset.
    const int b = motion::RoundEven(h * level / motion::kThresholdScale);
    {
        // The block ends the painter before clearBars() below may replace the image it paints on.
        QPainter p(&PicGraph->bars());
        p.setPen(PicGraph->palette().color(QPalette::WindowText));
        p.drawLine(graphX_, G, graphX_, G - 5 - b);
    }
    PicGraph->update();
    // At the right edge the graph starts again from the left on an empty image.
    if (graphX_ >= w) {
        graphX_ = 0;
        PicGraph->clearBars();
    }
}

// Places the line at the pointer and turns its height into the threshold. Presses and moves with
// any other button, or with several, are ignored.
void frmDetmov::PicGraph_MouseMove(Qt::MouseButtons buttons, int y)
{
    if (buttons != Qt::LeftButton)
        return;
    const int G = PicGraph->height();
    const int h = PicGraph->contentsRect().height();
    if (y < 0)
        y = 0;
    // The lowest 5 pixels are the base strip under the bars, so the line stops above them.
    if (y > h - 5)
        y = h - 5;
    Sh->move(0, y);
    // Uses the full height G: with G = 270 and y = 130, 270 - 130 - 5 = 135, half of
    // kThresholdScale.
    threshold_ = static_cast<float>((G - y - 5) * motion::kThresholdScale / G);
}

void frmDetmov::placeThresholdLine(float threshold)
{
    // Only the line moves: a stored threshold stays exactly as stored until
    // the operator drags the line (the line's steps are coarser than the
    // stored text).
    const int G = PicGraph->height();
    const int h = PicGraph->contentsRect().height();
    // The reverse of the sum in PicGraph_MouseMove: half the scale with G = 270 gives 270 - 5 -
    // 135 = 130.
    const int y = static_cast<int>(G - 5 - G * threshold / motion::kThresholdScale);
    // A threshold beyond the scale pins the line to the top or bottom without changing the value.
    Sh->move(0, std::clamp(y, 0, h - 5));
}

} // namespace mrv::client
