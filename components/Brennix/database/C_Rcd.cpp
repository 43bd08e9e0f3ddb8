#include "database/C_Rcd.h"

#include "database/DateValue.h"
#include "database/Variant.h"
#include "util/LittleEndian.h"

#include "mrv/platform/ComError.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstring>
#include <limits>

using mrv::platform::ComError;

namespace mrv::brennix {
namespace {

constexpr int kMaxNameLength = 80;
constexpr int kMaxCellLength = 2048;

// Reads little-endian values from a byte block; every read checks the end.
class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}
    bool atEnd() const { return pos_ >= data_.size(); }
    qsizetype left() const { return data_.size() - pos_; }
    template <typename T>
    bool read(T& value)
    {
        return le::take(data_, pos_, value);
    }
    bool readBytes(qsizetype n, QByteArray& out)
    {
        if (n < 0 || data_.size() - pos_ < n)
            return false;
        out = data_.mid(pos_, n);
        pos_ += n;
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

using le::put;

// Integers from the database come as 64-bit values; those that fit are kept
// as 32-bit ones, as the suite's variants and files know them.
QVariant normalised(const QVariant& v)
{
    if (v.isNull())
        return nullVariant();
    if (v.typeId() == QMetaType::LongLong) {
        const qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
            return QVariant(static_cast<int>(n));
        return QVariant(static_cast<double>(n));
    }
    return v;
}

bool writeVariant(QByteArray& out, const QVariant& v)
{
    const std::int16_t type = varTypeOf(v);
    switch (type) {
    case vtEmpty:
    case vtNull:
        put<std::int16_t>(out, type);
        return true;
    case vtInteger:
        put<std::int16_t>(out, type);
        put<std::int16_t>(out, static_cast<std::int16_t>(v.toInt()));
        return true;
    case vtBoolean:
        put<std::int16_t>(out, type);
        put<std::int16_t>(out, v.toBool() ? -1 : 0);
        return true;
    case vtLong:
        put<std::int16_t>(out, type);
        put<std::int32_t>(out, static_cast<std::int32_t>(v.toLongLong()));
        return true;
    case vtSingle:
        put<std::int16_t>(out, type);
        put<float>(out, v.toFloat());
        return true;
    case vtDouble:
        put<std::int16_t>(out, type);
        put<double>(out, v.toDouble());
        return true;
    case vtDate:
        put<std::int16_t>(out, type);
        put<double>(out, toDayNumber(v.toDateTime()));
        return true;
    case vtByte:
        put<std::int16_t>(out, type);
        out.append(static_cast<char>(v.value<uchar>()));
        return true;
    case vtString: {
        const QByteArray bytes = toAnsi(v.toString());
        if (bytes.size() > std::numeric_limits<std::int16_t>::max())
            return false;
        put<std::int16_t>(out, type);
        put<std::int16_t>(out, static_cast<std::int16_t>(bytes.size()));
        out.append(bytes);
        return true;
    }
    case vtByteArray: {
        const QByteArray bytes = v.toByteArray();
        put<std::int16_t>(out, type);
        put<std::int16_t>(out, 1);
        put<std::int32_t>(out, static_cast<std::int32_t>(bytes.size()));
        put<std::int32_t>(out, 0);
        out.append(bytes);
        return true;
    }
    default:
        return false;
    }
}

bool readVariant(Reader& in, QVariant& v)
{
    std::int16_t type = 0;
    if (!in.read(type))
        return false;
    switch (type) {
    case vtEmpty:
        v = emptyVariant();
        return true;
    case vtNull:
        v = nullVariant();
        return true;
    case vtInteger: {
        std::int16_t x = 0;
        if (!in.read(x))
            return false;
        v = QVariant::fromValue<short>(x);
        return true;
    }
    case vtBoolean: {
        std::int16_t x = 0;
        if (!in.read(x))
            return false;
        v = QVariant(x != 0);
        return true;
    }
    case vtLong: {
        std::int32_t x = 0;
        if (!in.read(x))
            return false;
        v = QVariant(static_cast<int>(x));
        return true;
    }
    case vtSingle: {
        float x = 0;
        if (!in.read(x))
            return false;
        v = QVariant(x);
        return true;
    }
    case vtDouble: {
        double x = 0;
        if (!in.read(x))
            return false;
        v = QVariant(x);
        return true;
    }
    case vtCurrency: {
        std::int64_t x = 0;
        if (!in.read(x))
            return false;
        v = QVariant(static_cast<double>(x) / 10000.0);
        return true;
    }
    case vtDate: {
        double x = 0;
        if (!in.read(x))
            return false;
        v = QVariant(fromDayNumber(x));
        return true;
    }
    case vtByte: {
        std::uint8_t x = 0;
        if (!in.read(x))
            return false;
        v = QVariant::fromValue<uchar>(x);
        return true;
    }
    case vtString: {
        std::int16_t n = 0;
        QByteArray bytes;
        if (!in.read(n) || !in.readBytes(n, bytes))
            return false;
        v = QVariant(fromAnsi(bytes));
        return true;
    }
    case vtByteArray: {
        std::int16_t dims = 0;
        std::int32_t count = 0, lower = 0;
        QByteArray bytes;
        if (!in.read(dims) || dims != 1 || !in.read(count) || !in.read(lower) || !in.readBytes(count, bytes))
            return false;
        v = QVariant(bytes);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

C_Rcd::C_Rcd() = default;

C_Rcd::~C_Rcd() { channel_.closeChannel(); }

void C_Rcd::clearResult()
{
    names_.clear();
    cells_.clear();
    fieldCount_ = cellCount_ = rowCount_ = cursor_ = 0;
    eof_ = true;
}

void C_Rcd::requireOpenLocal() const
{
    if (!localOpen_)
        throw ComError(3704, "Operation is not allowed when the object is closed.");
}

QVariant C_Rcd::state() const
{
    if (decoded_)
        return QVariant::fromValue<short>(remoteState_);
    return QVariant(static_cast<int>(localOpen_ ? 1 : 0));
}

QVariant C_Rcd::Values(const QVariant& idx) const
{
    if (eof_ || fieldCount_ <= 0)
        return emptyVariant();
    qsizetype field = -1;
    if (idx.typeId() == QMetaType::QString) {
        const QString name = idx.toString();
        for (qsizetype i = 0; i < names_.size(); ++i) {
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
                field = i;
                break;
            }
        }
        if (field < 0)
            return emptyVariant();
    } else {
        bool ok = false;
        field = idx.toLongLong(&ok);
        if (!ok || field < 0 || field >= fieldCount_)
            return emptyVariant();
    }
    const qsizetype cell = cursor_ + field;
    if (cell < 0 || cell >= cells_.size())
        return emptyVariant();
    return cells_[cell];
}

bool C_Rcd::RECEOF() const
{
    if (!decoded_ && !localOpen_)
        return false; // a closed recordset cannot tell
    return eof_;
}

std::int16_t C_Rcd::RecordCount() const
{
    if (!decoded_)
        requireOpenLocal();
    if (rowCount_ > std::numeric_limits<std::int16_t>::max())
        throw ComError(6, "Overflow");
    return static_cast<std::int16_t>(rowCount_);
}

void C_Rcd::MoveNext()
{
    if (!decoded_) {
        requireOpenLocal();
        if (eof_)
            throw ComError(3021, "Either BOF or EOF is True, or the current record has been deleted.");
    }
    cursor_ += fieldCount_;
    if (cursor_ >= cellCount_)
        eof_ = true;
}

void C_Rcd::MoveFirst()
{
    if (!decoded_) {
        requireOpenLocal();
        if (rowCount_ == 0)
            throw ComError(3021, "Either BOF or EOF is True, or the current record has been deleted.");
    }
    cursor_ = 0;
    if (rowCount_ > 0)
        eof_ = false;
}

std::int16_t C_Rcd::FieldsCount() const
{
    if (!decoded_)
        requireOpenLocal();
    return static_cast<std::int16_t>(fieldCount_);
}

QString C_Rcd::FieldName(std::int16_t idx) const
{
    if (!decoded_)
        requireOpenLocal();
    if (idx < 0 || idx >= names_.size())
        throw ComError(9, "Subscript out of range");
    return names_[idx];
}

std::int32_t C_Rcd::OpenRcd(const Sql& l_arg, C_DBConnection& p_DB, int)
{
    lastError_.clear();
    if (p_DB.Remote()) {
        clearResult();
        decoded_ = true;
        localOpen_ = false;
        channel_.setRemoteHost(p_DB.RemoteHost());
        channel_.setRemotePort(p_DB.RemotePort());
        channel_.setRemotePassword(p_DB.RemotePassword());
        std::int32_t result = -1;
        if (channel_.SendCommand(0, l_arg.render()) == 0) {
            if (DecodeResult(channel_.replyData())) {
                remoteState_ = 1;
                result = 0;
            } else if (const QByteArray& reply = channel_.replyData();
                       reply.size() >= 4 && le::get<std::int32_t>(reply, 0) == -1) {
                const QString reason = refusalReason(reply, 4);
                lastError_ = reason.isEmpty() ? QStringLiteral("the server refused the query")
                                              : QStringLiteral("the server refused the query: ") + reason;
            } else {
                lastError_ = QStringLiteral("malformed result from the server");
            }
        } else {
            result = channel_.lastRefused() ? -2 : -1;
            lastError_ = result == -2 ? QStringLiteral("the server refused the query")
                                      : QStringLiteral("no result from the server");
        }
        if (result != 0)
            clearResult();
        channel_.closeChannel();
        return result;
    }

    decoded_ = false;
    localOpen_ = false;
    clearResult();
    SqlConnectionPtr connection = p_DB.ADODBConnection();
    if (!connection->isOpen()) {
        lastError_ = QStringLiteral("the database is not open");
        return -1;
    }
    QSqlQuery query(connection->database());
    query.setForwardOnly(true);
    if (!l_arg.prepare(query, &lastError_))
        return -1;
    if (!query.exec()) {
        lastError_ = query.lastError().text();
        return -1;
    }
    const QSqlRecord record = query.record();
    fieldCount_ = record.count();
    for (int i = 0; i < fieldCount_; ++i)
        names_.append(record.fieldName(i));
    while (query.next()) {
        for (int i = 0; i < fieldCount_; ++i)
            cells_.append(normalised(query.value(i)));
        ++rowCount_;
    }
    if (query.lastError().isValid()) {
        lastError_ = query.lastError().text();
        clearResult();
        return -1;
    }
    cellCount_ = static_cast<std::int32_t>(cells_.size());
    eof_ = rowCount_ == 0;
    localOpen_ = true;
    return 0;
}

bool C_Rcd::DecodeResult(const QByteArray& data)
{
    clearResult();
    decoded_ = true;
    localOpen_ = false;
    Reader in(data);
    std::int16_t f = 0, n = 0;
    if (!in.read(f) || !in.read(n) || n == -1 || f < 0)
        return false;
    std::int32_t rows = 0, cells = 0;
    if (n < -1) {
        rows = -static_cast<std::int32_t>(n) - 1;
        cells = f * rows;
    } else {
        cells = n;
        rows = f > 0 ? n / f : 0;
    }
    if (rows == 0)
        return true; // no rows: nothing more is read
    for (int i = 0; i < f; ++i) {
        std::int16_t len = 0;
        QByteArray name;
        if (!in.read(len) || len < 0 || len > kMaxNameLength || !in.readBytes(len, name)) {
            clearResult();
            return false;
        }
        names_.append(fromAnsi(name));
    }
    // The counts are the server's word; the cells are only as many as the
    // bytes that came (at least one each), so no room is set aside for more.
    cells_.reserve(std::min<qsizetype>(cells, in.left()));
    while (!in.atEnd() && cells_.size() < cells) {
        std::uint8_t type = 0;
        QVariant v;
        bool ok = in.read(type);
        switch (type) {
        case 1:
            v = nullVariant();
            break;
        case 2: {
            std::int16_t x = 0;
            ok = ok && in.read(x);
            v = QVariant::fromValue<short>(x);
            break;
        }
        case 3: {
            std::int32_t x = 0;
            ok = ok && in.read(x);
            v = QVariant(static_cast<int>(x));
            break;
        }
        case 4: {
            float x = 0;
            ok = ok && in.read(x);
            v = QVariant(x);
            break;
        }
        case 5: {
            double x = 0;
            ok = ok && in.read(x);
            v = QVariant(x);
            break;
        }
        case 8:
        case 255: {
            std::int16_t len = 0;
            QByteArray bytes;
            ok = ok && in.read(len) && len >= 0 && len <= kMaxCellLength && in.readBytes(len, bytes);
            if (type == 8)
                v = QVariant(fromAnsi(bytes));
            else
                v = len == 0 ? QVariant(0) : QVariant(bytes);
            break;
        }
        case 11: {
            std::uint8_t x = 0;
            ok = ok && in.read(x);
            v = QVariant(x != 0);
            break;
        }
        case 17: {
            std::uint8_t x = 0;
            ok = ok && in.read(x);
            v = QVariant::fromValue<uchar>(x);
            break;
        }
        default:
            ok = false;
        }
        if (!ok) {
            clearResult();
            return false;
        }
        cells_.append(v);
    }
    // A result whose data ends before its announced cells is cut off.
    if (cells_.size() < cells) {
        clearResult();
        return false;
    }
    fieldCount_ = f;
    cellCount_ = cells;
    rowCount_ = rows;
    cursor_ = 0;
    eof_ = false;
    return true;
}

void C_Rcd::CloseRcd()
{
    remoteState_ = 0;
    localOpen_ = false;
    names_.clear();
    cells_.clear();
}

std::int16_t C_Rcd::SaveRcdToFile(const QString& pfilename) const
{
    QByteArray out;
    put<std::int16_t>(out, static_cast<std::int16_t>(fieldCount_));
    for (const QString& name : names_) {
        const QByteArray bytes = toAnsi(name);
        put<std::int16_t>(out, static_cast<std::int16_t>(bytes.size()));
        out.append(bytes);
    }
    put<std::int32_t>(out, static_cast<std::int32_t>(cells_.size()));
    for (const QVariant& cell : cells_)
        if (!writeVariant(out, cell))
            return -1;
    QFile::remove(pfilename);
    QFile file(pfilename);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return -1;
    return 0;
}

std::int16_t C_Rcd::LoadRcdFromFile(const QString& pfilename)
{
    clearResult();
    QFile file(pfilename);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    Reader in(data);
    std::int16_t f = 0;
    std::int32_t count = 0;
    bool ok = in.read(f) && f > 0;
    QStringList names;
    for (int i = 0; ok && i < f; ++i) {
        std::int16_t len = 0;
        QByteArray name;
        ok = in.read(len) && (len <= 0 || in.readBytes(len, name));
        names.append(fromAnsi(name));
    }
    ok = ok && in.read(count) && count >= 0;
    QList<QVariant> cells;
    for (std::int32_t i = 0; ok && i < count; ++i) {
        QVariant v;
        ok = readVariant(in, v);
        cells.append(v);
    }
    if (!ok)
        return -1;
    names_ = names;
    cells_ = cells;
    fieldCount_ = f;
    cellCount_ = count;
    rowCount_ = count / f;
    cursor_ = 0;
    eof_ = rowCount_ == 0;
    decoded_ = true;
    localOpen_ = false;
    return 0;
}

} // namespace mrv::brennix
