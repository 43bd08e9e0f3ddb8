/*
 * Builds and reads the event keys of virtual inputs and turns each camera make's motion detection
 * into entries for them. A make is served in one of two ways: MotionListPath names a request whose
 * answer AxisMotionWindows, ThreeSMotionWindows or CanonMotionAreas reads, or FixedMotionEntries
 * gives entries with no request. The functions keep no state, and their motion entries share class
 * 1 and image 4.
 */
#include "camerapages/CamEventSources.h"

#include "mrvclient/gbl_funcs.h"

namespace mrv::client::camevents {

// Key(1, 4) gives "T001D004". Three digits are a minimum width: a number from 1000 up makes a
// longer key, which ParseKey refuses.
QString Key(int eventClass, int number)
{
    return QStringLiteral("T%1D%2").arg(eventClass, 3, 10, QLatin1Char('0')).arg(number, 3, 10, QLatin1Char('0'));
}

bool ParseKey(const QString& key, int* eventClass, int* number)
{
    // A text of the wrong shape leaves both outputs untouched; one that passes here but holds no
    // digits still overwrites them before false is returned.
    if (key.size() != 8 || key[0] != u'T' || key[4] != u'D')
        return false;
    bool a = false, b = false;
    *eventClass = key.mid(1, 3).toInt(&a);
    *number = key.mid(5, 3).toInt(&b);
    return a && b;
}

QString MotionListPath(const QString& brand, int apiVersion)
{
    if (brand == QLatin1String("AXIS"))
        return QStringLiteral("/axis-cgi/operator/param.cgi?action=list&group=Motion");
    if (brand == QLatin1String("3S"))
        return QStringLiteral("/param.cgi?action=list&group=Motion.*");
    // CANON is asked under API 3 only; with another API it falls through to the empty path, which
    // WaitForAnswer refuses without a request.
    if (brand == QLatin1String("CANON") && apiVersion == 3)
        return QStringLiteral("/-wvhttp-01-/info.cgi");
    return {};
}

std::vector<Entry> FixedMotionEntries(const QString& brand, int api, int num, bool hasIO, int portCam,
                                      const QString& motionText)
{
    const QString hardware = motionText + QStringLiteral(" Hardware");
    auto one = [&](int n) { return std::vector<Entry>{{Key(1, n), hardware, 4}}; };
    auto is = [&](const char* b) { return brand == QLatin1String(b); };
    // Number 0 becomes window 1 here, any other number is kept.
    if (is("SIQURA"))
        return one(num == 0 ? 1 : num);
    if ((is("LILIN") && api == 2) || is("BOSCH") || is("TRUEN") || is("ARECONT") || is("HIKVISION") ||
        is("TRUVISION") || (is("DLINK") && (api == 6 || api == 9)) || (is("SAMSUNG") && api >= 3 && api <= 6) ||
        (is("PANASONIC") && api == 3) || is("FOSCAM") || is("DAHUA"))
        return one(0);
    // One entry per port, counted from 0: portCam 2 gives T001D000 and T001D001. Without IO the
    // make gets no entries.
    if (is("SONY") && hasIO) {
        std::vector<Entry> out;
        for (int n = 0; n < portCam; ++n)
            out.push_back({Key(1, n), motionText + u' ' + QString::number(n), 4});
        return out;
    }
    if (is("INDIGOVISION")) {
        std::vector<Entry> out;
        for (int n = 1; n <= 4; ++n)
            out.push_back({Key(1, n), hardware + u' ' + QString::number(n), 4});
        return out;
    }
    return {};
}

namespace {

QString afterEquals(const QString& line) { return gbl_funcs::GetParam(line, QString(), QStringLiteral("=")); }

} // namespace

std::vector<Entry> AxisMotionWindows(const QString& answer, int numOfCams, int num, const QString& motionText)
{
    std::vector<Entry> out;
    const QStringList lines = answer.split(u'\n');
    // The outer loop runs over window numbers, so the entries come out in ascending order whatever
    // the order of the answer's lines.
    for (int n = 0; n <= 18; ++n) {
        // The dot after the number keeps window 1 from matching the lines of window 10.
        const QString name = QStringLiteral("Motion.M%1.Name=").arg(n);
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].contains(name))
                at = i;
        if (at < 0)
            continue;
        if (numOfCams >= 2) {
            // A video server's window belongs to the channel its image
            // source names.
            if (at + 1 >= lines.size())
                return out;
            // The image source is looked for only on the line right after the name, and counts
            // from 0 where num counts from 1: channel 2 takes the windows whose source is 1.
            const QString& next = lines[at + 1];
            if (!next.contains(QStringLiteral("Motion.M%1.ImageSource=").arg(n)) ||
                afterEquals(next) != QString::number(num - 1))
                continue;
        }
        out.push_back({Key(1, n), motionText + QStringLiteral(" %1 (%2)").arg(n).arg(afterEquals(lines[at])), 4});
    }
    return out;
}

