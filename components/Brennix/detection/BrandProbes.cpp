#include "detection/BrandProbes.h"

#include "channel/RemoteChannel.h"
#include "util/modFuncs.h"

#include <QStringList>

namespace mrv::brennix::detection {
namespace {

using modFuncs::GetDeviceInfoValue;
using modFuncs::GetParam;
using modFuncs::RemoveTags;

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

Result reject() { return {Verdict::Reject, {}}; }
Result endDetection() { return {Verdict::End, {}}; }
Result macOf(const QString& mac) { return {Verdict::Accept, mac}; }

// The model rules end here: the model goes to the driver.
Result modelOf(const Answer& a, const QString& model)
{
    a.setModel(model);
    return {Verdict::Accept, model};
}

QString without(QString text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        text.remove(QLatin1String(p));
    return text;
}
QString noLineEnds(const QString& v) { return without(v, {"\r", "\n"}); }
// Cleaned: without carriage returns, line feeds and apostrophes.
QString cleaned(const QString& v) { return without(v, {"\r", "\n", "'"}); }

// "00408C123456" -> "00:40:8C:12:34:56".
QString pairs(const QString& hex)
{
    QStringList p;
    for (int i = 0; i < 12; i += 2)
        p << hex.mid(i, 2);
    return p.join(QLatin1Char(':'));
}
// The same pairs each followed by ":", of that the first 17 characters.
QString serialPairs(const QString& hex)
{
    QString out;
    for (int i = 0; i < 12; i += 2)
        out += hex.mid(i, 2) + QLatin1Char(':');
    return out.left(17);
}
// An answer a MAC rule cannot use.
bool unusable(const QString& text) { return text.isEmpty() || text.contains(QLatin1String("DECORUM")); }

// The text after the first `marker` (found without regard to case).
QString after(const QString& text, const QString& marker)
{
    const qsizetype at = text.indexOf(marker, 0, CI);
    return at < 0 ? QString() : text.mid(at + marker.size());
}

// The line after the first line that holds `marker`; nullopt when there is
// no such line or it is the last.
std::optional<QString> lineAfter(const QString& text, const QString& marker, bool* found)
{
    const QStringList lines = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(marker, CI)) {
            *found = true;
            if (i + 1 >= lines.size())
                return std::nullopt;
            return lines[i + 1];
        }
    }
    *found = false;
    return std::nullopt;
}

// Sub-step successions.
int noNext(int) { return -1; }
int zeroToOne(int s) { return s == 0 ? 1 : -1; }
int upToTwo(int s) { return s < 2 ? s + 1 : -1; }
int upToSix(int s) { return s < 6 ? s + 1 : -1; }
int dlinkNext(int s) { return s == 0 ? 1 : s == 1 ? 4 : s == 4 ? 6 : -1; }
int hikvisionNext(int s) { return s < 4 ? 4 : -1; }

bool macByRequest(int) { return false; }
bool panasonicFromTable(int s) { return s == 0; }

// ---- AXIS, 3S
Result axisModel(const Answer& a)
{
    if (a.text.contains(QLatin1String("CANON")) || !a.text.contains(QLatin1String("PRODFULLNAME"), CI))
        return reject();
    return modelOf(a, GetParam(a.text, {}, QStringLiteral("=")));
}
Result axisMac(const Answer& a)
{
    return unusable(a.text) ? reject() : macOf(GetParam(a.text, {}, QStringLiteral("=")));
}
Result c3sModel(const Answer& a)
{
    return modelOf(a, QStringLiteral("3S ") + without(GetParam(a.text, {}, QStringLiteral("=")), {"\""}));
}
Result c3sMac(const Answer& a)
{
    return unusable(a.text) ? reject() : macOf(without(GetParam(a.text, {}, QStringLiteral("=")), {"\""}));
}

// ---- SONY
Result sonyModel(const Answer& a)
{
    for (const QString& item : a.text.split(QLatin1Char('&')))
        if (item.startsWith(QLatin1String("ModelName="), CI))
            return modelOf(a, QStringLiteral("SONY ") + item.mid(10));
    return endDetection();
}
Result sonyMac(const Answer& a)
{
    QString text = a.text;
    text.replace(QLatin1String("&"), QLatin1String("\r\n"));
    const QString v = GetParam(text, QStringLiteral("MacAddress"), QStringLiteral("=")).toUpper();
    return macOf(v.isEmpty() ? a.macFromTable() : v);
}

