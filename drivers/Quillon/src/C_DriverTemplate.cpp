#include "Quillon/C_DriverTemplate.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"
#include "Quillon/modFuncs.h"

#include "Hawkridge/CHawkridge.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace mrv::quillon {
namespace {

struct Entry {
    QString value, name, wnd;
};

// name "=" value "=" window | name "=" value | value
Entry splitEntry(const QString& e)
{
    const qsizetype p = e.indexOf(u'=');
    if (p < 0)
        return {e, e, e};
    Entry out;
    out.name = e.left(p);
    const QString rest = e.mid(p + 1);
    const qsizetype q = rest.indexOf(u'=');
    if (q < 0) {
        out.value = out.wnd = rest;
    } else {
        out.value = rest.left(q);
        out.wnd = rest.mid(q + 1);
    }
    return out;
}

std::function<QDateTime()>& clockOverride()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

void C_DriverTemplate::setLocalClock(std::function<QDateTime()> clock) { clockOverride() = std::move(clock); }

QDateTime C_DriverTemplate::localNow()
{
    const auto& clock = clockOverride();
    return clock ? clock() : QDateTime::currentDateTime();
}

C_DriverTemplate::C_DriverTemplate(QString brandKey, std::uint8_t apiGeneration, AddressRule addressRule,
                                   GenerationLet generationLet)
    : brandKey_(std::move(brandKey)), apiGeneration_(apiGeneration), addressRule_(addressRule),
      generationLet_(generationLet)
{
}

void C_DriverTemplate::setip(const QString& v)
{
    ip_ = v;
    if (addressRule_ == AddressRule::AsSet || v.left(4).toUpper() != "O3C(") {
        hostAddress_ = v;
        return;
    }
    if (v.size() == 4) {
        // Nothing to unwrap: no request may still go to the camera set before.
        hostAddress_.reset();
        throw DriverError("address is only the O3C( prefix");
    }
    hostAddress_ = v.mid(4, v.size() - 5);
}

C_DriverTemplate::~C_DriverTemplate() = default;

void C_DriverTemplate::setModel(const QString& v)
{
    model_ = v;
    lookUpModel();
}

void C_DriverTemplate::setUsr(const QString& v)
{
    usr_ = v;
    BuildCredentialPrefix();
}

void C_DriverTemplate::setPwd(const QString& v)
{
    pwd_ = v;
    BuildCredentialPrefix();
}

void C_DriverTemplate::BuildCredentialPrefix()
{
    credentialPrefix_ = url::credentialPrefix(usr_, pwd_);
}

void C_DriverTemplate::setBrandConectionString(const QString& v)
{
    switch (generationLet_) {
    case GenerationLet::Sets:
        apiGeneration_ = textToByte(v);
        break;
    case GenerationLet::AddsOne: {
        const std::uint8_t read = textToByte(v);
        if (read == 255)
            throw DriverError("generation beyond 255");
        apiGeneration_ = static_cast<std::uint8_t>(read + 1);
        break;
    }
    case GenerationLet::Ignored:
        break;
    }
}

std::uint8_t C_DriverTemplate::modelGeneration() const { return modelRecord().HTTPAPIVersion(); }

void C_DriverTemplate::setRemoteIP(const QString& v)
{
    remoteIP_ = v;
    if (!v.isEmpty())
        remoteMode_ = true;
}

void C_DriverTemplate::setRemoteMode(bool v)
{
    remoteMode_ = v;
    if (!v)
        useProxy_ = false;
}

// A fresh record for every lookup: a model the database does not know must not
// inherit the values of a model looked up before.
void C_DriverTemplate::lookUpModel()
{
    auto rec = std::make_unique<hawkridge::CHawkridge>();
    rec->setModel(model_.toStdString());
    rec->setBrand(brandKey_.toStdString());
    rec->LoadProperties();
    record_ = std::move(rec);
}

hawkridge::CHawkridge& C_DriverTemplate::modelRecord() const
{
    if (!record_)
        record_ = std::make_unique<hawkridge::CHawkridge>();
    return *record_;
}

std::int16_t C_DriverTemplate::LoadCfgFromDb()
{
    // Nothing of a model loaded before survives, also when this load fails.
    for (int s = 0; s < 2; ++s) {
        resValue_[s].clear();
        resName_[s].clear();
        resWnd_[s].clear();
    }
    resCount_ = 0;
    resDef_ = 0;
    num_ = 0;
    try {
        lookUpModel();
        const hawkridge::CHawkridge& rec = *record_;
        apiGeneration_ = rec.HTTPAPIVersion();
        ptz_ = rec.HasPTZ();
        backLight_ = rec.HasBackLight();
        irCutFilter_ = rec.HasIrCutFilter();
        irLight_ = rec.HasIrLight();
        const std::int16_t cams = rec.NumOfCams();
        if (cams < 0 || cams > 255)
            return -1;
        num_ = static_cast<std::uint8_t>(cams);

        QStringList list0, list1;
        const std::int16_t n = SplitString(QString::fromStdString(rec.Resolutions(0)), QStringLiteral("*"), list0);
        const std::int16_t n1 = SplitString(QString::fromStdString(rec.Resolutions(1)), QStringLiteral("*"), list1);
        // The element after the last "*" is the default index, counted from 1;
        // a list of only that index holds no resolution and is refused.
        if (n <= 0 || list0.size() <= n)
            return -1;
        const std::uint8_t def = textToByte(list0[n]);
        resDef_ = def;
        list0.resize(n);
        // The second table's own default index is no entry; a shorter table
        // gets empty entries.
        list1.resize(std::max<qsizetype>(n1, 0));
        list1.resize(n);
        std::array<QStringList, 2> value, name, wnd;
        for (int i = 0; i < n; ++i) {
            // Each table is cut at its own "=" signs.
            const Entry e0 = splitEntry(list0[i]);
            const Entry e1 = splitEntry(list1[i]);
            value[0] << e0.value;
            name[0] << e0.name;
            wnd[0] << e0.wnd;
            value[1] << e1.value;
            name[1] << e1.name;
            wnd[1] << e1.wnd;
        }
        resValue_ = std::move(value);
        resName_ = std::move(name);
        resWnd_ = std::move(wnd);
        resCount_ = n;
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

QString C_DriverTemplate::GetRes(std::uint8_t p_Tpe, std::uint8_t p_Std)
{
    if (p_Tpe >= resCount_)
        return {};
    return resValue_[p_Std == 0 ? 0 : 1].value(p_Tpe);
}

QString C_DriverTemplate::GetResWnd(std::uint8_t p_Tpe, std::uint8_t p_Std)
{
    if (p_Tpe >= resCount_)
        return {};
    return resWnd_[p_Std == 0 ? 0 : 1].value(p_Tpe);
}

QString C_DriverTemplate::GetResName(std::uint8_t p_Tpe, std::uint8_t p_Std)
{
    if (p_Tpe >= resCount_)
        return {};
    return resName_[p_Std == 0 ? 0 : 1].value(p_Tpe);
}

QString C_DriverTemplate::relayQueryPrefix() const
{
    return url::relayQueryPrefix(useProxy_, remoteIP_, remotePortProxy_, remotePwd_);
}

QString C_DriverTemplate::host() const
{
    if (!hostAddress_)
        throw DriverError("no valid camera address");
    return url::checkedHost(*hostAddress_);
}

std::int32_t C_DriverTemplate::httpPort() const { return url::portOr(port_, url::kHttpPort); }

std::int32_t C_DriverTemplate::rtspPort() const { return url::portOr(rtspPort_, url::kRtspPort); }

QString C_DriverTemplate::addressPart(const char* scheme, bool withCredentials,
                                      std::optional<std::int32_t> port, bool withRelay) const
{
    QString out = QString::fromLatin1(scheme) + "://";
    if (withCredentials)
        out += credentialPrefix_;
    if (withRelay)
        out += relayQueryPrefix();
    out += host();
    if (port)
        out += u':' + dec(*port);
    return out;
}

QString C_DriverTemplate::BaseURL() const { return addressPart("http", true, httpPort()); }

std::optional<std::uint8_t> C_DriverTemplate::queryChannel(std::uint8_t p_nm) const
{
    if (p_nm != 0 && num_ > 1 && p_nm <= num_)
        return p_nm;
    if (p_nm == 0 && num_ > 1 && nm_ != 0)
        return nm_;
    return std::nullopt;
}

std::uint8_t C_DriverTemplate::streamNumber(std::uint8_t p_nm) const
{
    if (p_nm < nm_)
        return 0;
    return static_cast<std::uint8_t>((p_nm - nm_) / 16);
}

QString C_DriverTemplate::streamAddress(const char* scheme, bool withCredentials) const
{
    QString out = QString::fromLatin1(scheme) + "://";
    if (withCredentials)
        out += credentialPrefix_;
    return out + host() + u':' + dec(rtspPort());
}

QString C_DriverTemplate::encoded(const QString& text) { return url::encode(text); }

QString C_DriverTemplate::digitsOnly(const QString& text)
{
    if (text.isEmpty())
        return {};
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return {};
    return text;
}

bool C_DriverTemplate::isMulticastLiteral(const QString& text)
{
    const QByteArray a = text.toLatin1();
    if (QString::fromLatin1(a) != text)
        return false;
    in_addr v4{};
    if (inet_pton(AF_INET, a.constData(), &v4) == 1)
        return IN_MULTICAST(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, a.constData(), &v6) == 1)
        return IN6_IS_ADDR_MULTICAST(&v6);
    return false;
}

std::optional<QString> C_DriverTemplate::coordinateItems(
    std::initializer_list<std::pair<const char*, const QVariant*>> axes)
{
    QString out;
    for (const auto& [key, value] : axes) {
        if (!value || !value->isValid())
            continue;
        const auto text = coordinateText(*value);
        if (!text)
            return std::nullopt;
        out += u'&' + QLatin1String(key) + u'=' + encoded(*text);
    }
    return out;
}

std::int32_t C_DriverTemplate::coordinateNumber(const QVariant& value)
{
    const auto text = coordinateText(value);
    if (!text)
        throw DriverError("coordinate is no number");
    return toLong(parseNumber(*text));
}

std::optional<QString> C_DriverTemplate::coordinateText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        try {
            parseNumber(text);
        } catch (const DriverError&) {
            return std::nullopt;
        }
        return text;
    }
    default:
        return std::nullopt;
    }
}

