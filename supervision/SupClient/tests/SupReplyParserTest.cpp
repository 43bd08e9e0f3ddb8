// The reply parser over pieces cut anywhere: events, their order, and the
// frames it steps over or drops.
#include "FakeSupService.h"
#include "SupReplyParser.h"

#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace mrv::supervision;
using namespace mrv::supervision::fake;

namespace {

// Events as short texts: "M procid type desc stamp info", "S procid state
// ...", "R", with the relayed server's id first for corporate frames.
QString describe(const SupEvent& e, bool corp)
{
    // Only corporate events carry a relayed id worth comparing, so server-layout texts start
    // straight with the letter.
    QString prefix = corp ? QString::number(e.relayedId) + QLatin1Char(' ') : QString();
    if (e.kind == SupEvent::RefreshConf)
        return prefix + QStringLiteral("R");
    // The texts go in through one arg() call, after the numbers, so a "%1" inside a description or
    // info is not taken for a placeholder.
    if (e.kind == SupEvent::Message)
        return prefix + QStringLiteral("M %1 %2 %3 %4 %5").arg(e.Procid).arg(e.msgType).arg(e.desc, e.MsgTm, e.MsgInfo);
    // The state comes from the record's own byte and msgType from the item text. Both are printed,
    // so a mix-up of the two shows: state 1 with msgType 3 gives "S 0 1 3 ...".
    return prefix + QStringLiteral("S %1 %2 %3 %4 %5 %6")
                        .arg(e.Procid)
                        .arg(e.state)
                        .arg(e.msgType)
                        .arg(e.desc, e.MsgTm, e.MsgInfo);
}

// Feeds the pieces one after the other; the events raised by each piece.
QList<QStringList> feed(const QList<QByteArray>& pieces, SupFrameLayout layout = SupFrameLayout::Server,
                        const QString& sep = QStringLiteral("."))
{
    // One server object serves the whole run, because the bytes of an unfinished frame have to
    // survive from one ParseSupArrival call to the next. A new object per piece would lose them.
    c_Server s;
    s.ResetReceiveState();
    QList<QStringList> out;
    for (const QByteArray& piece : pieces) {
        QStringList events;
        for (const SupEvent& e : ParseSupArrival(s, piece, layout, sep))
            events << describe(e, layout == SupFrameLayout::Corporate);
        // A piece that raises nothing still adds an empty list. The result therefore has one entry
        // per piece, and the tests can tell which piece completed a frame.
        out << events;
    }
    return out;
}

// Offsets must ascend and lie inside the bytes; n offsets give n + 1 pieces. Ten bytes cut at {3,
// 7} give bytes 0-2, 3-6 and 7-9. A descending offset would make a negative length, which mid()
// takes as "up to the end", so bytes would be sent twice.
QList<QByteArray> cut(const QByteArray& bytes, const QList<int>& at)
{
    QList<QByteArray> pieces;
    int from = 0;
    for (int a : at) {
        pieces << bytes.mid(from, a - from);
        from = a;
    }
    pieces << bytes.mid(from);
    return pieces;
}

// The default time 45000.5 is a day count from 1899-12-30 with half a day added, hence the stamp
// 20230315120000. The gate's info is empty, which is why its event text ends in a space.
const QByteArray gate = itemText(2, 0, "Gate answers", "");
const QByteArray yard = itemText(3, 2, "Yard", "2$4@Gate@OK$7@Yard@ERROR$");
const QString gateEvent = QStringLiteral("M 2 0 Gate answers 20230315120000 ");
const QString yardEvent = QStringLiteral("M 3 2 Yard 20230315120000 2$4@Gate@OK$7@Yard@ERROR$");

} // namespace