// ---- PANASONIC
Result panasonicModel(const Answer& a)
{
    const QStringList lines = a.text.split(QLatin1Char('\r'));
    if (a.step == 0) {
        if (!lines.isEmpty() && lines.first().contains(QLatin1String("ModelName:"), CI))
            return modelOf(a, QStringLiteral("PANASONIC ") + after(lines.first(), QStringLiteral("ModelName:")));
        return reject();
    }
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("NAME="), CI))
            return modelOf(a, QStringLiteral("PANASONIC ") + after(line, QStringLiteral("NAME=")));
        if (line.contains(QLatin1String("INVALID"), CI) || line.contains(QLatin1String("ERROR"), CI))
            return reject();
    }
    return endDetection();
}
Result panasonicMac(const Answer& a)
{
    if (a.step == 0)
        return macOf(a.macFromTable());
    if (unusable(a.text))
        return reject();
    for (const QString& line : a.text.split(QLatin1Char('\r')))
        if (line.contains(QLatin1String("MAC="), CI))
            return macOf(after(line, QStringLiteral("MAC=")).replace(QLatin1Char('-'), QLatin1Char(':')));
    return endDetection();
}

// ---- CANON
Result canonModel(const Answer& a)
{
    if (a.step == 0)
        return modelOf(a, QStringLiteral("CANON ") + GetParam(a.text, {}, QStringLiteral("=")) +
                              QStringLiteral(" Network Camera"));
    return modelOf(a, cleaned(GetParam(a.text, QStringLiteral("s.hardware:"), QStringLiteral("="))).trimmed().toUpper());
}
Result canonMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    if (a.step == 0)
        return macOf(GetParam(a.text, {}, QStringLiteral("=")));
    QString candidate;
    for (const QString& part : a.text.split(QLatin1String("<span>"))) {
        const qsizetype lt = part.indexOf(QLatin1Char('<'));
        candidate = lt < 0 ? part : part.left(lt);
        if (candidate.split(QLatin1Char(':')).size() == 6)
            break;
    }
    return macOf(candidate);
}

// ---- MOBOTIX: the model and the MAC stand in a text section of a small
// picture.
std::optional<QString> mobotixSection(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf(toAnsi(QStringLiteral("SECTION ID")));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = bytes.indexOf(toAnsi(QStringLiteral("ENDSECTION ID")), start);
    if (end <= start)
        return std::nullopt;
    return fromAnsi(bytes.mid(start, end - start));
}
Result mobotixModel(const Answer& a)
{
    const auto section = mobotixSection(a.bytes);
    if (!section)
        return reject();
    return modelOf(a, QStringLiteral("MOBOTIX ") + noLineEnds(GetParam(*section, QStringLiteral("CFL"), QStringLiteral("="))));
}
Result mobotixMac(const Answer& a)
{
    const auto section = mobotixSection(a.bytes);
    return section ? macOf(GetParam(*section, QStringLiteral("MAC"), QStringLiteral("="))) : reject();
}

// ---- LILIN
Result lilinModel(const Answer& a)
{
    return modelOf(a, QStringLiteral("LILIN ") + GetParam(a.text, QStringLiteral("device name"), QStringLiteral("=")));
}
Result lilinMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(GetParam(a.text, QStringLiteral("MAC address"), QStringLiteral("=")).replace(QLatin1Char('-'), QLatin1Char(':')));
}

