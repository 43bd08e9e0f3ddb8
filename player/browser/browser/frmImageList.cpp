#include "browser/frmImageList.h"

#include "browser/RecordingRights.h"
#include "browser/frmrecording.h"

#include "playback/FrameDecoder.h"
#include "playback/frmVideoPlayer.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/WindowLoop.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace mrv::player {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace modImageListWP {
namespace {

class WheelToKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            // One key a wheel message, however far it turned; posted, so it
            // arrives after the wheel event was handled.
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyPress, delta > 0 ? Qt::Key_Left
                                                                                        : Qt::Key_Right,
                                                               Qt::NoModifier));
        }
        return false;
    }
};

WheelToKeys* hookOf(const QWidget* window)
{
    return window->findChild<WheelToKeys*>(QStringLiteral("OWP"), Qt::FindDirectChildrenOnly);
}

} // namespace

void HookImageList(QWidget* window)
{
    if (!window || hookOf(window))
        return;
    auto* hook = new WheelToKeys(window);
    hook->setObjectName(QStringLiteral("OWP"));
    window->installEventFilter(hook);
}

void UnhookImageList(QWidget* window)
{
    if (WheelToKeys* hook = window ? hookOf(window) : nullptr) {
        window->removeEventFilter(hook);
        delete hook;
    }
}

bool IsHooked(const QWidget* window) { return window && hookOf(window); }

} // namespace modImageListWP

namespace {

constexpr int kLabelHeight = 31;
constexpr int kBorder = 3;

} // namespace

frmImageList::frmImageList(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      decoder_(std::make_unique<FrameDecoder>())
{
    setObjectName(QStringLiteral("frmImageList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Image List"));
    setFixedSize(12525 / 15, 2535 / 15);
    picMosaic = new QWidget(this);
    picMosaic->setObjectName(QStringLiteral("picMosaic"));
    picMosaic->setGeometry(rect());
    picMosaic->setAutoFillBackground(true);
    QPalette white = picMosaic->palette();
    white.setColor(QPalette::Window, Qt::white);
    picMosaic->setPalette(white);
    picMosaic->setFocusPolicy(Qt::StrongFocus);
    picMosaic->installEventFilter(this);
    setFocusProxy(picMosaic);
    Sh = new QFrame(picMosaic);
    Sh->setFrameStyle(QFrame::Box | QFrame::Plain);
    Sh->setLineWidth(kBorder);
    QPalette frame = Sh->palette();
    frame.setColor(QPalette::WindowText, QColor(128, 128, 255));
    Sh->setPalette(frame);
    Sh->setAttribute(Qt::WA_TransparentForMouseEvents);
    Sh->hide();
    modImageListWP::HookImageList(this);
}

frmImageList::~frmImageList()
{
    if (!unloaded_) {
        unloaded_ = true;
        modImageListWP::UnhookImageList(this);
        emit Unload();
    }
}

void frmImageList::closeEvent(QCloseEvent* event)
{
    if (mrv::windows::WindowLoop::PutOffClose(this, event))
        return;
    QWidget::closeEvent(event);
    if (!unloaded_) {
        unloaded_ = true;
        modImageListWP::UnhookImageList(this);
        emit Unload();
        if (!fileName_.isEmpty())
            mrv::userlog::gbl_funcs::WriteUserLog(5003, fileName_);
    }
}

QSize frmImageList::cellSize() const { return invertAspect_ ? QSize(120, 160) : QSize(160, 120); }

bool frmImageList::setRecDSC(mrv::brennix::CRecording* rec)
{
    if (!rec)
        return false;
    rec_ = rec;
    const auto refuse = [this](bool message) {
        if (message)
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(1028),
                                            QMessageBox::Ok);
        rec_ = nullptr;
        close();
        return false;
    };
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select recs.\"file\",recs.rs from recs,ref where recs.id=? and recs.camid=ref.cod")
                        << recId_,
                    session::Db(), 3) != 0 ||
        rcd.RECEOF()) {
        rcd.CloseRcd();
        return refuse(true);
    }
    fileName_ = rcd.Values(0).toString().trimmed().section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    const QString password = rcd.Values(1).toString();
    rcd.CloseRcd();
    if (!rights::IsRoot() && !password.isEmpty()) {
        // The access password that guards the recording, not the protection
        // (watermark) password.
        mrv::login::frmPassword prompt(this);
        prompt.setMsg(GetTextOrEnglish(392));
        prompt.exec();
        if (prompt.Cancelled() || !rights::SamePassword(prompt.Password(), password)) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(1027),
                                            QMessageBox::Ok);
            mrv::userlog::gbl_funcs::WriteUserLog(5001, fileName_);
            return refuse(true);
        }
    }
    if (rec_->TotalFrames() <= 0)
        return refuse(false);
    PrepareDecoder();
    ArrangeThumbnails();
    mrv::userlog::gbl_funcs::WriteUserLog(5002, fileName_);
    return true;
}