std::optional<C_DriverTemplate::OutputCode> C_DriverTemplate::readOutputCode(const QString& dev)
{
    if (dev.size() < 4)
        return std::nullopt;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!digit(dev[0]) || !digit(dev[1]))
        return std::nullopt;
    const QStringView action = QStringView(dev).mid(2);
    const bool on = action == QStringView(u"ON");
    if (!on && action != QStringView(u"OFF"))
        return std::nullopt;
    return OutputCode{static_cast<std::uint8_t>((dev[0].unicode() - '0') * 10 + (dev[1].unicode() - '0')), on};
}

std::int32_t C_DriverTemplate::presetKey(const QString& p_presetname, std::int32_t max)
{
    const qsizetype hash = p_presetname.indexOf(u'#');
    const QString key = hash < 0 ? p_presetname : p_presetname.left(hash);
    if (key.isEmpty() || key.size() > 9)
        throw DriverError("preset number missing or too long");
    std::int32_t v = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            throw DriverError("preset number is not only digits");
        v = v * 10 + (c.unicode() - '0');
    }
    if (v > max)
        throw DriverError("preset number out of range");
    return v;
}

QString C_DriverTemplate::presetName(const QString& p_presetname)
{
    const QStringList parts = p_presetname.split(u'#');
    if (parts.size() < 2)
        throw DriverError("preset text without a name");
    return encoded(parts[1]);
}