// ---- DLINK, VIVOTEK (the same camera family)
Result dlinkModel(const Answer& a)
{
    QString v;
    if (a.step == 0 || a.step == 1) {
        v = cleaned(GetParam(a.text, a.step == 0 ? QStringLiteral("system_modelname") : QStringLiteral("system_info_extendedmodelname"),
                             QStringLiteral("=")));
        if (a.step == 0)
            v = v.trimmed();
    } else {
        v = cleaned(GetParam(a.text, QStringLiteral("model"), QStringLiteral("="))).trimmed();
    }
    const QString model = QStringLiteral("DLINK ") + v;
    a.setModel(model);
    if (!v.contains(QLatin1String("DCS-")))
        return reject();
    return {Verdict::Accept, model};
}
QString serialNumberMac(const QString& text, const QString& key)
{
    return serialPairs(without(GetParam(text, key, QStringLiteral("=")), {"\r", "'"}).trimmed());
}
Result dlinkMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    if (a.text.contains(QLatin1String("macaddr"), CI))
        return macOf(without(GetParam(a.text, QStringLiteral("macaddr"), QStringLiteral("=")), {"\r", "'"}).trimmed());
    if (a.text.contains(QLatin1String("<SERIAL NUMBER>"), CI)) {
        bool found = false;
        const auto line = lineAfter(a.text, QStringLiteral("<SERIAL NUMBER>"), &found);
        return line ? macOf(pairs(line->mid(1))) : endDetection();
    }
    const QString key = a.text.contains(QLatin1String("system_info_serialnumber"), CI)
                            ? QStringLiteral("system_info_serialnumber")
                            : QStringLiteral("system_serialnumber");
    return macOf(serialNumberMac(a.text, key));
}
Result vivotekModel(const Answer& a)
{
    if (a.step == 2) {
        bool found = false;
        const auto line = lineAfter(a.text, QStringLiteral("<SOFTWARE VERSION>"), &found);
        if (!found)
            return reject();
        const qsizetype dash = line ? line->indexOf(QLatin1Char('-')) : -1;
        if (dash < 1)
            return endDetection(); // the marker on the last line, or a version line without "-"
        return modelOf(a, QStringLiteral("VIVOTEK ") + line->mid(1, dash - 1));
    }
    QString v = cleaned(GetParam(a.text, a.step == 0 ? QStringLiteral("system_modelname") : QStringLiteral("system_info_modelname"),
                                 QStringLiteral("=")));
    if (a.step == 0)
        v = v.trimmed();
    return modelOf(a, QStringLiteral("VIVOTEK ") + v);
}
Result vivotekMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    if (a.step == 2) {
        bool found = false;
        const auto line = lineAfter(a.text, QStringLiteral("<SERIAL NUMBER>"), &found);
        return line ? macOf(pairs(line->mid(1))) : endDetection();
    }
    return macOf(serialNumberMac(a.text, a.step == 0 ? QStringLiteral("system_serialnumber")
                                                      : QStringLiteral("system_info_serialnumber")));
}

// ---- ACTI
Result actiModel(const Answer& a)
{
    QString v = noLineEnds(GetParam(a.text, QStringLiteral("Production ID "), QStringLiteral("=")).trimmed());
    const qsizetype dash = v.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        v = v.left(dash);
    return modelOf(a, QStringLiteral("ACTI ") + v);
}
Result actiMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(cleaned(GetParam(a.text, QStringLiteral("MAC Address "), QStringLiteral("=")).trimmed()));
}

// ---- ARECONT
Result arecontModel(const Answer& a)
{
    const QString v = cleaned(GetParam(a.text, QStringLiteral("model"), QStringLiteral("="))).trimmed();
    return v.isEmpty() ? reject() : modelOf(a, QStringLiteral("ARECONT AV") + v);
}
Result arecontMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(cleaned(GetParam(a.text, QStringLiteral("mac"), QStringLiteral("=")).trimmed()).replace(QLatin1Char('-'), QLatin1Char(':')));
}

// ---- SAMSUNG
Result samsungModel(const Answer& a)
{
    QString v;
    switch (a.step) {
    case 0: v = cleaned(GetParam(a.text, QStringLiteral("ModelName"), QStringLiteral("="))).trimmed(); break;
    case 1: v = cleaned(GetParam(a.text, QStringLiteral("model"), QStringLiteral(":"))).trimmed(); break;
    case 5: v = cleaned(GetParam(a.text, QStringLiteral("Model"), QStringLiteral("="))).trimmed(); break;
    default: v = a.text; break;
    }
    if (v.isEmpty())
        return reject();
    QString model = QStringLiteral("SAMSUNG ") + v;
    if (a.setModel(model) != 0) {
        // The model database writes the names with a dash after the series.
        model = QStringLiteral("SAMSUNG ") + v.left(3) + QLatin1Char('-') + v.mid(3);
        a.setModel(model);
    }
    return {Verdict::Accept, model};
}
Result samsungMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    switch (a.step) {
    case 0: return macOf(GetParam(a.text, QStringLiteral("MacAddress"), QStringLiteral("=")));
    case 1: return macOf(GetParam(a.text, QStringLiteral("mac"), QStringLiteral(":")));
    case 5: return macOf(GetParam(a.text, QStringLiteral("ConnectedMACAddress"), QStringLiteral("=")));
    default: return macOf(QString());
    }
}

