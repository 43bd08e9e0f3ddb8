#include "mrvclient/modCamPresets.h"

#include "mrvclient/gbl_funcs.h"

#include "camera/C_DBCam.h"

#include "CHawkridge.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/modICQTools.h"
#include "Quillon/C_Cam.h"

#include <QStringList>
#include <QVariant>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

namespace mrv::client::modCamPresets {
namespace {

// An answer that cannot be read: the whole call gives the empty table.
struct Unreadable {};

[[noreturn]] void unreadable() { throw Unreadable{}; }

// A whole decimal number, blanks around it allowed; nothing for any other text.
std::optional<long long> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    if (i == t.size() || t.size() - i > 18)
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    return t.toLongLong();
}

std::int32_t int32Of(const QString& text)
{
    const auto n = wholeNumber(text);
    if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
        unreadable();
    return static_cast<std::int32_t>(*n);
}

std::int16_t int16Of(long long n)
{
    if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
        unreadable();
    return static_cast<std::int16_t>(n);
}

std::int16_t int16Of(const QString& text) { return int16Of(static_cast<long long>(int32Of(text))); }

// A name the operator stored with its view flag ends in "ZZZ"; "ZZZ" alone
// is a name like any other.
void setName(PresetInfo& record, const QString& name)
{
    const bool flagged = name.size() > 3 && name.endsWith(QLatin1String("ZZZ"));
    record.Nm = (flagged ? name.chopped(3) : name).left(kNameLength);
    record.vr = flagged;
}

void setKey(PresetInfo& record, const QString& key) { record.nKey = (QLatin1Char('P') + key).left(kKeyLength); }

// The record at `index`, growing the table to it.
PresetInfo& grownTo(PresetTable& table, std::size_t index)
{
    if (table.size() <= index)
        table.resize(index + 1);
    return table[index];
}

// The pieces each followed by `separator`: a camera's last line is read only
// when it was ended. The splitter gives up on more than 32767 separators, and
// then nothing is read.
QStringList terminatedPieces(const QString& text, const QString& separator)
{
    QStringList parts;
    const std::int16_t n = gbl_funcs::SplitText(text, separator, parts);
    return n <= 0 ? QStringList() : parts.mid(0, n);
}

// The text after the first `mark`, or nothing when there is none.
std::optional<QString> after(const QString& text, QChar mark)
{
    const qsizetype at = text.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    return text.mid(at + 1);
}

// The text before the first `mark` (all of it without one).
QString before(const QString& text, QChar mark)
{
    const qsizetype at = text.indexOf(mark);
    return at < 0 ? text : text.left(at);
}

PresetTable generated(int count, const QString& prefix)
{
    PresetTable table(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        PresetInfo& r = table[static_cast<std::size_t>(i - 1)];
        r.Nm = prefix + QString::number(i);
        r.nKey = QStringLiteral("P") + QString::number(i);
        r.nPos = static_cast<std::int16_t>(i);
    }
    return table;
}

PresetTable oneEmptyName() { return PresetTable(1); }

void readAxis(const QString& answer, PresetTable& table)
{
    const QStringList lines = terminatedPieces(answer, QStringLiteral("\n"));
    std::size_t out = 0;
    // Line 0 is a heading.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto value = after(lines[i], u'=');
        if (!value)
            break;
        PresetInfo& r = grownTo(table, out);
        setName(r, before(*value, u'\r'));
        setKey(r, QString::number(out));
        r.nPos = 0;
        ++out;
    }
}

void readCisco(const QString& answer, PresetTable& table)
{
    const QStringList lines = terminatedPieces(answer, QStringLiteral("\r"));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const auto value = after(lines[k], u'=');
        if (!value)
            break;
        const QString name = before(*value, u'\n');
        if (name.isEmpty())
            break;
        PresetInfo& r = grownTo(table, static_cast<std::size_t>(k));
        setName(r, name);
        setKey(r, QString::number(k));
        r.nPos = int16Of(static_cast<long long>(k) + 1);
    }
}

