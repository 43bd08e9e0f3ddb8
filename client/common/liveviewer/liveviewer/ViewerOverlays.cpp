/*
 * Keeps a list of texts to draw over the live picture and packs it into the byte block that the
 * camera control's text filter takes. Adding a text or forcing an update packs the list anew and
 * hands it over; in between, a timer does the same for the date and time placeholders. An entry
 * keeps its source beside the drawn text, so a placeholder can be resolved again each time. The
 * filter is added with the first entry and removed when the list is cleared.
 */
#include "liveviewer/ViewerOverlays.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "mrv/platform/Text.h"

#include <QLocale>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace mrv::client {

namespace {

QByteArray ansi(const QString& text, int maxChars)
{
    // The cut counts UTF-16 units before the conversion; PropsBlock limits the converted bytes
    // once more when it copies them.
    const QByteArray utf8 = text.left(maxChars).toUtf8();
    const std::string out =
        mrv::platform::utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

ViewerOverlays::ViewerOverlays(mrv::camctrl::CMorvaneCamCtrl& control, std::function<QString()> cameraName,
                               QObject* parent)
    : QObject(parent), control_(control), cameraName_(std::move(cameraName)), refresh_(new QTimer(this))
{
    refresh_->setInterval(kDateInterval);
    connect(refresh_, &QTimer::timeout, this, [this] { update(false); });
}

int ViewerOverlays::refreshInterval() const { return refresh_->isActive() ? refresh_->interval() : 0; }

void ViewerOverlays::add(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height,
                         const QString& fontName, std::int16_t fontSize, bool bold, bool italic, std::int32_t textColor,
                         std::int32_t backColor, const QString& text)
{
    if (entries_.empty())
        control_.AddFilter(kTextFilter);
    Entry e;
    e.source = text;
    if (text == QLatin1String("##DATE##")) {
        // The interval stays as it is here: one timer serves the whole list, and a date added
        // after a time must not slow its 500 ms down to 30 seconds.
        refresh_->start();
    } else if (text == QLatin1String("##TIME##") || text == QLatin1String("##DATETIME##")) {
        refresh_->setInterval(kTimeInterval);
        refresh_->start();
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
    entries_.push_back(std::move(e));
    update(true);
}

void ViewerOverlays::update(bool force, const QDateTime& now)
{
    const QLocale locale = QLocale::system();
    // On a timer tick the name stays empty, so a ##CAMNAME## entry falls through to the last
    // branch and keeps what it last drew. The same happens when the callback returns an empty
    // name; a new entry then shows the placeholder itself.
    const QString name = force && cameraName_ ? cameraName_() : QString();
    bool changed = false;
    for (Entry& e : entries_) {
        QString text;
        if (e.source == QLatin1String("##DATE##"))
            text = locale.toString(now.date(), QLocale::ShortFormat);
        else if (e.source == QLatin1String("##TIME##"))
            text = locale.toString(now.time(), QLocale::LongFormat);
        else if (e.source == QLatin1String("##DATETIME##"))
            text = locale.toString(now, QLocale::ShortFormat);
        else if (e.source == QLatin1String("##CAMNAME##") && !name.isEmpty())
            text = name;
        else
            continue;
        e.drawn = ansi(text, 255);
        changed = true;
    }
    if (changed || force)
        send();
}

QByteArray ViewerOverlays::PropsBlock(const std::vector<Entry>& entries)
{
    // (1024 - 4) / 404 gives 2, so a third text stays in the list but is not drawn. The block for
    // two is 4 + 2 * 404 = 812 bytes.
    const int fit = (kPropsLimit - 4) / kRecordSize;
    const int count = std::min<int>(static_cast<int>(entries.size()), fit);
    // The zero fill supplies the terminators: the copies below stop at least one byte short of the
    // end of each string field and write no 0 of their own.
    QByteArray props(4 + count * kRecordSize, '\0');
    qToLittleEndian<qint32>(count, props.data());
    for (int i = 0; i < count; ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        char* r = props.data() + 4 + i * kRecordSize;
        qToLittleEndian<qint16>(e.left, r);
        qToLittleEndian<qint16>(e.top, r + 2);
        qToLittleEndian<qint16>(e.width, r + 4);
        qToLittleEndian<qint16>(e.height, r + 6);
        std::memcpy(r + kFontAt, e.font.constData(),
                    static_cast<std::size_t>(std::min<qsizetype>(e.font.size(), kFontBytes - 1)));
        qToLittleEndian<qint16>(e.size, r + kSizeAt);
        r[kBoldAt] = e.bold ? 1 : 0;
        r[kItalicAt] = e.italic ? 1 : 0;
        qToLittleEndian<qint32>(e.colour, r + kColourAt);
        qToLittleEndian<qint32>(e.back, r + kBackAt);
        std::memcpy(r + kTextAt, e.drawn.constData(),
                    static_cast<std::size_t>(std::min<qsizetype>(e.drawn.size(), kRecordSize - kTextAt - 1)));
    }
    return props;
}

void ViewerOverlays::send()
{
    lastProps_ = PropsBlock(entries_);
    control_.SetFilterProps(kTextFilter, QVariant(lastProps_));
}

void ViewerOverlays::clear()
{
    if (!entries_.empty())
        control_.RemoveFilter(kTextFilter);
    entries_.clear();
    lastProps_.clear();
    refresh_->stop();
    // The date branch in add sets no interval, so a later list with only a date relies on this
    // reset.
    refresh_->setInterval(kDateInterval);
}

} // namespace mrv::client