// ---- TRUEN
Result truenModel(const Answer& a)
{
    QString text = a.text;
    text.replace(QLatin1String("SYS_MODELNAME2"), QLatin1String("SYS_MDELNAME2"));
    QString v = noLineEnds(GetParam(text, QStringLiteral("SYS_MODELNAME"), QStringLiteral("="))).trimmed();
    if (v.isEmpty())
        return reject();
    v = v.toUpper().remove(QLatin1String("TRUEN "));
    return modelOf(a, QStringLiteral("TRUEN ") + v);
}
Result truenMac(const Answer& a)
{
    return unusable(a.text) ? reject() : macOf(GetParam(a.text, QStringLiteral("NET_MAC"), QStringLiteral("=")));
}

// ---- SIQURA, HIKVISION (whose answers the other make's cameras may give)
Result siquraModel(const Answer& a)
{
    for (const char* other : {"TVD", "DS-", "IPC-"})
        if (a.text.contains(QLatin1String(other), CI))
            return reject();
    return modelOf(a, QStringLiteral("SIQURA ") +
                          noLineEnds(GetParam(a.text, QStringLiteral("General.Brand.ModelName"), QStringLiteral("="))).trimmed());
}
Result siquraMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(GetParam(a.text, QStringLiteral("Network.1.MacAddress"), QStringLiteral("=")).replace(QLatin1Char('-'), QLatin1Char(':')));
}
Result hikvisionModel(const Answer& a)
{
    if (a.text.contains(QLatin1String("TVD"), CI))
        return reject();
    if (a.text.contains(QLatin1String("SIQURA"), CI))
        return modelOf(a, a.text.toUpper());
    return modelOf(a, QStringLiteral("HIKVISION ") + a.text);
}
Result hikvisionMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(a.text.contains(QLatin1Char(':')) ? a.text : pairs(a.text));
}

// ---- INDIGOVISION
Result indigoValue(const QString& text, const QString& key, QString& v)
{
    v = GetParam(text, key, QStringLiteral("\""));
    const qsizetype eq = v.indexOf(QLatin1Char('='));
    if (eq < 0)
        return reject();
    v = without(v.mid(eq + 1), {"\r", "\n", "\"", ">"}).trimmed();
    return {Verdict::Accept, v};
}
Result indigovisionModel(const Answer& a)
{
    QString v;
    if (indigoValue(a.text, QStringLiteral("model"), v).verdict != Verdict::Accept || v.isEmpty())
        return reject();
    return modelOf(a, QStringLiteral("INDIGOVISION ") + v);
}
Result indigovisionMac(const Answer& a)
{
    QString v;
    const Result r = indigoValue(a.text, QStringLiteral("macaddress"), v);
    return r.verdict == Verdict::Accept ? macOf(v) : r;
}

// ---- ONVIF
Result onvifModel(const Answer& a)
{
    QString model = a.text;
    if (a.text.contains(QLatin1String("TECHNOLOGY CO.,LTD."), CI))
        model.remove(QLatin1String("TECHNOLOGY CO.,LTD. "));
    else if (a.text.compare(QLatin1String("NETCAM INC. NVT of NETCAM"), CI) == 0)
        model = QStringLiteral("BOLIDE MRV-R390-HD");
    if (a.setModel(model) == 0)
        return {Verdict::Accept, model};
    const QStringList words = model.split(QLatin1Char(' '));
    if (!a.text.contains(QLatin1String("ERROR"), CI) && words.size() >= 2 &&
        words[0].compare(QLatin1String("DAHUA"), CI) == 0 && words[1].compare(QLatin1String("IPC-HFW5431E-Z"), CI) == 0)
        a.redirect(DAHUA, 1);
    return reject();
}
Result onvifMac(const Answer& a)
{
    QString v = a.text;
    v.replace(QLatin1Char('-'), QLatin1Char(':'));
    return macOf(v.contains(QLatin1Char(':')) ? v : pairs(v));
}

