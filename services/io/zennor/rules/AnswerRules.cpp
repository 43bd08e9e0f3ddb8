/*
 * Turns the text a camera or I/O device sends into 0, 1 or no state for one virtual input.
 * ParseAnswer reads polled answers and ParseStreamText reads event texts; both look up the make's
 * answer family and then walk down a chain of family branches that each return. The branches build
 * a key from the event kind and number, cut the value out with GetValueAfter or an XML reader, and
 * pass it through small converters. An empty optional from a converter travels up unchanged, so
 * unreadable numbers stay apart from a real 0. Nothing is kept between calls.
 */
#include "mrv/zennor/AnswerRules.h"

#include "mrv/makes/CameraMakes.h"

#include <pugixml.hpp>

#include <QStringList>

namespace mrv::zennor {

namespace {

using makes::IoAnswer;

// The make's family of answers, from its row of the camera makes.
IoAnswer familyOf(const QString& make)
{
    // A make without a row becomes None, which no branch below matches, so its texts end at the
    // final 0 and not at "no state".
    const auto row = makes::Find(make.toStdString());
    return row ? row->io : IoAnswer::None;
}

using Opt = std::optional<int>;

// With an empty key this takes what follows the first '=': "input1=1" and CR LF give "1" with the
// CR still behind it.
QString v(const QString& text, const QString& key) { return GetValueAfter(text, QLatin1Char('='), key); }

// A whole number; blanks and line ends around it are ignored.
Opt number(const QString& text)
{
    QString t = text;
    // NUL characters go too, at both ends. What is left must be a number as a whole: "1" with CR
    // LF reads as 1, while an empty text or "1;" gives no state, which is why callers strip quotes
    // and semicolons first.
    while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t' || t.front() == u'\r' || t.front() == u'\n' || t.front() == QChar(0)))
        t.remove(0, 1);
    while (!t.isEmpty() && (t.back() == u' ' || t.back() == u'\t' || t.back() == u'\r' || t.back() == u'\n' || t.back() == QChar(0)))
        t.chop(1);
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// "Without its last character": the CR of a CR LF line end, only when the
// value has one (a value ended by a bare LF keeps its last digit).
QString dropCr(QString value)
{
    if (value.endsWith(QLatin1Char('\r')))
        value.chop(1);
    return value;
}

QString num(int n) { return QString::number(n); }

// No value stays no value, but an index outside 0 to 30 reads as 0, which keeps the shift within
// an int. For the value 5, indexes 0 and 2 give 1 and index 1 gives 0.
Opt bit(Opt value, int index)
{
    if (!value || index < 0 || index > 30)
        return value ? Opt(0) : std::nullopt;
    return (*value >> index) & 1;
}

// ACTi's DIO_STATUS: hexadecimal behind "0x", else decimal.
Opt actiStatus(const QString& answer)
{
    // The quotes go before the trim, because the CR stands behind the closing quote: '0x05' plus
    // CR becomes 0x05, and its digits "05" read as 5. Text behind "0x" that is not hexadecimal
    // gives no state.
    QString d = v(answer, QStringLiteral("DIO_STATUS"));
    d.remove(QLatin1Char('\''));
    d = d.trimmed();
    if (d.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int value = d.mid(2).toInt(&ok, 16);
        return ok ? Opt(value) : std::nullopt;
    }
    return number(d);
}

// Compares exactly, with case, once a CR is dropped. It answers 0 for a missing key as well, since
// the value is then empty; it never gives "no state".
Opt isWord(const QString& value, const char* word) { return dropCr(value) == QLatin1String(word) ? 1 : 0; }

Opt vivotekDi(const QString& answer, int n) { return isWord(v(answer, QStringLiteral("di") + num(n)), "H"); }

Opt samsungIo(const QString& answer, int index)
{
    // The index is padded to two digits, so 1 looks for "IO01". Only the value's first character
    // counts, so a CR behind it does no harm; a missing key reads as 0.
    const QString key = QStringLiteral("IO") + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
    const QString value = GetValueAfter(answer, QLatin1Char(':'), key);
    return !value.isEmpty() && (value[0] == u'1' || value[0] == u'H') ? 1 : 0;
}

Opt xts(const QString& answer, const QString& key)
{
    // The value runs to the line's end and may hold further pairs. For key in1, the text "in1":
    // "on", "in2": "off" leaves on,in2:off once quotes and blanks are gone, and the cut at the
    // comma leaves on. Without a comma only a CR is dropped.
    QString w = GetValueAfter(answer, QLatin1Char(':'), key);
    w.remove(QLatin1Char('"'));
    w.remove(QLatin1Char(' '));
    const qsizetype comma = w.indexOf(QLatin1Char(','));
    w = comma >= 0 ? w.left(comma) : dropCr(w);
    return w == QLatin1String("on") ? 1 : 0;
}

// Walks the list as pairs of port and state, which needs each entry to name its port before its
// state, as the list follows the document's order. From "0#2#1#3", port 1 has state 3, whose
// lowest bit gives 1, and port 0 has state 2, which gives 0. A port that is not listed reads as 0;
// a document that cannot be used gives no state.
Opt ciscoApi1(const QString& answer, int n)
{
    const auto list = GetIOPortStatus(answer, QStringLiteral("ioPortID#ioStateType"));
    if (!list)
        return std::nullopt;
    const QStringList items = list->split(QLatin1Char('#'));
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const Opt port = number(items[i]);
        if (port && static_cast<std::int16_t>(*port) == n) {
            const Opt state = number(items[i + 1]);
            return state ? Opt(*state & 1) : std::nullopt;
        }
    }
    return 0;
}

} // namespace

QString GetValueAfter(const QString& text, QChar separator, const QString& key)
{
    // Compared without case in place: an upper-cased copy may differ in
    // length ("ß" becomes "SS") and shift the position found.
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // The search starts at the key itself, not behind it, so an empty key found at position 0
    // leads to the first separator of the text.
    const qsizetype sep = text.indexOf(separator, at);
    if (sep < 0)
        return {};
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), sep + 1);
    // Only an LF ends the value, so formats that put several pairs on one line must be split or
    // cut by the caller.
    return lf < 0 ? text.mid(sep + 1) : text.mid(sep + 1, lf - sep - 1);
}