PresetTable readSony(const QString& answer, PresetTable table)
{
    QString list;
    bool found = false;
    for (const QString& piece : terminatedPieces(answer, QStringLiteral("&"))) {
        if (piece.contains(QLatin1String("PresetName="))) {
            list = piece.mid(11);
            found = true;
            break;
        }
    }
    if (!found || list.isEmpty())
        return oneEmptyName();
    // Number and name alternate; a number without its name spoils the list.
    QStringList items;
    const std::int16_t commas = gbl_funcs::SplitText(list, QStringLiteral(","), items);
    std::size_t out = 0;
    for (int m = 0; m <= commas; m += 2) {
        if (m + 1 >= items.size())
            unreadable();
        PresetInfo& r = grownTo(table, out);
        setName(r, items[m + 1]);
        setKey(r, items[m]);
        r.nPos = int16Of(items[m]);
        ++out;
    }
    return table;
}

void readThreeS(const QString& answer, const PresetSource& source, PresetTable& table)
{
    const QStringList lines = terminatedPieces(answer, QStringLiteral("\n"));
    // A multi-channel server numbers the presets of channel c (from 0) from
    // 16^c on; its lines name their channel in the fifth field.
    const bool server = source.model.contains(QLatin1String("3S S"));
    std::size_t out = 0;
    // The last ended line closes the list.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        auto value = after(lines[i], u'=');
        if (!value)
            break;
        value->remove(u'"');
        const QStringList f = value->split(u':');
        std::int32_t number = 0;
        if (server) {
            if (f.size() < 5)
                unreadable();
            const std::int16_t channel = int16Of(f[4]);
            if (channel != source.channel - 1)
                continue;
            const std::int32_t base = int32Of(f[3]);
            if (source.channel == 1) {
                number = base;
            } else {
                const double sum = std::nearbyint(static_cast<double>(base) + std::pow(16.0, channel));
                if (!(sum >= std::numeric_limits<std::int32_t>::min() && sum <= std::numeric_limits<std::int32_t>::max()))
                    unreadable();
                number = static_cast<std::int32_t>(sum);
            }
        } else {
            if (f.size() < 4)
                unreadable();
            number = int32Of(f[3]);
        }
        PresetInfo& r = grownTo(table, out);
        setName(r, f[0]);
        setKey(r, QString::number(number));
        r.nPos = int16Of(static_cast<long long>(number));
        ++out;
    }
}

// "number|name" or "token=name" lines, each at the index of its line; lines
// without the mark leave their records blank. The suite's ONVIF client writes
// its lines "token|name", so ONVIF lines take either mark, "|" first.
void readMarkedLines(const QString& answer, QChar mark, bool numbered, PresetTable& table)
{
    const QStringList lines = answer.split(QStringLiteral("\r\n"));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QChar used = !numbered && lines[k].contains(u'|') ? QChar(u'|') : mark;
        if (!lines[k].contains(used))
            continue;
        const QStringList f = lines[k].split(used);
        PresetInfo& r = grownTo(table, static_cast<std::size_t>(k));
        if (numbered) {
            const std::int32_t number = int32Of(f[0]);
            setName(r, f[1]);
            setKey(r, QString::number(number));
            r.nPos = int16Of(static_cast<long long>(number));
        } else {
            setName(r, f[1]);
            setKey(r, f[0]);
            r.nPos = int16Of(static_cast<long long>(k));
        }
    }
}

void readPanasonic(const QString& answer, PresetTable& table)
{
    constexpr auto ci = Qt::CaseInsensitive;
    QString list;
    const qsizetype s = answer.indexOf(QLatin1String("<select name=\"presetSelect\""), 0, ci);
    if (s >= 0) {
        const qsizetype o = answer.indexOf(QLatin1String("<option value="), s, ci);
        if (o >= 0) {
            const qsizetype e = answer.indexOf(QLatin1String("</select>"), o, ci);
            if (e >= 0) {
                list = answer.mid(o, e - o);
                list.remove(QLatin1String("<option value=\""), ci);
                list.remove(QLatin1String("</option>"), ci);
                list.replace(QLatin1String("\">"), QLatin1String("#"), ci);
            }
        }
    }
    std::size_t out = 0;
    for (const QString& line : terminatedPieces(list, QStringLiteral("\n"))) {
        const QStringList f = line.split(u'#');
        if (f.size() != 2)
            continue;
        QString number = f[0];
        QString name = f[1];
        if (number == QLatin1String("HomePosition"))
            number = QStringLiteral("0");
        if (!wholeNumber(number))
            continue;
        // The option text repeats the number and one separator before the
        // name; the home position's text is its whole label.
        if (number != QLatin1String("0"))
            name = name.mid(number.size() + 1);
        PresetInfo& r = grownTo(table, out);
        setName(r, name);
        setKey(r, number);
        r.nPos = int16Of(number);
        ++out;
    }
}