// ---- APEXIS
Result apexisModel(const Answer& a)
{
    QString v = GetParam(a.text, QStringLiteral("ret_mrvmodel"), QStringLiteral("="));
    if (v.isEmpty())
        v = GetParam(a.text, QStringLiteral("ret_prot_mode"), QStringLiteral("="));
    if (v.isEmpty())
        return reject();
    return modelOf(a, QStringLiteral("APEXIS ") + without(v, {"\"", "'", ";"}).trimmed());
}
Result apexisMac(const Answer& a)
{
    return macOf(without(GetParam(a.text, QStringLiteral("byMACAddr"), QStringLiteral("=")), {"\"", "'", ";"}).trimmed());
}

// ---- DAHUA
Result dahuaModel(const Answer& a)
{
    const QString v = a.step == 2 ? GetParam(a.text, QStringLiteral("General.Brand.ModelName"), QStringLiteral("="))
                                  : GetParam(a.text, QStringLiteral("type"), QStringLiteral("="));
    return modelOf(a, QStringLiteral("DAHUA ") + v.trimmed());
}
Result dahuaMac(const Answer& a)
{
    return macOf(GetParam(a.text, QStringLiteral("PhysicalAddress"), QStringLiteral("=")).trimmed());
}

// ---- QIHAN
Result qihanValue(const QString& text, const QString& key)
{
    const QString v = GetParam(text, key, QStringLiteral(">"));
    const qsizetype lt = v.indexOf(QLatin1Char('<'));
    return lt < 0 ? reject() : Result{Verdict::Accept, v.left(lt).trimmed()};
}
Result qihanModel(const Answer& a)
{
    const Result r = qihanValue(a.text, QStringLiteral("<model"));
    return r.verdict == Verdict::Accept ? modelOf(a, QStringLiteral("QIHAN ") + r.value) : r;
}
Result qihanMac(const Answer& a) { return qihanValue(a.text, QStringLiteral("<MacAddr")); }

// ---- PELCO: the query handler answers the model; the MAC comes from the
// address table.
Result pelcoModel(const Answer& a) { return modelOf(a, QStringLiteral("PELCO ") + a.text); }
Result pelcoMac(const Answer& a) { return macOf(a.macFromTable()); }
bool alwaysFromTable(int) { return true; }

// ---- TRUVISION (the Hikvision handler's answers)
Result truvisionModel(const Answer& a) { return modelOf(a, QStringLiteral("TRUVISION ") + a.text); }

// ---- FOSCAM, NEOCOM
Result foscamModel(const Answer& a)
{
    const QString v = noLineEnds(GetParam(a.text, QStringLiteral("var id"), QStringLiteral("="))).trimmed();
    return v.isEmpty() ? reject() : modelOf(a, QStringLiteral("FOSCAM FI8918W"));
}
Result neocomModel(const Answer& a)
{
    const QString v = noLineEnds(GetParam(a.text, QStringLiteral("model"), QStringLiteral("="))).trimmed();
    return v.isEmpty() ? reject() : modelOf(a, QStringLiteral("NEOCOM ") + v);
}
Result varIdMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    const QString v = without(GetParam(a.text, QStringLiteral("var id"), QStringLiteral("=")), {"'", ";", "\r", "\n"}).trimmed();
    return macOf(v.contains(QLatin1Char(':')) ? v : pairs(v));
}

// ---- GRANDSTREAM
Result grandstreamModel(const Answer& a)
{
    const QString v = noLineEnds(GetParam(a.text, QStringLiteral("productmode"), QStringLiteral("="))).trimmed();
    return v.isEmpty() ? reject() : modelOf(a, QStringLiteral("GRANDSTREAM ") + v);
}
Result grandstreamMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(noLineEnds(GetParam(a.text, QStringLiteral("mac"), QStringLiteral("="))).trimmed());
}