QString C_DriverTemplate::audioLevelWord(std::uint8_t p_Level)
{
    switch (p_Level) {
    case 1:
        return QStringLiteral("LOW");
    case 2:
        return QStringLiteral("MEDIUM");
    case 3:
        return QStringLiteral("HIGH");
    default:
        return QStringLiteral("UNLIMITED");
    }
}

QString C_DriverTemplate::hexField(std::int64_t value, int bits, int minDigits)
{
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t v = static_cast<std::uint64_t>(value) & mask;
    return QString::number(v, 16).toUpper().rightJustified(minDigits, u'0');
}

QString C_DriverTemplate::clockText(const char* qtFormat)
{
    return localNow().toString(QString::fromLatin1(qtFormat));
}

namespace {

// The values of a model record list ("entry*entry*...*default") and its
// default's text (counted from 1; read only where it is wanted).
struct ListTable {
    QStringList values;
    QString def;
};

ListTable readList(const QString& text)
{
    QStringList list;
    const std::int16_t n = SplitString(text, QStringLiteral("*"), list);
    ListTable out;
    if (n <= 0 || list.size() <= n)
        return out;
    for (int i = 0; i < n; ++i)
        out.values << splitEntry(list[i]).value;
    out.def = list[n];
    return out;
}

} // namespace