std::vector<Entry> ThreeSMotionWindows(const QString& answer, int numOfCams, int num, const QString& motionText)
{
    std::vector<Entry> out;
    const QStringList lines = answer.split(u'\n');
    int perChannel = 0;
    // Several channels share one list, so the windows are counted first and split evenly.
    // Neighbouring lines with the same number count as one window.
    if (numOfCams > 1) {
        int windows = 0, previous = -1;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (!line.contains(QLatin1String("Motion.M"), Qt::CaseInsensitive))
                continue;
            const qsizetype dot = line.indexOf(u'.');
            const qsizetype second = line.indexOf(u'.', dot + 1);
            if (dot < 0 || second < 0)
                return out;
            bool ok = false;
            // Skips the dot and the M: in "Motion.M12.Name" the dots are at 6 and 10, so two
            // characters from position 8 give 12.
            const int number = line.mid(dot + 2, second - dot - 2).toInt(&ok);
            if (!ok)
                return out;
            if (number != previous)
                ++windows;
            previous = number;
        }
        // Whole division: 8 windows on 4 channels give 2 each, so channel 3 has base 4 and owns
        // windows 4 and 5, shown as 1 and 2. Fewer windows than channels give 0 and thus no
        // entries.
        perChannel = windows / numOfCams;
    }
    const int base = (num - 1) * perChannel;
    for (int n = 0; n <= 18; ++n) {
        const QString marker = QStringLiteral("Motion.M%1.").arg(n);
        bool found = false;
        for (const QString& line : lines)
            if (line.contains(marker)) {
                found = true;
                break;
            }
        if (!found)
            continue;
        // The key keeps the device's own number, while the text counts from 1.
        if (numOfCams <= 1) {
            out.push_back({Key(1, n), motionText + u' ' + QString::number(n + 1), 4});
        } else if (n >= base && n < base + perChannel) {
            // The channel's own windows, as many as it counts.
            out.push_back({Key(1, n), motionText + u' ' + QString::number(n + 1 - base), 4});
        }
    }
    return out;
}

std::vector<Entry> CanonMotionAreas(const QString& answer, const QString& motionText)
{
    std::vector<Entry> out;
    auto value = [&](const QString& key) { return gbl_funcs::GetParam(answer, key, QStringLiteral("=")); };
    bool ok = false;
    // A count that is missing, not a number or above 32767 fails the conversion and yields no
    // entries.
    const int count = value(QStringLiteral("r.count:")).trimmed().toShort(&ok);
    if (!ok)
        return out;
    for (int i = 1; i <= count; ++i) {
        const int type = value(QStringLiteral("r.%1.type:").arg(i)).trimmed().toInt(&ok);
        if (!ok)
            return out;
        // Areas of type 0 are left out but keep their number, so the keys of later areas don't
        // shift.
        if (type != 0)
            out.push_back({Key(1, i),
                           motionText + QStringLiteral(" %1 (%2)").arg(i).arg(value(QStringLiteral("r.%1.name.asc:").arg(i))),
                           4});
    }
    return out;
}

} // namespace mrv::client::camevents