TEST(SupReplyParser, FramesCutAnywhere)
{
    const QByteArray m1 = messageFrame(gate), m2 = messageFrame(yard);
    // The state bytes 1, 3 and 0 differ from the msgType fields 3, 3 and 0, so the expected texts
    // show that each value is read from its own place.
    const QByteArray st = stateFrame({{1, itemText(0, 3, "disks", "0$")}, {3, itemText(1, 3, "clocks", "1$4@Gate@ERROR$")},
                                      {0, itemText(5, 0, "service runs", "")}});
    const QString s1 = QStringLiteral("S 0 1 3 disks 20230315120000 0$");
    const QString s2 = QStringLiteral("S 1 3 3 clocks 20230315120000 1$4@Gate@ERROR$");
    const QString s3 = QStringLiteral("S 5 0 0 service runs 20230315120000 ");
    // Where the second record starts and how long the first record is.
    const int second = 2 + 5 + static_cast<int>(itemText(0, 3, "disks", "0$").size());
    // Each case pairs the pieces with the events expected from each. A state frame is reported
    // only once its last record is in: the first record takes 2 + 5 + 22 bytes, so second is 29,
    // and the cut at 35 leaves one text byte of the second record. Record one is complete by then,
    // yet nothing is raised. In "process list cut", m1 is 32 bytes long, so the cut at 10 falls
    // inside it and the one at 50 inside the list that follows.
    const struct {
        const char* name;
        QList<QByteArray> pieces;
        QList<QStringList> events;
    } cases[] = {
        {"after the type byte", cut(m1, {1}), {{}, {gateEvent}}},
        {"after two length bytes", cut(m1, {3}), {{}, {gateEvent}}},
        {"two messages and three bytes of a third", cut(m1 + m2 + m1, {int(m1.size() + m2.size() + 3)}),
         {{gateEvent, yardEvent}, {gateEvent}}},
        {"state records cut in the second", cut(st, {second + 6, second + 7}), {{}, {}, {s1, s2, s3}}},
        {"state count byte missing", cut(st, {1}), {{}, {s1, s2, s3}}},
        {"state finished by a piece with a message", cut(st + m2, {second + 2}), {{}, {s1, s2, s3, yardEvent}}},
        {"state with no record, then a message", {stateFrame({}) + m1}, {{gateEvent}}},
        // A process list after a state login and a keep-alive answer are
        // stepped over by their lengths, also when cut.
        {"process list mid-piece", {m1 + processListFrame(2) + m2}, {{gateEvent, yardEvent}}},
        {"process list cut", cut(m1 + processListFrame(3) + m2, {10, 50}), {{}, {gateEvent}, {yardEvent}}},
        {"keep-alive answer", {keepAliveFrame() + m1}, {{gateEvent}}},
        // An unknown kind drops the rest of what is held; the next piece
        // starts with a frame.
        {"unknown kind mid-piece", {m1 + QByteArray(1, '\x09') + m2, m2}, {{gateEvent}, {yardEvent}}},
        {"negative length", {QByteArray(1, '\0') + le32(-4) + m1, m1}, {{}, {gateEvent}}},
        // A length above any text the service sends is not waited for.
        {"message length beyond the bound", {QByteArray(1, '\0') + le32(kMaxSupFrameText + 1) + m1, m1},
         {{}, {gateEvent}}},
        {"process list beyond the bound", {QByteArray(1, '\x07') + le32(0x7FFFFFFF), m1}, {{}, {gateEvent}}},
        {"state record beyond the bound", {QByteArray("\x01\x01", 2) + le32(kMaxSupFrameText + 1), m1},
         {{}, {gateEvent}}},
        {"five fields raise nothing", {messageFrame("2#0#0#desc#info") + m1}, {{gateEvent}}},
        {"a byte field of 256", {messageFrame(itemText(256, 0, "x", "")) + m1}, {{gateEvent}}},
        {"a time that is no number", {messageFrame(itemText(1, 0, "x", "", "")) + m1}, {{gateEvent}}},
        {"a state record that cannot be read ends its frame",
         {stateFrame({{1, itemText(0, 3, "disks", "0$")}, {1, "2#3"}, {1, itemText(1, 3, "c", "")}}) + m1},
         {{s1, gateEvent}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feed(c.pieces), c.events) << c.name;
}

TEST(SupReplyParser, OneByteAndRandomPiecesGiveTheEventsOfTheWholeStream)
{
    // The stream mixes state frames and messages. After frames 0, 5, 10 and 15 comes a process
    // list of 0, 2, 1 and 0 records, so a list of length zero is stepped over too.
    QByteArray stream;
    for (int i = 0; i < 20; ++i) {
        stream += (i % 3 == 0 ? stateFrame({{1, itemText(i % 6, 3, "run " + QByteArray::number(i), "0$")},
                                            {0, itemText(5, 0, "svc", "")}})
                              : messageFrame(itemText(i % 7, i % 3, "item " + QByteArray::number(i), "x$y")));
        stream += (i % 5 == 0 ? processListFrame(i % 3) : QByteArray());
    }
    const QStringList whole = feed({stream}).first();
    // Seven values of i (0, 3, ... 18) give state frames of two records and the other 13 give
    // messages, so 27 events. Without this check, a parser that raised nothing would pass the
    // comparisons below.
    ASSERT_EQ(whole.size(), 7 * 2 + 13);

    QList<QByteArray> bytes;
    for (char c : stream)
        bytes << QByteArray(1, c);
    // The pieces differ from run to run, so the events are joined into one list and only their
    // content and order are compared.
    QStringList oneByOne;
    for (const auto& e : feed(bytes))
        oneByOne += e;
    EXPECT_EQ(oneByOne, whole);

    // Fixed seeds make a failing run repeatable.
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        QRandomGenerator random(seed);
        QList<int> at;
        // The first cut falls after 1 to 8 bytes and the next ones 1 to 39 bytes further on. The
        // step is at least 1, so the offsets ascend as cut() needs.
        for (int p = random.bounded(1, 9); p < stream.size(); p += random.bounded(1, 40))
            at << p;
        QStringList joined;
        for (const auto& e : feed(cut(stream, at)))
            joined += e;
        EXPECT_EQ(joined, whole) << "seed " << seed;
    }
}

TEST(SupReplyParser, TheTimeIsReadWithTheLocalDecimalSeparator)
{
    // A point is read under a comma separator and under an empty one as well. The fifth time is
    // less than a millisecond short of midnight, so rounding carries it into the next day.
    const struct {
        QLocale locale;
        QString separator;
        QByteArray time;
        QString stamp; // empty: no event
    } cases[] = {
        {QLocale::c(), ".", "45000.5", "20230315120000"},
        {QLocale(QLocale::German, QLocale::Germany), ",", "45000.5", "20230315120000"},
        {QLocale(QLocale::German, QLocale::Germany), ",", "45000,5", "20230315120000"},
        {QLocale::c(), "", "45000.5", "20230315120000"},
        {QLocale::c(), ".", "45000.999999999", "20230316000000"}, // rounded to the second
        {QLocale::c(), ".", "noon", ""},
    };
    for (const auto& c : cases) {
        // The default locale holds for the whole process, so it is changed for this one feed and
        // put back before the checks.
        QLocale::setDefault(c.locale);
        const auto events = feed({messageFrame(itemText(4, 1, "d", "i", c.time))}, SupFrameLayout::Server, c.separator);
        QLocale::setDefault(QLocale::c());
        if (c.stamp.isEmpty())
            EXPECT_TRUE(events.first().isEmpty()) << c.time.constData();
        else
            EXPECT_EQ(events.first(), QStringList{QStringLiteral("M 4 1 d %1 i").arg(c.stamp)}) << c.time.constData();
    }
}

TEST(SupReplyParser, CorporateFrames)
{
    // Corporate frames carry a four-byte server id after the type. The message cut at 7 therefore
    // splits the length after two of its bytes. The state cuts at 5 and 12 fall before the record
    // count and one byte into the first text. A refresh frame has no id, so its event shows 0.
    const QByteArray m1 = corpMessageFrame(12, gate), m2 = corpMessageFrame(40, yard);
    const QByteArray st = corpStateFrame(40, {{1, itemText(0, 3, "disks", "0$")}, {3, itemText(2, 3, "cams", "1$")}});
    const struct {
        const char* name;
        QList<QByteArray> pieces;
        QList<QStringList> events;
    } cases[] = {
        {"refresh between two messages", {m1 + refreshConfFrame() + m2},
         {{"12 " + gateEvent, QStringLiteral("0 R"), "40 " + yardEvent}}},
        {"message cut in its length", cut(m1, {7}), {{}, {"12 " + gateEvent}}},
        // Every record of a corporate state frame is reported.
        {"state of two records, cut", cut(st, {5, 12}),
         {{}, {}, {QStringLiteral("40 S 0 1 3 disks 20230315120000 0$"), QStringLiteral("40 S 2 3 3 cams 20230315120000 1$")}}},
        {"empty text raises nothing", {corpMessageFrame(12, "") + m2}, {{"40 " + yardEvent}}},
        {"a process list kind is unknown here", {m1 + processListFrame(1) + m2}, {{"12 " + gateEvent}}},
    };
    // The layout has to be passed here: the default one would read the server id as a text length.
    for (const auto& c : cases)
        EXPECT_EQ(feed(c.pieces, SupFrameLayout::Corporate), c.events) << c.name;
}
