// Texts that belong to the picture: an alarm's text in the line under the
// picture or drawn into it by the camera control's text filter, with
// placeholders for the date, the time and the camera's name kept current.
#include "liveviewer/frmCamViewerb.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "mrv/platform/Text.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace mrv::client {

namespace {

constexpr short kTextFilter = 1;
constexpr int kRecordSize = 404;
constexpr int kFontAt = 8, kFontBytes = 128, kSizeAt = 136, kBoldAt = 138, kItalicAt = 139, kColourAt = 140,
              kBackAt = 144, kTextAt = 148;
// The camera control keeps at most this many bytes of the filter's props:
// records past it would be cut in the middle.
constexpr int kPropsLimit = 1024;
constexpr int kDateInterval = 30000, kTimeInterval = 500;

QByteArray ansi(const QString& text, int maxChars)
{
    const QByteArray utf8 = text.left(maxChars).toUtf8();
    const std::string out =
        mrv::platform::utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

struct frmCamViewerb::Overlays {
    struct Entry {
        std::int16_t left = 0, top = 0, width = 0, height = 0;
        QByteArray font;
        std::int16_t size = 0;
        bool bold = false, italic = false;
        std::int32_t colour = 0, back = -1;
        QByteArray drawn;
        QString source;
    };
    std::vector<Entry> entries;
    QByteArray lastProps;
};

int frmCamViewerb::overlayCount() const { return overlays_ ? static_cast<int>(overlays_->entries.size()) : 0; }

QByteArray frmCamViewerb::overlayProps() const { return overlays_ ? overlays_->lastProps : QByteArray(); }

void frmCamViewerb::ShowSens(const QString& text, std::uint8_t p_Ex)
{
    if (p_Ex != 0) {
        AddTextOverlay(100, 300, 800, 400, QStringLiteral("Microsoft Sans Serif"), 0, true, false, 0xFFFFFF, -1, text);
    } else {
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(9.75);
        font.setBold(true);
        LblSen->setFont(font);
        LblSen->setAlignment(Qt::AlignCenter);
        LblSen->setFrameShape(QFrame::Box);
        LblSen->setStyleSheet(QStringLiteral("background-color: black; color: palette(window);"));
        LblSen->setText(text);
        LblSen->show();
    }
    Form_Resize();
}

void frmCamViewerb::AddTextOverlay(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height,
                                   const QString& fontName, std::int16_t fontSize, bool bold, bool italic,
                                   std::int32_t textColor, std::int32_t backColor, const QString& text)
{
    if (!overlays_)
        overlays_ = std::make_shared<Overlays>();
    if (overlays_->entries.empty())
        CIMG->AddFilter(kTextFilter);
    Overlays::Entry e;
    e.source = text;
    if (text == QLatin1String("##DATE##")) {
        tmrUpdateOverlayText->start();
    } else if (text == QLatin1String("##TIME##") || text == QLatin1String("##DATETIME##")) {
        tmrUpdateOverlayText->setInterval(kTimeInterval);
        tmrUpdateOverlayText->start();
    }
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.font = ansi(fontName, kFontBytes - 1);
    e.size = fontSize;
    e.bold = bold;
    e.italic = italic;
    e.colour = textColor;
    e.back = backColor;
    e.drawn = ansi(text, 255);
    overlays_->entries.push_back(std::move(e));
    UpdateOverlayTexts(true);
}

void frmCamViewerb::UpdateOverlayTexts(bool force)
{
    if (!overlays_)
        return;
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    bool changed = false;
    for (Overlays::Entry& e : overlays_->entries) {
        QString text;
        if (e.source == QLatin1String("##DATE##"))
            text = locale.toString(now.date(), QLocale::ShortFormat);
        else if (e.source == QLatin1String("##TIME##"))
            text = locale.toString(now.time(), QLocale::LongFormat);
        else if (e.source == QLatin1String("##DATETIME##"))
            text = locale.toString(now, QLocale::ShortFormat);
        else if (e.source == QLatin1String("##CAMNAME##") && force && !m_DBCam.Nm.isEmpty())
            text = m_DBCam.Nm;
        else
            continue;
        e.drawn = ansi(text, 255);
        changed = true;
    }
    if (changed || force)
        SendOverlays();
}

void frmCamViewerb::SendOverlays()
{
    if (!overlays_)
        return;
    const int fit = (kPropsLimit - 4) / kRecordSize;
    const int count = std::min<int>(static_cast<int>(overlays_->entries.size()), fit);
    QByteArray props(4 + count * kRecordSize, '\0');
    qToLittleEndian<qint32>(count, props.data());
    for (int i = 0; i < count; ++i) {
        const Overlays::Entry& e = overlays_->entries[static_cast<std::size_t>(i)];
        char* r = props.data() + 4 + i * kRecordSize;
        qToLittleEndian<qint16>(e.left, r);
        qToLittleEndian<qint16>(e.top, r + 2);
        qToLittleEndian<qint16>(e.width, r + 4);
        qToLittleEndian<qint16>(e.height, r + 6);
        std::memcpy(r + kFontAt, e.font.constData(), static_cast<std::size_t>(std::min<qsizetype>(e.font.size(), kFontBytes - 1)));
        qToLittleEndian<qint16>(e.size, r + kSizeAt);
        r[kBoldAt] = e.bold ? 1 : 0;
        r[kItalicAt] = e.italic ? 1 : 0;
        qToLittleEndian<qint32>(e.colour, r + kColourAt);
        qToLittleEndian<qint32>(e.back, r + kBackAt);
        std::memcpy(r + kTextAt, e.drawn.constData(),
                    static_cast<std::size_t>(std::min<qsizetype>(e.drawn.size(), kRecordSize - kTextAt - 1)));
    }
    overlays_->lastProps = props;
    CIMG->SetFilterProps(kTextFilter, QVariant(props));
}

void frmCamViewerb::ClearTextOverlay()
{
    if (overlays_ && !overlays_->entries.empty())
        CIMG->RemoveFilter(kTextFilter);
    if (overlays_) {
        overlays_->entries.clear();
        overlays_->lastProps.clear();
    }
    tmrUpdateOverlayText->stop();
    tmrUpdateOverlayText->setInterval(kDateInterval);
}

} // namespace mrv::client