// ---- XTS, FLIR: "key": "value", ... answers; the value ends at the comma.
std::optional<QString> commaValue(const QString& text, const QString& key, std::initializer_list<const char*> drop)
{
    QString v = GetParam(text, key, QStringLiteral(":"));
    const qsizetype comma = v.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    v = without(v.left(comma), drop).trimmed();
    if (v.isEmpty())
        return std::nullopt;
    return v;
}
Result xtsModel(const Answer& a)
{
    auto v = commaValue(without(a.text, {"\""}), QStringLiteral("model"), {"\r", "\n"});
    if (!v)
        return reject();
    if (v->contains(QLatin1String("XTS"), CI))
        v = v->mid(4);
    return modelOf(a, QStringLiteral("XTS ") + *v);
}
Result xtsMac(const Answer& a)
{
    if (unusable(a.text) || a.text.contains(QLatin1String("does not exist")))
        return reject();
    const auto v = commaValue(without(a.text, {"\""}), QStringLiteral("macaddr"), {"\r", "\n"});
    return v ? macOf(*v) : reject();
}
Result flirModel(const Answer& a)
{
    const auto v = commaValue(a.text, QStringLiteral("modelNumber"), {"\r", "\n", "\""});
    return v ? modelOf(a, QStringLiteral("FLIR ") + *v) : reject();
}
Result flirMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    auto v = commaValue(a.text, QStringLiteral("serialNumber"), {"\r", "\n", "\""});
    if (!v)
        return reject();
    // The serial number as a number of at least twelve digits.
    bool digits = true;
    for (const QChar c : *v)
        digits = digits && c.isDigit();
    if (digits && v->size() < 12)
        v = QString(12 - v->size(), QLatin1Char('0')) + *v;
    return macOf(pairs(*v));
}

// ---- PLANET
Result planetModel(const Answer& a)
{
    return modelOf(a, QStringLiteral("PLANET ") + GetParam(a.text, QStringLiteral("model_number"), QStringLiteral("=")));
}
Result planetMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(pairs(without(GetParam(a.text, QStringLiteral("mac"), QStringLiteral("=")), {":", "-"})));
}

// ---- BOSCH: the handler answers "/getmodel" with the model name and
// "/getmac" with the six bytes of the address.
Result boschModel(const Answer& a) { return modelOf(a, a.text); }
Result boschMac(const Answer& a)
{
    if (a.bytes.size() != 6)
        return reject();
    QStringList p;
    for (const char b : a.bytes)
        p << QStringLiteral("%1").arg(static_cast<quint8>(b), 2, 16, QLatin1Char('0')).toUpper();
    return macOf(p.join(QLatin1Char(':')));
}

// ---- CISCO: DeviceBasicInfo documents, or the PLANET-like query answers.
Result ciscoModel(const Answer& a)
{
    QString v;
    if (a.step == 0) {
        if (GetDeviceInfoValue(a.text, v, QStringLiteral("model")) != 0)
            return reject();
    } else {
        if (GetParam(a.text, QStringLiteral("company_name"), QStringLiteral("=")).toUpper() == QLatin1String("PLANET"))
            return reject();
        v = GetParam(a.text, QStringLiteral("model_number"), QStringLiteral("="));
    }
    return modelOf(a, QStringLiteral("CISCO ") + v);
}
Result ciscoMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    QString v;
    if (a.step == 0) {
        if (GetDeviceInfoValue(a.text, v, QStringLiteral("macAddress")) != 0)
            return reject();
    } else {
        v = GetParam(a.text, QStringLiteral("mac"), QStringLiteral("="));
    }
    return macOf(pairs(without(v, {":", "-"})));
}

// ---- HONEYWELL: an OID answer at sub-step 0, the handler's model and MAC
// pseudo-requests after it.
Result honeywellModel(const Answer& a)
{
    return modelOf(a, QStringLiteral("HONEYWELL ") + (a.step == 0 ? RemoveTags(a.text) : a.text));
}
Result honeywellMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(a.step == 0 ? RemoveTags(a.text).replace(QLatin1Char('-'), QLatin1Char(':')) : a.text);
}

