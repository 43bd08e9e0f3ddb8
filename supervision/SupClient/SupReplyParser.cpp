#include "SupReplyParser.h"

#include "SupItem.h"

#include "util/LittleEndian.h"

#include "mrv/platform/Text.h"

#include <QStringList>

namespace mrv::supervision {

namespace le = mrv::brennix::le;

bool DecodeSupItem(const QByteArray& text, const QString& decimalSeparator, SupEvent& out)
{
    const QString s = QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string_view(text.constData(), text.size())));
    const QStringList f = s.split(QLatin1Char('#'));
    if (f.size() < 6)
        return false;
    SupEvent e = out;
    if (!ItemTimeStamp(f[5], decimalSeparator, e.MsgTm))
        return false;
    if (!ParseByteField(f[0], e.Procid) || !ParseByteField(f[1], e.msgType))
        return false;
    e.desc = f[3];
    e.MsgInfo = f[4];
    out = e;
    return true;
}

namespace {

enum class Walk { Done, Unfinished, Drop };

// The frame starting at `p` of `buf`: its end in `end`, or Unfinished when its
// bytes are not all there (IdxToNext set to the bytes known to be missing,
// 0 while a header is cut), or Drop for a frame the stream cannot continue
// after. `events` gets its events when it is complete.
struct FrameWalker {
    c_Server& s;
    const QByteArray& buf;
    SupFrameLayout layout;
    const QString& sep;
    QList<SupEvent>& events;

    qint64 n() const { return buf.size(); }

    // Walks `count` state records from `q`; false when one is cut (q is
    // then where it starts or its missing end).
    Walk records(qint64& q, int count, int& walked)
    {
        for (walked = 0; walked < count; ++walked) {
            s.CurrentState = static_cast<quint8>(walked + 1);
            if (q + 4 > n()) {
                s.IdxToNext = 0;
                return Walk::Unfinished;
            }
            const qint32 len = le::get<qint32>(buf, q);
            if (len < 0 || len > kMaxSupFrameText)
                return Walk::Drop;
            q += 5 + qint64(len);
            if (q > n()) {
                s.IdxToNext = static_cast<qint32>(q - n());
                return Walk::Unfinished;
            }
        }
        s.CurrentState = static_cast<quint8>(count + 1);
        return Walk::Done;
    }

    // The records of a complete state frame from `q`; stops at the first
    // record whose item cannot be decoded.
    void stateEvents(qint64 q, int count, qint32 relayedId)
    {
        for (int k = 0; k < count; ++k) {
            const qint32 len = le::get<qint32>(buf, q);
            SupEvent e;
            e.kind = SupEvent::ServerState;
            e.relayedId = relayedId;
            e.state = static_cast<quint8>(buf[q + 4]);
            if (!DecodeSupItem(buf.mid(q + 5, len), sep, e))
                return;
            events << e;
            q += 5 + qint64(len);
        }
    }

    void messageEvent(qint64 at, qint32 len, qint32 relayedId)
    {
        SupEvent e;
        e.kind = SupEvent::Message;
        e.relayedId = relayedId;
        if (DecodeSupItem(buf.mid(at, len), sep, e))
            events << e;
    }

    Walk frame(qint64 p, qint64& end)
    {
        const bool corp = layout == SupFrameLayout::Corporate;
        const int type = static_cast<quint8>(buf[p]);
        s.ItemIniPos = static_cast<qint32>(p);
        s.LastMsgType = static_cast<qint16>(type);
        s.ItemEndPos = static_cast<qint32>(p);
        s.IdxToNext = 0;
        if (type == 0 || (!corp && (type == 5 || type == 7))) {
            // A message, or a keep-alive answer or process list that this
            // client never decodes but must step over by its length: reading
            // the rest as frames would put the stream out of step.
            const int head = corp ? 9 : 5;
            if (p + head > n())
                return Walk::Unfinished;
            const qint32 len = le::get<qint32>(buf, p + head - 4);
            if (len < 0 || len > kMaxSupFrameText)
                return Walk::Drop;
            end = p + head + qint64(len);
            s.ItemEndPos = static_cast<qint32>(std::min<qint64>(end, INT32_MAX));
            if (end > n()) {
                s.IdxToNext = static_cast<qint32>(std::min<qint64>(end - n(), INT32_MAX));
                return Walk::Unfinished;
            }
            if (type == 0)
                messageEvent(p + head, len, corp ? le::get<qint32>(buf, p + 1) : 0);
            return Walk::Done;
        }
        if (type == 1) {
            const int head = corp ? 6 : 2;
            if (p + head > n())
                return Walk::Unfinished;
            const int count = static_cast<quint8>(buf[p + head - 1]);
            s.NumStates = static_cast<quint8>(count);
            qint64 q = p + head;
            int walked = 0;
            const Walk w = records(q, count, walked);
            s.ItemEndPos = static_cast<qint32>(std::min<qint64>(q, INT32_MAX));
            if (w != Walk::Done)
                return w;
            end = q;
            stateEvents(p + head, count, corp ? le::get<qint32>(buf, p + 1) : 0);
            return Walk::Done;
        }
        if (corp && type == 2) {
            SupEvent e;
            e.kind = SupEvent::RefreshConf;
            events << e;
            end = p + 1;
            return Walk::Done;
        }
        return Walk::Drop;
    }
};

} // namespace

QList<SupEvent> ParseSupArrival(c_Server& s, const QByteArray& piece, SupFrameLayout layout,
                                const QString& decimalSeparator)
{
    QList<SupEvent> events;
    if (s.Buffersz == -1)
        s.Buffer = piece;
    else
        s.Buffer += piece;
    s.Buffersz = static_cast<qint32>(s.Buffer.size());
    // The held bytes always start with a frame: an unfinished frame is walked
    // again from its first byte once more bytes are there.
    FrameWalker w{s, s.Buffer, layout, decimalSeparator, events};
    qint64 p = 0;
    while (p < s.Buffer.size()) {
        qint64 end = p;
        const Walk r = w.frame(p, end);
        if (r == Walk::Drop) {
            // A frame of an unknown kind: nothing after it can be trusted to
            // start a frame; the next piece does.
            s.ResetReceiveState();
            return events;
        }
        if (r == Walk::Unfinished) {
            s.Buffer = s.Buffer.mid(p);
            s.Buffersz = static_cast<qint32>(s.Buffer.size());
            s.ItemEndPos -= static_cast<qint32>(p);
            s.ItemIniPos = 0;
            s.ItemStart = 1;
            return events;
        }
        p = end;
    }
    s.ResetReceiveState();
    return events;
}

} // namespace mrv::supervision
