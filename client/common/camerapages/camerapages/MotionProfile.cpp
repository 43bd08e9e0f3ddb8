/*
 * Converts motion profiles between their three forms: the parameter text, zones in thousandths of
 * the picture, and boxes in picture units, from which the motion filter's binary block is built.
 * The functions keep no state. Numbers are read and written through the C locale, and conversions
 * to whole numbers share RoundEven, except that parsed zone values are cut to integers.
 */
#include "camerapages/MotionProfile.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace mrv::client::motion {

double LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString digits;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        digits += t[i++];
    // Reading stops at the first character that does not fit, such as a second point: "1.2.3"
    // gives 1.2. Without a single digit, as in "-" or ".", the result is 0.
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (c == u'.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return 0;
    bool ok = false;
    // A trailing point is dropped before converting, so "4." reads as 4.
    const double v = QLocale::c().toDouble(digits.endsWith(u'.') ? digits.chopped(1) : digits, &ok);
    return ok ? v : 0;
}

QString ThresholdText(float threshold)
{
    QString text = QLocale::c().toString(static_cast<double>(threshold), 'g', 7);
    text.replace(u',', u'.');
    return text;
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

ProfileParams ParseParams(const QString& text)
{
    ProfileParams p;
    if (text.isEmpty())
        return p;
    const QStringList fields = text.split(u'|');
    p.threshold = static_cast<float>(LeadingNumber(fields.value(0)));
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QStringList v = fields[i].split(u',');
        // Missing values read as 0, since value() gives an empty string past the end: "100,200"
        // becomes left 100, top 200, width 0, height 0.
        auto at = [&](int k) { return static_cast<std::int16_t>(LeadingNumber(v.value(k))); };
        p.zones.push_back({at(0), at(1), at(2), at(3)});
    }
    return p;
}

QString ComposeParams(const ProfileParams& params)
{
    QString text = ThresholdText(params.threshold);
    for (const Zone& z : params.zones)
        text += QStringLiteral("|%1,%2,%3,%4").arg(z.left).arg(z.top).arg(z.width).arg(z.height);
    return text;
}

// Each zone is preceded by one separator, so counting them is enough: "2.5|0,0,500,500" gives 1.
int ZoneCount(const QString& params) { return static_cast<int>(params.count(u'|')); }

int ThresholdColumn(float threshold) { return RoundEven(static_cast<double>(threshold) * 10.0); }

// A box at x 80 in a picture 320 wide gets left 250. An extent of 0 gives 0 instead of a division
// by zero.
Zone ZoneOfBox(const QRect& box, int W, int H)
{
    auto th = [](int v, int extent) {
        return static_cast<std::int16_t>(extent > 0 ? RoundEven(v * 1000.0 / extent) : 0);
    };
    return {th(box.x(), W), th(box.y(), H), th(box.width(), W), th(box.height(), H)};
}

QRect BoxOfZone(const Zone& zone, int W, int H)
{
    const double l = zone.left * double(W) / 1000.0, t = zone.top * double(H) / 1000.0;
    const double w = zone.width * double(W) / 1000.0, h = zone.height * double(H) / 1000.0;
    return QRect(RoundEven(l), RoundEven(t), RoundEven(w), RoundEven(h));
}

QByteArray FilterBlock(const std::vector<QRect>& boxes, int W, int H)
{
    const int n = std::min<int>(static_cast<int>(boxes.size()), kMaxZones);
    QByteArray block(4 + 16 * n, '\0');
    block[0] = static_cast<char>(n);
    block[1] = 25;
    block[2] = 1;
    block[3] = 2;
    // Stores a 32-bit value lowest byte first, whatever the machine's byte order.
    auto put = [&](int offset, double value) {
        const std::int32_t v = RoundEven(value);
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b)
            block[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
    };
    const double w = W > 0 ? W : 1, h = H > 0 ? H : 1;
    for (int i = 0; i < n; ++i) {
        const QRect& r = boxes[static_cast<size_t>(i)];
        put(4 + 16 * i, r.x() * 1000.0 / w);
        put(8 + 16 * i, r.y() * 1000.0 / h);
        // Right and bottom name the last unit inside the box: x 0 and width 320 in a picture 320
        // wide give 319 * 1000 / 320, rounded to 997.
        put(12 + 16 * i, (r.x() + r.width() - 1) * 1000.0 / w);
        put(16 + 16 * i, (r.y() + r.height() - 1) * 1000.0 / h);
    }
    return block;
}

} // namespace mrv::client::motion
