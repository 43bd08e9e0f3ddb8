/*
 * Shows one alarm's text and picture in a small window and passes its closing on through
 * callbacks. Sizing takes two steps: setText fits the label to the text, then Stretch fits the
 * window to the label. The flag alarmCamViewer_ decides which callback can fire: the close
 * picture's while it is on, the one in report() while it is off.
 */
#include "varneth/frmText.h"

#include "varneth/AlarmControl.h"
#include "varneth/frmTTS.h"
#include "varneth/mdl_main.h"

#include "mrvwindows/ToolbarStrip.h"

#include <QCloseEvent>
#include <QLabel>
#include <QToolButton>

namespace mrv::varneth {
namespace {
// Sizes in pixels.
constexpr int kWidth = 284;
constexpr int kHeight = 72;
constexpr int kTextLeft = 49;
constexpr int kTextTop = 10;
constexpr int kTextWidth = 225;
constexpr int kCloseSize = 13;
} // namespace

frmText::frmText(QWidget* parent)
    : ShellWindow(mdl_main::Text(1), parent)
{
    setObjectName(QStringLiteral("frmText"));
    // A fixed border without minimise or maximise keys.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(kWidth, kHeight);

    Img = new QLabel(this);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setGeometry(6, 4, 32, 32);
    Img->setScaledContents(true);

    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPointSize(12);
    font.setBold(true);
    lblText->setFont(font);
    lblText->move(kTextLeft, kTextTop);
    lblText->setFixedWidth(kTextWidth);

    imgCloseAlarm = mrv::windows::CloseAlarmPicture(this, kCloseSize, [this] {
        if (alarmCamViewer_ && closeAlarmViewer)
            closeAlarmViewer(hwnd());
    });
}

frmText::~frmText()
{
    // The unloading: the speech goes first, then the second report.
    delete tts_.data();
    report();
}

QString frmText::Text() const { return lblText->text(); }

void frmText::setText(const QString& text)
{
    lblText->setText(text);
    lblText->setFixedHeight(lblText->heightForWidth(kTextWidth));
}

void frmText::setSensor(std::uint8_t sensor)
{
    // The tile's pictures without the device one.
    const int index = AlarmControl::ImageForSensor(sensor, 0);
    // ImageForSensor's numbers are used from 1 and the list from 0, so number 3 shows images_[2].
    // A number outside the list keeps the old picture, so SetImages has to come before this call.
    if (index < 1 || index > images_.size())
        return;
    imageIndex_ = index;
    Img->setPixmap(images_.at(index - 1));
}

void frmText::setAlarmCamViewer(bool on)
{
    alarmCamViewer_ = on;
    if (on)
        imgCloseAlarm->show();
}

// The 20 is kTextTop above the label and as much below: a 60-pixel label gives a client height of
// 80. Call setText first, since it sets the label's height.
void frmText::Stretch() { resizeClient(QSize(width(), lblText->height() + 20)); }

void frmText::Talk()
{
    if (!tts_)
        tts_ = new frmTTS(this);
    tts_->Talk(lblText->text());
}

void frmText::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    imgCloseAlarm->move(width() - imgCloseAlarm->width(), 0);
}

void frmText::closeEvent(QCloseEvent* event)
{
    report();
    ShellWindow::closeEvent(event);
}

// Runs at the close event and again in the destructor, so closingViewer can be called twice for
// one window, and what it captures must live until the window is deleted.
void frmText::report()
{
    if (!alarmCamViewer_ && closingViewer)
        closingViewer(hwnd(), 4);
}

} // namespace mrv::varneth
