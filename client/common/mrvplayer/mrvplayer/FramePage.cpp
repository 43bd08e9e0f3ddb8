/*
 * Lays out and paints one frame's printed page in millimetres, converting to device dots only when
 * drawing. PaintFramePage measures the caption first, since its width sets the left edge, then
 * works downwards through rule, caption lines, picture and wrapped description. Its local helpers
 * share y, the top of the line being printed, so the order of the calls decides where text lands.
 * The returned layout holds the same numbers that were used for painting.
 */
#include "mrvplayer/FramePage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mrv::player {
namespace {

constexpr double kPageWidth = 210;
constexpr double kMmPerInch = 25.4;

// Millimetres on the painter's device and back.
struct Units {
    // Taken from the horizontal resolution and used for both directions: 300 dots per inch give
    // about 11.81 per millimetre.
    double dotsPerMm;
    double px(double mm) const { return mm * dotsPerMm; }
    double mm(double px) const { return px / dotsPerMm; }
};

QFont pageFont(double points, bool bold)
{
    QFont f(QStringLiteral("Courier New"));
    // Asks for another fixed-pitch face where Courier New is not installed.
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

FramePageLayout PaintFramePage(QPainter& painter, const FramePage& page)
{
    QPaintDevice* device = painter.device();
    const Units u{device->logicalDpiX() / kMmPerInch};
    const QFont normal = pageFont(10.5, false);
    const QFont bold = pageFont(10.5, true);
    // Measured against the target device, because screen metrics could differ from the widths the
    // painter really draws.
    const QFontMetricsF normalMetrics(normal, device);
    const QFontMetricsF boldMetrics(bold, device);
    const auto widthOf = [&](const QFontMetricsF& m, const QString& text) { return u.mm(m.horizontalAdvance(text)); };
    const auto labelled = [](const QString& label) { return label.toUpper() + QStringLiteral(": "); };
    const QString frame = QString::number(page.frame);

    FramePageLayout layout;
    const QString reference1 =
        labelled(page.dateLabel) + page.date + QStringLiteral("  ") + labelled(page.timeLabel) + page.time;
    const QString reference2 =
        labelled(page.fileReferenceLabel) + page.fileName + QStringLiteral("  ") + labelled(page.frameLabel) + frame;
    // The two reference lines are measured but not printed as they stand; the wider one sets the
    // block's width and the length of the rule.
    layout.captionWidth = std::max(widthOf(normalMetrics, reference1), widthOf(normalMetrics, reference2));
    layout.lineHeight = u.mm(normalMetrics.height());
    // Centred, then moved 5 mm left, but at least 10 mm from the edge: a width of 120 gives 40,
    // while one of 190 would give 5 and becomes 10.
    layout.captionLeft = std::max(10.0, (kPageWidth - layout.captionWidth) / 2 - 5);
    const double x = layout.captionLeft;

    painter.save();
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(u.px(x), u.px(10)), QPointF(u.px(x + layout.captionWidth), u.px(10)));

    // Text is placed by its top, a line below the other.
    double y = 20;
    const auto put = [&](double at, const QString& text, const QFont& font, const QFontMetricsF& m) {
        painter.setFont(font);
        painter.drawText(QPointF(u.px(at), u.px(y) + m.ascent()), text);
    };
    const auto labelThenValue = [&](double at, const QString& label, const QString& value) {
        put(at, labelled(label).trimmed(), bold, boldMetrics);
        // The value is placed by the label's width in the normal font, trailing blank included,
        // although the label is drawn bold. This matches how the reference lines were measured.
        const double valueAt = at + widthOf(normalMetrics, labelled(label));
        put(valueAt, value, normal, normalMetrics);
        return valueAt + widthOf(normalMetrics, value);
    };
    const double afterDate = labelThenValue(x, page.dateLabel, page.date);
    labelThenValue(afterDate + widthOf(normalMetrics, QStringLiteral("  ")), page.timeLabel, page.time);
    y += layout.lineHeight;
    labelThenValue(x, page.fileLabel, page.fileName);
    y += layout.lineHeight;
    labelThenValue(x, page.frameLabel, frame);
    y += layout.lineHeight;
    put(x, labelled(page.descriptionLabel).trimmed(), bold, boldMetrics);

    // The picture at its own size, its pixels taken at the screen's
    // resolution.
    layout.pictureWidth = page.picture.width() * kMmPerInch / page.pictureDpi;
    layout.pictureHeight = page.picture.height() * kMmPerInch / page.pictureDpi;
    // The description's label has its top at 20 plus three lines, so the picture starts 10 mm
    // below that.
    layout.pictureTop = 30 + 3 * layout.lineHeight;
    // A picture of 640 pixels at 96 per inch is 169.33 mm wide, which puts its left edge at 15.33.
    layout.pictureLeft = (kPageWidth - layout.pictureWidth) / 2 - 5;
    painter.drawImage(QRectF(u.px(layout.pictureLeft), u.px(layout.pictureTop), u.px(layout.pictureWidth),
                             u.px(layout.pictureHeight)),
                      page.picture);

    // The description, wrapped at blanks to the picture's width; the lines
    // after the first start 5 mm further right. Any length prints.
    if (!page.description.isEmpty()) {
        const QFont font = pageFont(10, false);
        const QFontMetricsF m(font, device);
        const double wrap = std::round(layout.pictureWidth);
        double left = layout.pictureLeft;
        y = layout.pictureTop + layout.pictureHeight + 10;
        const auto printLine = [&](const QString& line) {
            put(left, line, font, m);
            y += u.mm(m.height());
        };
        if (widthOf(m, page.description) <= wrap) {
            printLine(page.description);
        } else {
            QString line;
            double lineWidth = 0;
            const auto addWord = [&](const QString& word) {
                const double w = widthOf(m, word);
                // An empty line takes a word of any width, so a single word longer than the wrap
                // width runs past it rather than leaving a blank line before it.
                if (lineWidth + w > wrap && !line.isEmpty()) {
                    printLine(line);
                    // The same centring without the 5 mm shift: 20.33 where the first line started
                    // at 15.33.
                    left = kPageWidth / 2 - layout.pictureWidth / 2;
                    line = word;
                    lineWidth = w;
                } else {
                    line += word;
                    lineWidth += w;
                }
            };
            qsizetype start = 0;
            for (qsizetype i = 0; i < page.description.size(); ++i) {
                if (page.description.at(i) == QLatin1Char(' ')) {
                    // The blank stays with the word before it, so its width counts towards the
                    // line and the joined words give the text back unchanged.
                    addWord(page.description.mid(start, i - start + 1));
                    start = i + 1;
                }
            }
            if (start < page.description.size())
                addWord(page.description.mid(start));
            // addWord prints a line only when the next word does not fit, so the last one is still
            // waiting here.
            if (!line.isEmpty())
                printLine(line);
        }
    }
    painter.restore();
    return layout;
}

} // namespace mrv::player