void readIndigoVision(const QString& answer, PresetTable& table)
{
    constexpr auto ci = Qt::CaseInsensitive;
    const qsizetype p = answer.indexOf(QLatin1String("PRESETNAME_PTZ"), 0, ci);
    if (p < 0)
        return;
    QString text = answer.mid(p + 17);
    const qsizetype q = text.indexOf(QLatin1String("</SELECT"), 0, ci);
    if (q < 0)
        return;
    text = text.left(q).toUpper();
    for (const QString& option : text.split(QStringLiteral("<OPTION VALUE="))) {
        if (option.trimmed().isEmpty())
            continue;
        // The "none" entry closes the camera's list.
        if (option.contains(QLatin1String("-1")))
            break;
        const auto label = after(option, u'>');
        if (!label)
            continue;
        const qsizetype open = label->indexOf(u'(');
        if (open < 0)
            unreadable();
        const QString rest = label->mid(open + 1);
        const qsizetype close = rest.indexOf(u')');
        if (close < 0)
            continue;
        const std::int32_t number = int32Of(label->left(open));
        if (number < 1 || number > 256)
            unreadable();
        setName(table[static_cast<std::size_t>(number - 1)], rest.left(close));
    }
}

// Items of one "key=a,b,c" line, numbered from 1; empty items stay blank.
PresetTable readItemList(const QString& answer)
{
    if (answer.isEmpty())
        unreadable();
    const QString line = before(answer, u'\r');
    const QString list = after(line, u'=').value_or(line);
    if (list.isEmpty())
        return oneEmptyName();
    const QStringList items = list.split(u',');
    PresetTable table(static_cast<std::size_t>(items.size()));
    for (qsizetype j = 0; j < items.size(); ++j) {
        if (items[j].isEmpty())
            continue;
        PresetInfo& r = table[static_cast<std::size_t>(j)];
        setName(r, items[j]);
        setKey(r, QString::number(j + 1));
        r.nPos = int16Of(static_cast<long long>(j) + 1);
    }
    return table;
}

// "...PRESETNAME<c><number>='name'" or "..._preset_<letter><number>_name='name'"
// lines, one record per line that holds a name, in the camera's order. One
// pass appends them: a short name (one letter, on a line ended by LF alone)
// is a preset like any other and loses nothing of the rest.
PresetTable readParameterLines(const QString& answer)
{
    constexpr auto ci = Qt::CaseInsensitive;
    const QLatin1String presetName("PRESETNAME");
    const QLatin1String presetPart("_preset_");
    const QLatin1String namePart("_name");
    const QStringList lines = terminatedPieces(answer, QStringLiteral("\n"));
    PresetTable table;
    for (const QString& line : lines) {
        std::int32_t number = 0;
        qsizetype e = -1;
        if (const qsizetype p = line.indexOf(presetName, 0, ci); p >= 0) {
            // One character between the mark and the number.
            e = line.indexOf(u'=');
            if (e < p + 11)
                unreadable();
            number = int32Of(line.mid(p + 11, e - p - 11));
        } else if (const qsizetype p = line.indexOf(presetPart, 0, ci); p >= 0) {
            // One letter between "_preset_" and the number.
            const qsizetype n = line.indexOf(namePart, p + 9, ci);
            if (n < 0)
                continue;
            number = int32Of(line.mid(p + 9, n - p - 9));
            e = line.indexOf(u'=');
        } else {
            continue;
        }
        if (e < 0 || line.size() - e - 1 < 3)
            continue;
        // Skip the opening quote; the last character is the line's CR (or the
        // closing quote of a line ended by LF alone).
        QString value = line.mid(e + 2, line.size() - e - 3);
        if (value.endsWith(u'\''))
            value.chop(1);
        if (value.isEmpty())
            continue;
        PresetInfo& r = table.emplace_back();
        setName(r, value);
        setKey(r, QString::number(number));
        r.nPos = int16Of(static_cast<long long>(number));
    }
    return table.empty() ? oneEmptyName() : table;
}