// ---- ZTE: "Key.value = 'text'" lines; the value stands between apostrophes.
std::optional<QString> quotedValue(const QString& text, const QString& key)
{
    const QString v = GetParam(text, key, QStringLiteral("="));
    const qsizetype first = v.indexOf(QLatin1Char('\''));
    const qsizetype second = first < 0 ? -1 : v.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return std::nullopt;
    return v.mid(first + 1, second - first - 1);
}
Result zteModel(const Answer& a)
{
    const auto v = quotedValue(a.text, QStringLiteral("ProductDescription.value"));
    return v ? modelOf(a, QStringLiteral("ZTE ") + *v) : reject();
}
Result zteMac(const Answer& a)
{
    const auto v = quotedValue(a.text, QStringLiteral("MACAddress.value"));
    return v ? macOf(*v) : reject();
}

// ---- EQUITEL: the device's own answers to its text commands (model name,
// MAC address) through the query control's TCP handler.
Result equitelModel(const Answer& a) { return modelOf(a, QStringLiteral("EQUITEL ") + a.text); }
Result equitelMac(const Answer& a)
{
    if (unusable(a.text))
        return reject();
    return macOf(cleaned(a.text.trimmed()).replace(QLatin1Char('-'), QLatin1Char(':')));
}

const BrandProbe kProbes[] = {
    {AXIS, true, zeroToOne, macByRequest, axisModel, axisMac},
    {ARECONT, false, noNext, macByRequest, arecontModel, arecontMac},
    {SONY, true, zeroToOne, macByRequest, sonyModel, sonyMac},
    {PANASONIC, true, upToTwo, panasonicFromTable, panasonicModel, panasonicMac},
    {CANON, true, upToTwo, macByRequest, canonModel, canonMac},
    {MOBOTIX, false, noNext, macByRequest, mobotixModel, mobotixMac},
    {LILIN, false, noNext, macByRequest, lilinModel, lilinMac},
    {DLINK, true, dlinkNext, macByRequest, dlinkModel, dlinkMac},
    {VIVOTEK, true, upToTwo, macByRequest, vivotekModel, vivotekMac},
    {ACTI, false, noNext, macByRequest, actiModel, actiMac},
    {SAMSUNG, true, upToSix, macByRequest, samsungModel, samsungMac},
    {TRUEN, false, noNext, macByRequest, truenModel, truenMac},
    {C3S, false, noNext, macByRequest, c3sModel, c3sMac},
    {SIQURA, false, noNext, macByRequest, siquraModel, siquraMac},
    {HIKVISION, true, hikvisionNext, macByRequest, hikvisionModel, hikvisionMac},
    {INDIGOVISION, false, noNext, macByRequest, indigovisionModel, indigovisionMac},
    {ONVIF, false, noNext, macByRequest, onvifModel, onvifMac},
    {APEXIS, false, noNext, macByRequest, apexisModel, apexisMac},
    {DAHUA, true, upToTwo, macByRequest, dahuaModel, dahuaMac},
    {QIHAN, false, noNext, macByRequest, qihanModel, qihanMac},
    {PELCO, true, zeroToOne, alwaysFromTable, pelcoModel, pelcoMac},
    {TRUVISION, false, noNext, macByRequest, truvisionModel, hikvisionMac},
    {FOSCAM, false, noNext, macByRequest, foscamModel, varIdMac},
    {NEOCOM, false, noNext, macByRequest, neocomModel, varIdMac},
    {GRANDSTREAM, false, noNext, macByRequest, grandstreamModel, grandstreamMac},
    {XTS, false, noNext, macByRequest, xtsModel, xtsMac},
    {FLIR, false, noNext, macByRequest, flirModel, flirMac},
    {PLANET, false, noNext, macByRequest, planetModel, planetMac},
    {BOSCH, false, noNext, macByRequest, boschModel, boschMac},
    {CISCO, true, zeroToOne, macByRequest, ciscoModel, ciscoMac},
    {HONEYWELL, true, upToTwo, macByRequest, honeywellModel, honeywellMac},
    {ZTE, false, noNext, macByRequest, zteModel, zteMac},
    {EQUITEL, false, noNext, macByRequest, equitelModel, equitelMac},
};

} // namespace

