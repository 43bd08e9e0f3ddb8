// The ways a number reaches a text call beyond the plain ones of Demo.cpp;
// each number from 110 on is missing from the fixture's english.txt. The
// calls of another function of a text call's name give no number (190 to
// 199 are those), nor does a call of stored data marked so.
#include "demo/Log.h"
#include "demo/Wording.h"

namespace {
enum Caption : std::int32_t { kTitle = 110, kHint = 111 };
QString caption(Caption number) { return GetText(number); }

struct Line {
    const char* key;
    int text;
    int flags = 0;
};
constexpr Line kLines[] = {{"a", 112}, {"b", 0, 1}};

struct Numbers {
    std::int32_t refusal = 114;
};
const Numbers& numbers();

struct Menu {
    const char* key;
    int text;
    QString (*label)();
};
const QList<Menu>& menus()
{
    static const QList<Menu> rows{{"m", 115, [] { return QString(); }}};
    return rows;
}

QString text(const QVariant& v) { return v.toString(); }
} // namespace

void Patterns::fill(int type, int reason, const Record& record)
{
    list << caption(kTitle) << caption(kHint);
    for (int n : {116, 0})
        list << (n ? GetText(n) : QString());
    for (auto [box, tip] : {std::pair{a, 117}, std::pair{b, 118}})
        box->setToolTip(GetText(tip));
    const std::pair<const char*, int> keys[] = {{"p", 119}};
    for (const auto& [name, text] : keys)
        list << GetText(text);
    const std::int32_t chosen = reason == 2 ? 120 : reason == 3 ? 121 : 122;
    list << GetText(chosen);
    for (int t = 0; t < 2; ++t)
        list << GetText(123 + t);
    if (type < 0 || type > 1)
        return;
    list << GetText(125 + type);
    list << GetText(kLines[type].text) << GetText(numbers().refusal) << GetText(113 - type);
    for (const Menu& m : menus())
        list << GetText(m.text);
    const struct {
        int text;
        const char* key;
    } items[] = {{127, "x"}};
    for (const auto& it : items)
        list << GetText(it.text);
    if (result_ == 128 || result_ == 129)
        list << GetText(result_);
    list << GetText(action_) << Worded(132, QString());
    frame_.report(133, 0);
    frame_.warn(136);
    const auto say = [](int n) { return GetText(n).toStdString(); };
    Describe(type, say);
    log_.setTextSource([](int n) { return GetText(n); });
    env_.writeLog = [this](std::int32_t id, const QString& args) { log_.write(id, args); };
    env_.writeLog(137, QString());
    struct Entry {
        int caption;
        const char* key;
    };
    auto build = [this](std::initializer_list<Entry> entries) {
        for (const Entry& e : entries)
            list << (e.caption ? GetText(e.caption) : QString());
    };
    build({{138, "k"}});
    // Text numbers: 139, 140 (the two a row can hold)
    list << GetText(record.value(0).toInt());
    // Text number from data: the number a stored row holds.
    list << GetText(record.value(1).toInt());
    Keep(141, QString());
    hooks_.keep = [](std::int32_t event, const QString& text) { Keep(event, text); };
    QList<std::pair<std::int32_t, QString>> notes;
    notes << std::pair(142, QString());
    for (const auto& n : notes)
        Note(hooks_, n.first, n.second);
    // Text numbers: those given to Keep (the events kept)
    list << GetText(record.value(3).toInt());
    list << text(record.value(190)) << item->text(191) << VrInterval::Text(192, type);
}

void Patterns::choose(bool start)
{
    const std::int32_t action = start ? 130 : 0;
    action_ = action;
}