PresetTable read(const PresetSource& source, const QString& answer)
{
    PresetTable table(1);
    switch (source.reader) {
    case PresetReader::None:
        return table;
    case PresetReader::Generated:
        return generated(source.generated,
                         source.compactNames ? QStringLiteral("Preset") : QStringLiteral("Preset "));
    case PresetReader::Axis:
        readAxis(answer, table);
        return table;
    case PresetReader::Cisco:
        readCisco(answer, table);
        return table;
    case PresetReader::Sony:
        return readSony(answer, std::move(table));
    case PresetReader::ThreeS:
        readThreeS(answer, source, table);
        return table;
    case PresetReader::NumberPipeName:
        readMarkedLines(answer, u'|', true, table);
        return table;
    case PresetReader::TokenEqualsName:
        readMarkedLines(answer, u'=', false, table);
        return table;
    case PresetReader::PanasonicPage:
        readPanasonic(answer, table);
        return table;
    case PresetReader::IndigoVisionPage: {
        // Presets the camera does not list keep their "none" names.
        table = generated(256, QString());
        for (PresetInfo& r : table)
            r.Nm += QLatin1String(" - none");
        readIndigoVision(answer, table);
        return table;
    }
    case PresetReader::ParameterPage:
        return source.apiVersion == 7 ? readItemList(answer) : readParameterLines(answer);
    }
    return table;
}

} // namespace

PresetSource PresetSourceFor(const QString& recordBrand, const QString& driverBrand, const QString& model,
                             int apiVersion, int channel)
{
    PresetSource s;
    s.model = model;
    s.apiVersion = apiVersion;
    s.channel = channel;
    auto generate = [&s](int count) {
        s.reader = PresetReader::Generated;
        s.generated = count;
    };
    if (driverBrand == QLatin1String("AXIS")) {
        s.reader = PresetReader::Axis;
    } else if (driverBrand == QLatin1String("PANASONIC")) {
        if (apiVersion == 4)
            generate(16);
        else
            s.reader = PresetReader::PanasonicPage;
    } else {
        static const struct {
            const char* key;
            int count;
        } kGenerated[] = {{"BOSCH", 64},    {"EQUITEL", 32},  {"SAMSUNG", 255}, {"LILIN", 16}, {"TRUEN", 128},
                          {"FOSCAM", 8},    {"HONEYWELL", 8}, {"XTS", 255},     {"APEXIS", 32}, {"DAHUA", 80}};
        for (const auto& row : kGenerated)
            if (recordBrand == QLatin1String(row.key))
                generate(row.count);
        if (recordBrand == QLatin1String("DAHUA"))
            s.compactNames = true;
        else if (recordBrand == QLatin1String("SIQURA"))
            generate(apiVersion == 2 ? 127 : 255);
        else if (recordBrand == QLatin1String("CISCO"))
            s.reader = apiVersion == 2 ? PresetReader::Cisco : PresetReader::None;
        else if (recordBrand == QLatin1String("SONY"))
            s.reader = PresetReader::Sony;
        else if (recordBrand == QLatin1String("3S"))
            s.reader = PresetReader::ThreeS;
        else if (recordBrand == QLatin1String("HIKVISION") || recordBrand == QLatin1String("TRUVISION"))
            s.reader = PresetReader::NumberPipeName;
        else if (recordBrand == QLatin1String("ONVIF"))
            s.reader = PresetReader::TokenEqualsName;
        else if (recordBrand == QLatin1String("INDIGOVISION"))
            s.reader = PresetReader::IndigoVisionPage;
        else if (recordBrand == QLatin1String("DLINK") || recordBrand == QLatin1String("VIVOTEK"))
            s.reader = PresetReader::ParameterPage;
    }
    return s;
}