QString brandKey(CAMBRAND brand)
{
    switch (brand) {
    case AXIS: return QStringLiteral("AXIS");
    case ARECONT: return QStringLiteral("ARECONT");
    case SONY: return QStringLiteral("SONY");
    case PANASONIC: return QStringLiteral("PANASONIC");
    case BOSCH: return QStringLiteral("BOSCH");
    case CANON: return QStringLiteral("CANON");
    case MOBOTIX: return QStringLiteral("MOBOTIX");
    case LILIN: return QStringLiteral("LILIN");
    case DLINK: return QStringLiteral("DLINK");
    case VIVOTEK: return QStringLiteral("VIVOTEK");
    case ACTI: return QStringLiteral("ACTI");
    case PELCO: return QStringLiteral("PELCO");
    case CISCO: return QStringLiteral("CISCO");
    case HONEYWELL: return QStringLiteral("HONEYWELL");
    case PLANET: return QStringLiteral("PLANET");
    case SAMSUNG: return QStringLiteral("SAMSUNG");
    case TRUEN: return QStringLiteral("TRUEN");
    case C3S: return QStringLiteral("3S");
    case SIQURA: return QStringLiteral("SIQURA");
    case HIKVISION: return QStringLiteral("HIKVISION");
    case FOSCAM: return QStringLiteral("FOSCAM");
    case GRANDSTREAM: return QStringLiteral("GRANDSTREAM");
    case XTS: return QStringLiteral("XTS");
    case TRUVISION: return QStringLiteral("TRUVISION");
    case NEOCOM: return QStringLiteral("NEOCOM");
    case FLIR: return QStringLiteral("FLIR");
    case INDIGOVISION: return QStringLiteral("INDIGOVISION");
    case ONVIF: return QStringLiteral("ONVIF");
    case APEXIS: return QStringLiteral("APEXIS");
    case DAHUA: return QStringLiteral("DAHUA");
    case QIHAN: return QStringLiteral("QIHAN");
    case ZTE: return QStringLiteral("ZTE");
    case EQUITEL: return QStringLiteral("EQUITEL");
    }
    return {};
}

const std::vector<CAMBRAND>& brandOrder()
{
    static const std::vector<CAMBRAND> order{
        AXIS,   ONVIF,        SAMSUNG, HIKVISION, DLINK,  ARECONT, SONY,      PANASONIC, BOSCH,  LILIN,   VIVOTEK,
        TRUEN,  C3S,          SIQURA,  NEOCOM,    TRUVISION, DAHUA, CANON,    FLIR,      INDIGOVISION, APEXIS, QIHAN,
        ACTI,   GRANDSTREAM,  XTS,     MOBOTIX,   FOSCAM, CISCO,   PLANET,    ZTE,       PELCO,  HONEYWELL, EQUITEL};
    return order;
}

const BrandProbe* probeFor(CAMBRAND brand)
{
    for (const BrandProbe& p : kProbes)
        if (p.brand == brand)
            return &p;
    return nullptr;
}

std::vector<CAMBRAND> probedBrands()
{
    std::vector<CAMBRAND> out;
    for (const CAMBRAND b : brandOrder())
        if (probeFor(b))
            out.push_back(b);
    return out;
}

bool isErrorPage(const QString& text)
{
    if (text.isEmpty())
        return true;
    for (const char* e : {"does not exist", "was not found", "Not Found", "DECORUM", "#error"})
        if (text.contains(QLatin1String(e)))
            return true;
    return false;
}

bool acceptableModel(const QString& model, const QString& brand)
{
    QString rest = model;
    if (!brand.isEmpty())
        rest.remove(brand);
    const QString trimmed = rest.trimmed();
    return !rest.contains(QChar(8)) && trimmed.size() >= 3 && rest.size() <= 50 &&
           !rest.contains(QLatin1Char('"')) && !rest.contains(QLatin1Char('<')) && !rest.contains(QLatin1Char('>'));
}

bool hasModelForm(const QString& text)
{
    const QString t = text.trimmed();
    if (isErrorPage(t))
        return false;
    bool modelNumber = false;
    for (const QString& word : t.split(QLatin1Char(' '))) {
        bool letter = false, digit = false;
        for (const QChar c : word) {
            const bool ascii = c.unicode() < 128;
            letter = letter || (ascii && c.isLetter());
            digit = digit || (ascii && c.isDigit());
            if (!ascii || !(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_' || c == u'+'))
                return false; // no name of a model: a sentence, a page, a list of values
        }
        if (word.isEmpty())
            return false; // blanks in a row
        modelNumber = modelNumber || (letter && digit);
    }
    return modelNumber;
}

} // namespace mrv::brennix::detection