std::optional<QString> GetXmlTagValue(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype a = text.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype b = text.indexOf(close, 0, Qt::CaseInsensitive);
    // A missing tag gives no value, while a closing tag that stands before the opening one gives
    // an empty text. The opening tag must match up to its '>', so a tag with attributes is not
    // found.
    if (a < 0 || b < 0)
        return std::nullopt;
    const qsizetype from = a + open.size();
    return b >= from ? text.mid(from, b - from) : QString();
}

std::optional<QString> GetIOPortStatus(const QString& text, const QString& names)
{
    pugi::xml_document doc;
    const QByteArray utf8 = text.toUtf8();
    if (!doc.load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size())))
        return std::nullopt;
    // Steps over anything in front of the root element. Text that does not parse, or a root with
    // another name, ends in nullopt.
    pugi::xml_node root = doc.first_child();
    while (root && root.type() != pugi::node_element)
        root = root.next_sibling();
    if (!root || QString::fromUtf8(root.name()) != QLatin1String("DeviceInfo"))
        return std::nullopt;
    const QStringList wanted = names.split(QLatin1Char('#'));
    QString list;
    // A missing level of this path yields a null node without children, so the loop simply adds
    // nothing and the empty list becomes nullopt below. The fields come in document order,
    // whatever the order in `names`.
    for (pugi::xml_node entry : root.child("IOPortStatus").child("InputPortList").children("InputPortEntry"))
        for (pugi::xml_node field : entry.children())
            if (field.type() == pugi::node_element && wanted.contains(QString::fromUtf8(field.name())))
                list += QString::fromUtf8(field.child_value()) + QLatin1Char('#');
    if (list.isEmpty())
        return std::nullopt;
    // The last '#' goes, or splitting the list would yield an empty item at the end.
    list.chop(1);
    return list;
}