void frmImageList::PrepareDecoder()
{
    const int format = rec_->VideoFormat();
    QByteArray init;
    std::int32_t size = 0;
    std::int64_t date = 0;
    // Formats with a stream header keep it as frame 0.
    const bool header = format == 1 || format == 3;
    if (rec_->GetImage(header ? 0 : 1, init, size, date) != 0 || size <= 0)
        return;
    init.truncate(size);
    QByteArray first = init;
    if (header) {
        if (rec_->GetImage(1, first, size, date) != 0 || size <= 0)
            return;
        first.truncate(size);
    }
    // The decoder learns the picture size from a picture: a stream header
    // alone (H.264 parameter sets) tells it none, so it comes with frame 1.
    if (!decoder_->Initialize(init, format) && header)
        decoder_->Initialize(init + first, format);
    if (decodeSpy)
        decodeSpy(1);
    decoder_->Decode(first);
    if (format == 2 && decoder_->Width() > 352 && decoder_->Height() > 288) {
        decoder_->Initialize(init, format, true);
        decoder_->Decode(first);
    }
    decodedFrame_ = 1;
    if (decoder_->Width() > 0)
        invertAspect_ = decoder_->Width() < decoder_->Height();
}

void frmImageList::ArrangeThumbnails()
{
    const QSize cell = cellSize();
    const int pitchX = cell.width() + 6, pitchY = cell.height() + 5 + kLabelHeight;
    const int w = picMosaic->width(), h = picMosaic->height();
    // Portrait cells do not fit a row in the window's height: it grows.
    const int columns = std::max(1, std::min(kCells, w / pitchX));
    const int rows = std::max(1, h / pitchY);
    const int left = static_cast<int>(std::nearbyint((w - columns * pitchX) / 2.0));
    const int top = static_cast<int>(std::nearbyint((h - rows * pitchY) / 2.0));
    while (Img.size() < kCells) {
        auto* img = new QLabel(picMosaic);
        img->setFrameStyle(QFrame::Box | QFrame::Plain);
        img->setScaledContents(true);
        img->installEventFilter(this);
        img->hide();
        auto* lbl = new QLabel(picMosaic);
        lbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lbl->setWordWrap(true);
        lbl->hide();
        Img << img;
        Lbl << lbl;
    }
    for (int i = 0; i < kCells; ++i) {
        const int x = std::max(0, left) + 3 + (i % columns) * pitchX;
        const int y = std::max(0, top) + 3 + (i / columns) * pitchY;
        Img[i]->setGeometry(x, y, cell.width(), cell.height());
        Lbl[i]->setGeometry(x, y + cell.height() + 5, cell.width(), kLabelHeight);
    }
    if (invertAspect_ && height() < pitchY + 6)
        setFixedSize(width(), pitchY + 6);
    Sh->hide();
    selected_ = -1;
}

QString frmImageList::timeText(std::int32_t frame)
{
    std::int32_t size = 0;
    std::int64_t date = 0;
    rec_->GetImageData(frame, size, date);
    const mrv::brennix::DateMs d = mrv::brennix::modTimeFuncs::FileTimeToDate(date);
    // The date on one line, the time under it; the locale's date may hold
    // spaces of its own.
    QString text = frmrecording::DateText(d.date);
    const qsizetype cut = text.lastIndexOf(QLatin1Char(' '));
    if (cut > 0 && text.indexOf(QLatin1Char(':'), cut) > cut)
        text[cut] = QLatin1Char('\n');
    return text;
}