namespace {

// Where the first line of an answer (blanks and "#" before it aside) has a
// word of failure of its own ("Error:", "ERR 3", "Request failed", "#
// Failure"): 0 for its first word, 1 for a later one, -1 for none.
int failureWordAt(const QString& answer, QString* line)
{
    static const QStringList kFailureWords{QStringLiteral("error"), QStringLiteral("err"), QStringLiteral("fail"),
                                           QStringLiteral("failed"), QStringLiteral("failure")};
    for (const QString& piece : answer.split(u'\n')) {
        const QString text = piece.trimmed();
        if (text.isEmpty())
            continue;
        if (line)
            *line = text;
        int words = 0;
        QString word;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i].isLetter()) {
                word += text[i];
                continue;
            }
            if (word.isEmpty())
                continue;
            if (kFailureWords.contains(word, Qt::CaseInsensitive))
                return words == 0 ? 0 : 1;
            ++words;
            word.clear();
        }
        return -1;
    }
    return -1;
}

} // namespace

QString AnswerError(const QString& answer)
{
    QString line;
    return failureWordAt(answer, &line) >= 0 ? line : QString();
}

PresetTable PresetsFromAnswer(const PresetSource& source, const QString& answer)
{
    // An answer that opens with its failure is no list, whatever a make's
    // reader would make of its text.
    const int failure = source.asksCamera() ? failureWordAt(answer, nullptr) : -1;
    if (failure == 0)
        return {};
    try {
        PresetTable table = read(source, answer);
        // One that carries no preset and says it failed is a failed request
        // too, whatever form the make's list has.
        if (failure > 0 && HasNoPresets(table))
            return {};
        return table;
    } catch (const Unreadable&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

PresetTable LoadPresets(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& driver, const PresetQuery& query,
                        std::int32_t* requestError, QString* answerError)
{
    if (requestError)
        *requestError = 0;
    if (answerError)
        answerError->clear();
    try {
        const PresetSource source = PresetSourceFor(record.Brand, driver.Brand(), record.Model(),
                                                    record.Hawkridge().HTTPAPIVersion(), record.num);
        QString answer;
        if (source.asksCamera()) {
            mrv::falloway::CCamQuery camQuery;
            camQuery.setDispatcher(record.Dispatch || query.remoteMode ? query.relayAddress : QString());
            camQuery.setBrand(mrv::falloway::GetCamQueryBrand(driver.Brand()));
            if (query.networkTimeoutMs > 0)
                camQuery.setNetworkTimeout(query.networkTimeoutMs);
            QVariant result;
            std::int32_t code = -1, info = 0;
            if (camQuery.OpenURL(driver.PTZGetPresets(), mrv::falloway::RTPE_STRING, &result) == 0) {
                answer = result.toString();
                camQuery.GetLastError(&code, &info);
            }
            if (requestError)
                *requestError = code;
        }
        PresetTable table = PresetsFromAnswer(source, answer);
        if (answerError && source.asksCamera() && table.empty())
            *answerError = AnswerError(answer);
        return table;
    } catch (...) {
        // The callers only tell the three results apart; a failure anywhere
        // is an unreadable list.
        return {};
    }
}

bool HasNoPresets(const PresetTable& table)
{
    if (table.size() != 1)
        return false;
    QString name = table.front().Nm;
    name.remove(QChar(0));
    return name.trimmed().isEmpty();
}

int AddToPositions(const PresetTable& table, mrv::brennix::C_DBCam::Positions& positions, bool stopAtDuplicate)
{
    if (HasNoPresets(table))
        return 0;
    int added = 0;
    for (const PresetInfo& r : table) {
        const QString key = r.nKey.trimmed();
        if (!key.isEmpty() && positions.contains(key)) {
            if (stopAtDuplicate)
                break;
            continue;
        }
        auto position = std::make_shared<mrv::brennix::C_Positions>();
        position->Nm = r.Nm;
        position->vr = r.vr;
        position->nPos = r.nPos;
        position->nKey = r.nKey;
        positions.Add(std::move(position), key);
        ++added;
    }
    return added;
}

} // namespace mrv::client::modCamPresets