std::optional<int> ParseAnswer(const SourceInfo& s, const QString& answer)
{
    // Comes before the make is looked at, so a device's bare number is read as such even if its
    // record names a camera make.
    if (s.ioDevice)
        return number(answer);
    const IoAnswer family = familyOf(s.make);
    const int n = s.n, api = s.api;
    const bool input = s.kind == kInput, motion = s.kind == kMotion, output = s.kind == kOutput;
    auto is = [&](IoAnswer f) { return family == f; };

    // Kind and number play no part here: the value behind the first '=' counts, and a text without
    // one gives no state.
    if (is(IoAnswer::Axis))
        return number(v(answer, {}));
    if (is(IoAnswer::Sony)) {
        QString a = answer;
        // Values end only at an LF, so each '&' becomes a line end to separate the pairs.
        a.replace(QLatin1Char('&'), QLatin1String("\r\n"));
        if (input) {
            // "Sensor1" would otherwise be found inside "ModeSensor1": for ModeSensor1=0&Sensor1=1
            // the mode's 0 would be read in place of the sensor's 1.
            a.replace(QLatin1String("ModeSensor"), QLatin1String("ModeSen"));
            return number(v(a, QStringLiteral("Sensor") + num(n)));
        }
        if (motion) {
            // Motion windows count from 0 in the row and from 1 in the answer: window 0 reads
            // AlmStatusAo1 with generations 5 and 6, and Ao1Status with the others.
            const QString key = api == 5 || api == 6 ? QStringLiteral("AlmStatusAo") + num(n + 1)
                                                     : QStringLiteral("Ao") + num(n + 1) + QStringLiteral("Status");
            return number(v(a, key));
        }
        return 0;
    }
    if (is(IoAnswer::Panasonic)) {
        if (input && api == 2) {
            const Opt value = number(GetValueAfter(answer, QLatin1Char(':'), {}));
            // Turns the level round: "in:1" gives (1 + 1) % 2 = 0 and "in:0" gives 1.
            return value ? Opt((*value + 1) % 2) : std::nullopt;
        }
        if (input && api == 3)
            return GetValueAfter(answer, QLatin1Char(':'), {}).contains(QLatin1String("HIGH"), Qt::CaseInsensitive) ? 1 : 0;
        return 0;
    }
    if (is(IoAnswer::Cisco)) {
        if (api == 1)
            return ciscoApi1(answer, n);
        if (api == 2)
            return number(dropCr(v(answer, QStringLiteral("Input_") + num(n))));
        return 0;
    }
    if (is(IoAnswer::PlainNumber) || is(IoAnswer::Bosch) || is(IoAnswer::Hikvision))
        return number(answer);
    if (is(IoAnswer::Lilin)) {
        if (api != 2)
            return 0;
        const Opt value = number(v(answer, QStringLiteral("input") + num(n)));
        // Inverted as well: 1 means off and every other number on, while an unreadable value stays
        // no state.
        return value ? Opt(*value == 1 ? 0 : 1) : std::nullopt;
    }
    if (is(IoAnswer::Canon)) {
        if (api != 3)
            return 0;
        const char* prefix = input ? "i." : motion ? "r." : output ? "o." : nullptr;
        if (!prefix)
            return 0;
        // The colon closes the number, so the key "i.1:" does not match inside "i.10:".
        return number(v(answer, QLatin1String(prefix) + num(n) + QLatin1Char(':')));
    }
    if (is(IoAnswer::Mobotix))
        return number(v(answer, QStringLiteral("Input") + num(n) + QStringLiteral("_check")));
    if (is(IoAnswer::Vivotek)) {
        // Generations 1 and 4 answer with a word behind the input's own key, the others with a
        // number behind the first '='.
        if (input)
            return api == 1 || api == 4 ? vivotekDi(answer, n) : number(v(answer, {}));
        if (output && api != 1 && api != 4)
            return number(v(answer, {}));
        return 0;
    }
    if (is(IoAnswer::Acti)) {
        if (input)
            return bit(actiStatus(answer), n - 1);
        if (output)
            return bit(actiStatus(answer), n + 3);
        return 0;
    }
    if (is(IoAnswer::DLink)) {
        if (input) {
            if (api == 6 || api == 9)
                return isWord(v(answer, QStringLiteral("in") + num(n)), "on");
            if (api == 1 || api == 4)
                return vivotekDi(answer, n);
            return number(v(answer, {}));
        }
        if (motion)
            return api == 6 || api == 9 ? isWord(v(answer, QStringLiteral("md") + num(n + 1)), "on") : Opt(0);
        if (output && api != 1 && api != 4 && api != 6 && api != 9)
            return number(v(answer, {}));
        return 0;
    }
    if (is(IoAnswer::Planet))
        return number(dropCr(v(answer, QStringLiteral("Input_") + num(n))));
    if (is(IoAnswer::Samsung)) {
        if (!input)
            return 0;
        if (api == 2)
            return number(dropCr(v(answer, QStringLiteral("status"))));
        // This one model counts its inputs from IO00, so input 1 reads IO00 there and IO01 on the
        // other models. Generation 4 below counts from 0 for every model.
        if (api == 3 || api == 5 || api == 6)
            return samsungIo(answer, s.model == QLatin1String("SAMSUNG SNP-3430H") ? n - 1 : n);
        if (api == 4)
            return samsungIo(answer, n - 1);
        return 0;
    }
    if (is(IoAnswer::Truen)) {
        if (input)
            return number(v(answer, QStringLiteral("GIS_SENSOR") + num(n)));
        if (motion)
            return number(v(answer, QStringLiteral("GIS_MOTION") + num(n + 1)));
        return 0;
    }
    if (is(IoAnswer::ThreeS)) {
        if (!input && !output)
            return 0;
        QString value = v(answer, (input ? QStringLiteral("in") : QStringLiteral("out")) + num(n));
        value.remove(QLatin1Char('"'));
        value.remove(QChar(0));
        return number(value);
    }
    if (is(IoAnswer::Arecont)) {
        if (!motion)
            return 0;
        const QString value = v(answer, QStringLiteral("mdresult"));
        // The sign of motion is the blank right behind the '=': "mdresult= 1 2" gives 1,
        // "mdresult=no motion" gives 0. The check for empty must come first, as a missing key
        // leaves no character to look at.
        return !value.isEmpty() && value[0] == u' ' ? 1 : 0;
    }
    if (is(IoAnswer::Foscam)) {
        if (!input && !motion)
            return 0;
        QString value = v(answer, QStringLiteral("var alarm_status"));
        value.remove(QLatin1Char(';'));
        const Opt status = number(value);
        if (!status)
            return std::nullopt;
        // One number serves both kinds: 2 switches on an input and 1 a motion row, so a status of
        // 2 reads as 0 for motion.
        return *status == (input ? 2 : 1) ? 1 : 0;
    }
    if (is(IoAnswer::Xts)) {
        if (input)
            return xts(answer, QStringLiteral("in") + num(n));
        if (output)
            return xts(answer, QStringLiteral("out") + num(n));
        return 0;
    }
    if (is(IoAnswer::IndigoVision)) {
        if (input)
            return number(v(answer, QStringLiteral("Input") + num(n)));
        if (output)
            return number(v(answer, QStringLiteral("Output") + num(n)));
        return 0;
    }
    if (is(IoAnswer::Dahua)) {
        // The result is a bit mask with input or output 1 in bit 0: "result=2" has number 2 on and
        // number 1 off. Motion goes by the record's channel count and not by n.
        if (input || output)
            return bit(number(v(answer, QStringLiteral("result"))), n - 1);
        if (motion)
            return answer.contains(QLatin1Char('=') + num(s.channels), Qt::CaseInsensitive) ? 1 : 0;
        return 0;
    }
    return 0;
}