std::optional<std::uint8_t> C_DriverTemplate::resolutionEntry(std::uint8_t p_Res, std::uint8_t p_TVStd,
                                                              const ResolutionRule& rule) const
{
    if (p_Res == 255 && rule.defaultLeftOut)
        return std::nullopt;
    ListTable list;
    if (rule.modelRecordList)
        list = readList(QString::fromStdString(modelRecord().Resolutions(p_TVStd)));
    const QStringList& values = rule.modelRecordList ? list.values : resValue_[p_TVStd == 0 ? 0 : 1];
    if (p_Res != 255 && (!rule.unknownTakesDefault || !values.value(p_Res).isEmpty()))
        return p_Res;
    int def = resDef_;
    if (rule.modelRecordList)
        def = list.values.isEmpty() ? 0 : textToInteger(list.def);
    if (def <= 0 || def > 256) {
        if (rule.defaultRequired)
            throw DriverError("the model has no default resolution");
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(def - 1);
}

QString C_DriverTemplate::resolution(std::uint8_t p_Res, std::uint8_t p_TVStd, const ResolutionRule& rule) const
{
    const auto entry = resolutionEntry(p_Res, p_TVStd, rule);
    if (!entry)
        return {};
    if (rule.modelRecordList)
        return readList(QString::fromStdString(modelRecord().Resolutions(p_TVStd))).values.value(*entry);
    return resValue_[p_TVStd == 0 ? 0 : 1].value(*entry);
}

QString C_DriverTemplate::BuildOutputPulsePattern(std::uint8_t code) const
{
    QString pattern;
    if (code == 0) {
        pattern = QStringLiteral("/");
    } else if (code == 1) {
        pattern = QStringLiteral("\\");
    } else {
        // Six pulses carry codes 2 to 65; a larger code would take the
        // pattern of a smaller one (33ON that of 17ON, 35ON the SOS), so it
        // drives nothing.
        if (code > 65)
            throw DriverError("no output pulse pattern for code " + std::to_string(code));
        const QString bits = QString::number(code - 2, 2).rightJustified(6, u'0');
        pattern = QStringLiteral("/30");
        for (int i = 0; i < 6; ++i)
            pattern += bits[i] == u'1' ? QStringLiteral("/30") : QStringLiteral("\\30");
        pattern += u'\\';
    }
    const hawkridge::CHawkridge& rec = modelRecord();
    if (rec.InvertOutput()) {
        for (QChar& c : pattern) {
            if (c == u'/')
                c = u'\\';
            else if (c == u'\\')
                c = u'/';
        }
    }
    pattern.replace(QStringLiteral("30"), dec(rec.OutputPulseLen()));
    return pattern;
}

} // namespace mrv::quillon
