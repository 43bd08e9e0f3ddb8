#pragma once
// The frames a supervision service sends its clients, cut into pieces as the
// socket hands them over: the parser keeps the bytes of an unfinished frame
// in the server's receive state and gives back, in stream order, the events
// of every frame completed by a piece.
//
// Frames (integers little-endian, lengths signed 32-bit):
//   MESSAGE      0, len, item text
//   SERVERSTATE  1, count (byte), count records of len, state byte, item text
//   keep-alive answer 5 and process list 7: type, len, len bytes (skipped)
// The corporate layout carries the relayed server's id after the type byte
// (MESSAGE 0, id, len, text; SERVERSTATE 1, id, count, records) and adds
// REFRESH_CONF, the single byte 2.
// Any other type, a negative length or one above kMaxSupFrameText drops
// everything held: the next piece starts with a frame. (The service's texts
// are a few kilobytes at most; a peer announcing more would have the client
// hold whatever it sends.)
//
// Item text: Procid#msgType#MsgCode#desc#MsgInfo#time in Windows-1252, the
// time an OLE automation date written with the service's decimal separator.
#include "c_Server.h"

#include <QList>
#include <QString>

namespace mrv::supervision {

inline constexpr qint32 kMaxSupFrameText = 1 << 20;

struct SupEvent {
    enum Kind { Message, ServerState, RefreshConf };
    Kind kind = Message;
    qint32 relayedId = 0; // the relayed server (corporate frames only)
    quint8 Procid = 0;
    quint8 state = 0;
    quint8 msgType = 0;
    QString desc;
    QString MsgTm; // "yyyymmddhhmmss"
    QString MsgInfo;
};

enum class SupFrameLayout { Server, Corporate };

// Decodes an item text; false for one with fewer than six fields, a byte
// field that is no number from 0 to 255 or a time that is no number.
bool DecodeSupItem(const QByteArray& text, const QString& decimalSeparator, SupEvent& out);

// Appends `piece` to the server's held bytes and returns the events of the
// frames it completes. A state frame raises its records only once the whole
// frame is there; one whose item text cannot be decoded keeps the events of
// the records before it and drops the rest.
QList<SupEvent> ParseSupArrival(c_Server& server, const QByteArray& piece, SupFrameLayout layout,
                                const QString& decimalSeparator);

} // namespace mrv::supervision