// No state here mostly means that the text carries no event for this input, which must then keep
// what it had; 0 means an event that says off.
std::optional<int> ParseStreamText(const SourceInfo& s, const QString& text)
{
    const IoAnswer family = familyOf(s.make);
    auto is = [&](IoAnswer f) { return family == f; };
    auto between = [](const QString& piece) -> QString {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            return {};
        const qsizetype next = piece.indexOf(QLatin1Char('='), eq + 1);
        return next < 0 ? piece.mid(eq + 1) : piece.mid(eq + 1, next - eq - 1);
    };

    if (is(IoAnswer::Axis)) {
        // The pieces are taken by position, not by name: the second is the level, the third the
        // threshold. The level must exceed the threshold, so 41 against 40 gives 1 and 40 against
        // 40 gives 0.
        const QStringList pieces = text.split(QLatin1Char(';'));
        if (pieces.size() < 3)
            return std::nullopt;
        const Opt level = number(between(pieces[1])), threshold = number(between(pieces[2]));
        if (!level || !threshold)
            return std::nullopt;
        return *level > *threshold ? 1 : 0;
    }
    if (is(IoAnswer::Samsung)) {
        const QString marker = QStringLiteral("motion:");
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + marker.size();
        const qsizetype next = text.indexOf(marker, from);
        return (next < 0 ? text.mid(from) : text.mid(from, next - from)) == QLatin1String("H") ? 1 : 0;
    }
    if (is(IoAnswer::Panasonic)) {
        if (!text.contains(QLatin1String("MOTIONDETECT"), Qt::CaseInsensitive))
            return std::nullopt;
        const QString marker = QStringLiteral("motiondetect ");
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + marker.size();
        const qsizetype next = text.indexOf(marker, from);
        QString part = next < 0 ? text.mid(from) : text.mid(from, next - from);
        const qsizetype crlf = part.indexOf(QLatin1String("\r\n"));
        if (crlf >= 0)
            part.truncate(crlf);
        return part.toUpper() == QLatin1String("TRUE") ? 1 : 0;
    }
    if (is(IoAnswer::Lilin)) {
        if (!text.contains(QLatin1String("MOTIONDETECT"), Qt::CaseInsensitive))
            return std::nullopt;
        const QString value = v(text.toUpper(), QStringLiteral("MOTIONDETECT"));
        // Only the first character is read, so whatever follows the digit on the line cannot spoil
        // the number.
        return value.isEmpty() ? std::nullopt : number(value.left(1));
    }
    if (is(IoAnswer::ThreeS)) {
        const QString key = QStringLiteral("MOTION.M") + num(s.n) + QStringLiteral(".STATUS");
        // An event of another window gives no state, so it cannot switch this window's input off.
        if (!text.contains(key, Qt::CaseInsensitive))
            return std::nullopt;
        QString value = v(text, key);
        value.remove(QLatin1Char('"'));
        return number(value);
    }
    if (is(IoAnswer::Siqura)) {
        if (!text.contains(QLatin1String("STATE="), Qt::CaseInsensitive))
            return std::nullopt;
        // Once a state attribute is present, any value other than the wanted one reads as 0.
        const char* wanted = s.kind == kInput ? "STATE=\"CLOSE\"" : "STATE=\"ON\"";
        return text.contains(QLatin1String(wanted), Qt::CaseInsensitive) ? 1 : 0;
    }
    if (is(IoAnswer::Hikvision)) {
        const auto type = GetXmlTagValue(text, QStringLiteral("eventType"));
        if (!type)
            return std::nullopt;
        // An event of another type counts as "no motion" and gives 0, whereas motion without an
        // eventState gives no state.
        if (type->toUpper() != QLatin1String("VMD"))
            return 0;
        const auto state = GetXmlTagValue(text, QStringLiteral("eventState"));
        if (!state)
            return std::nullopt;
        return state->toUpper() == QLatin1String("ACTIVE") ? 1 : 0;
    }
    if (is(IoAnswer::IndigoVision))
        return text.contains(QLatin1String("TRIGGERED=1"), Qt::CaseInsensitive) ? 1 : 0;
    return 0;
}

} // namespace mrv::zennor