bool frmImageList::ReadCodedFrame(std::int32_t n, QByteArray& data)
{
    const std::int32_t total = rec_->TotalFrames();
    if (total <= 0)
        return false;
    const std::int32_t t = ((n - 1) % total) + 1;
    std::int32_t size = 0;
    std::int64_t date = 0;
    const auto read = [&](std::int32_t frame, QByteArray& out) {
        if (rec_->GetImage(frame, out, size, date) != 0 || size <= 0)
            return false;
        out.truncate(size);
        return true;
    };
    if (n != decodedFrame_ + 1) {
        const std::int32_t key = rec_->GetPrevIFrameNum(n);
        // Onward from the frame decoded last when it stands between the key
        // frame and the target.
        std::int32_t s = (t > decodedFrame_ && decodedFrame_ > key) ? decodedFrame_ + 1 : key;
        while (s != t) {
            QByteArray scratch;
            if (!read(s, scratch))
                return false;
            if (decodeSpy)
                decodeSpy(s);
            decoder_->Feed(scratch);
            s = (s % total) + 1;
        }
    }
    if (!read(t, data))
        return false;
    decodedFrame_ = t;
    return true;
}

bool frmImageList::readFrame(std::int32_t n, QByteArray& data, bool& failed)
{
    failed = false;
    if (rec_->VideoFormat() == 0) {
        std::int32_t size = 0;
        std::int64_t date = 0;
        if (rec_->GetImage(n, data, size, date) != 0 || size <= 0)
            return false;
        data.truncate(size);
        return true;
    }
    if (!ReadCodedFrame(n, data)) {
        failed = true;
        return false;
    }
    return true;
}

void frmImageList::drawCell(int cell, std::int32_t frame, const QByteArray& data)
{
    if (decodeSpy)
        decodeSpy(frame);
    QPixmap picture(cellSize());
    picture.fill(Qt::black);
    if (decoder_->Decode(data)) {
        QPainter p(&picture);
        p.drawImage(QRect(QPoint(0, 0), cellSize()), decoder_->Picture());
    }
    Img[cell]->setPixmap(picture);
    frames_[cell] = frame;
    Lbl[cell]->setText(timeText(frame));
    Img[cell]->show();
    Lbl[cell]->show();
}

void frmImageList::clearCells()
{
    for (int i = 0; i < Img.size(); ++i) {
        Img[i]->hide();
        Img[i]->clear();
        Lbl[i]->hide();
        Lbl[i]->clear();
        frames_[i] = 0;
    }
    Sh->hide();
}

void frmImageList::FillThumbnails(std::int32_t first, std::int32_t last)
{
    if (!rec_ || Img.isEmpty())
        return;
    setEnabled(false);
    Sh->hide();
    const std::int32_t n = last - first + 1;
    const std::int32_t step = n >= kCells ? n / kCells : 1;
    int j = 0;
    // A close meanwhile waits for the fill to stop.
    mrv::windows::WindowLoop loop(this);
    QPointer<frmImageList> alive(this);
    for (std::int32_t i = first; i <= last && j < kCells; i += step, ++j) {
        const bool goOn = loop.pump();
        if (!alive || !rec_)
            return;
        if (!goOn) {
            setEnabled(true);
            return;
        }
        QByteArray data;
        bool failed = false;
        if (readFrame(i, data, failed)) {
            drawCell(j, i, data);
        } else if (failed) {
            mrv::login::MsgError(this, windowTitle(), GetTextOrEnglish(1028));
            clearCells();
            j = kCells;
            break;
        }
    }
    for (; j < kCells; ++j) {
        Img[j]->hide();
        Lbl[j]->hide();
        frames_[j] = 0;
    }
    setEnabled(true);
}

