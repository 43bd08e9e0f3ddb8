#pragma once
// The read-only query object of the suite: runs one SELECT on a
// C_DBConnection and walks the rows. Locally the rows are read from the
// database; remotely the query travels as command 0 and the whole result
// comes back in one reply, which is decoded into field names and a flat
// array of cells (field f of row r is cell r * F + f). A result can be saved
// to a result file and loaded back.
#include "channel/RemoteChannel.h"
#include "database/C_DBConnection.h"
#include "database/Sql.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace mrv::brennix {

class C_Rcd {
public:
    C_Rcd();
    ~C_Rcd();

    std::int32_t ResponseCode() const { return channel_.ResponseCode(); }
    // The remote state (16-bit) for a decoded result, else the local
    // recordset's state (32-bit: 1 open, 0 closed).
    QVariant state() const;
    // A field of the current row by name (without case) or number from 0;
    // Empty when there is none.
    QVariant Values(const QVariant& idx) const;
    QVariant operator[](const QVariant& idx) const { return Values(idx); }
    QVariant operator[](const char* name) const { return Values(QString::fromUtf8(name)); }
    QVariant operator[](int field) const { return Values(field); }
    bool RECEOF() const;
    // Rows; a local count above 32767 raises ComError (overflow).
    std::int16_t RecordCount() const;
    void setPassword(const QString& password) { channel_.setPassword(password); }
    // Local: raise ComError when the recordset is closed or already at its end.
    void MoveNext();
    void MoveFirst();
    // 0 success, -1 failure, -2 refused by the server.
    std::int32_t OpenRcd(const Sql& l_arg, C_DBConnection& p_DB, int p_CursorType = 3);
    void CloseRcd();
    std::int16_t SaveRcdToFile(const QString& pfilename) const;
    std::int16_t LoadRcdFromFile(const QString& pfilename);
    std::int16_t FieldsCount() const;
    // Raises ComError for a number outside 0 .. FieldsCount() - 1.
    QString FieldName(std::int16_t idx) const;

    // Decodes a remote result set (the unscrambled reply data of command 0)
    // into this object; false when it is malformed (the object then holds no
    // result).
    bool DecodeResult(const QByteArray& data);
    // Description of the last failure of OpenRcd (for diagnostics).
    const QString& lastError() const { return lastError_; }

private:
    class Channel : public RemoteChannel {
    protected:
        bool acceptsReplyCode(std::int32_t code) const override { return code == 0; }
        bool decodesReply() const override { return true; }
    };

    void clearResult();
    void requireOpenLocal() const;

    Channel channel_;
    bool decoded_ = false;    // the result is a decoded one (remote or loaded)
    bool localOpen_ = false;  // a local result is open
    std::int16_t remoteState_ = 0;
    QStringList names_;
    QList<QVariant> cells_;
    std::int32_t fieldCount_ = 0;
    std::int32_t cellCount_ = 0;
    std::int32_t rowCount_ = 0;
    std::int32_t cursor_ = 0;
    bool eof_ = true;
    QString lastError_;
};

} // namespace mrv::brennix