void frmImageList::setActiveFrame(std::int32_t frame)
{
    activeFrame_ = frame;
    if (!rec_)
        return;
    const std::int32_t total = rec_->TotalFrames();
    // The strip stays full at the recording's end; past the last frame
    // there are no cells.
    const std::int32_t first = std::max<std::int32_t>(1, std::min(frame - 2, total - (kCells - 1)));
    FillThumbnails(first, std::min(total, first + kCells - 1));
    const int cell = frame - first;
    if (cell >= 0 && cell < kCells && cellVisible(cell))
        SelectThumbnail(cell);
}

void frmImageList::SelectThumbnail(int cell)
{
    if (cell < 0 || cell >= Img.size())
        return;
    const QRect r = Img[cell]->geometry();
    const int out = kBorder / 2;
    Sh->setGeometry(r.adjusted(-out, -out, out, out));
    Sh->raise();
    Sh->show();
    selected_ = cell;
    activeFrame_ = frames_[cell];
    if (frames_[cell] > 0) {
        std::int32_t frame = activeFrame_;
        emit ImageClick(frame);
    }
}

void frmImageList::ScrollThumbnails(bool forward)
{
    if (!rec_)
        return;
    const std::int32_t frame = forward ? frames_[kCells - 1] + 1 : frames_[0] - 1;
    if ((forward && (frames_[kCells - 1] == 0 || frame > rec_->TotalFrames())) || (!forward && frame < 1))
        return;
    const int from = forward ? 1 : kCells - 2;
    const int step = forward ? 1 : -1;
    for (int i = from; forward ? i < kCells : i >= 0; i += step) {
        const int to = i - step;
        Img[to]->setPixmap(Img[i]->pixmap());
        frames_[to] = frames_[i];
        Lbl[to]->setText(Lbl[i]->text());
    }
    const int target = forward ? kCells - 1 : 0;
    QByteArray data;
    bool failed = false;
    if (readFrame(frame, data, failed))
        drawCell(target, frame, data);
}

void frmImageList::Zoom(int cell)
{
    if (!rec_ || cell < 0 || cell >= kCells || frames_[cell] <= 0)
        return;
    const std::int32_t from = frames_[cell];
    const std::int32_t to =
        cell + 1 < kCells && frames_[cell + 1] > 0 ? frames_[cell + 1] : rec_->TotalFrames();
    if (to > from + 1) {
        FillThumbnails(from, to);
        selected_ = -1;
    }
}

void frmImageList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
        QWidget::keyPressEvent(event);
        return;
    }
    int next = selected_ + (event->key() == Qt::Key_Left ? -1 : 1);
    if (next == -1 && selected_ == 0) {
        ScrollThumbnails(false);
        next = 0;
    } else if (next < 0) {
        return;
    } else if (next == kCells) {
        ScrollThumbnails(true);
        next = kCells - 1;
    }
    if (next < kCells && cellVisible(next))
        SelectThumbnail(next);
}

bool frmImageList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picMosaic && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    const int cell = static_cast<int>(Img.indexOf(qobject_cast<QLabel*>(watched)));
    if (cell >= 0) {
        if (event->type() == QEvent::MouseButtonPress) {
            SelectThumbnail(cell);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            Zoom(cell);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// Every stand-alone playback window gets its strip, however it was opened.
const bool kStripOnEveryPlayer = [] {
    setPlayerWindowSetup([](frmVideoPlayer& window) { frmImageList::AttachTo(&window); });
    return true;
}();
} // namespace

void frmImageList::AttachTo(frmVideoPlayer* player)
{
    if (!player)
        return;
    player->hooks.ShowImageList = [player] {
        if (auto* open = qobject_cast<frmImageList*>(player->ImageListWindow.data())) {
            open->setActiveFrame(player->CurrentFrame());
            return;
        }
        if (!player->recording())
            return;
        auto* list = new frmImageList(player);
        QPointer<frmImageList> alive(list);
        list->setRecID(player->RecID());
        if (!list->setRecDSC(player->recording())) {
            if (alive)
                delete list;
            return;
        }
        player->ImageListWindow = list;
        connect(list, &frmImageList::ImageClick, player,
                [player](std::int32_t frame) { player->SetFrame(frame, true, true, false); });
        list->setActiveFrame(player->CurrentFrame());
        player->SnapWindows();
        list->show();
    };
}

} // namespace mrv::player
