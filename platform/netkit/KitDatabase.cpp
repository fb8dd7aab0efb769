/*
 * Turns database requests and reply tables into bit-stream messages and back. The request writers
 * put the message id first, while the readers start after it, so the caller must already have
 * consumed the id and any protocol bytes. Texts and values go through shared helpers, which must
 * stay mirror images of each other because fields carry no tags: order and width alone give them
 * meaning. A value is written without its type, so the reader has to set the cell's type before
 * calling ReadValue. Readers return false at the first bad field, which can leave the output
 * partly filled and the stream part-way through.
 */
#include "platform/netkit/KitDatabase.h"

#include <cstring>

namespace netkit
{
namespace
{
bool ReadText(BitStream& in, std::string& out)
{
    std::vector<char> buffer;
    uint16_t length = 0;
    // The length is only peeked at: the position goes back so that ReadCompressedString can read
    // the text from its start.
    const size_t at = in.GetReadOffset();
    if (!in.ReadUInt16(length))
        return false;
    in.SetReadOffset(at);
    // The text's bits must be there before its buffer is sized.
    if (in.GetNumberOfUnreadBits() < 17 + static_cast<size_t>(length) * 7)
        return false;
    buffer.resize(static_cast<size_t>(length) + 1);
    if (!in.ReadCompressedString(buffer.data(), buffer.size()))
        return false;
    // Assigned by length, not as a C string, so NUL bytes inside the text survive.
    out.assign(buffer.data(), length);
    return true;
}

void WriteDouble(BitStream& out, double v)
{
    uint64_t bits = 0;
    // Copies the bit pattern, so infinities, NaN payloads and negative zero cross unchanged.
    memcpy(&bits, &v, 8);
    out.WriteUInt64(bits);
}

bool ReadDouble(BitStream& in, double& v)
{
    uint64_t bits = 0;
    if (!in.ReadUInt64(bits))
        return false;
    memcpy(&v, &bits, 8);
    return true;
}

void WriteValue(BitStream& out, const DatabaseCell& c)
{
    // The leading bit says whether a value follows; an empty cell costs just this one bit.
    out.WriteBit(!c.isEmpty);
    if (c.isEmpty)
        return;
    switch (c.type)
    {
    case kCellNumeric:
        WriteDouble(out, c.number);
        break;
    case kCellString:
        out.WriteCompressedString(c.text);
        break;
    default:
        out.WriteUInt32(static_cast<uint32_t>(c.bytes.size()));
        if (!c.bytes.empty())
            out.WriteBytes(c.bytes.data(), c.bytes.size());
        break;
    }
}

bool ReadValue(BitStream& in, DatabaseCell& c)
{
    bool present = false;
    if (!in.ReadBit(present))
        return false;
    c.isEmpty = !present;
    if (!present)
        return true;
    switch (c.type)
    {
    case kCellNumeric:
        return ReadDouble(in, c.number);
    case kCellString:
        return ReadText(in, c.text);
    case kCellBinary:
    {
        uint32_t size = 0;
        // The size is compared with the whole bytes left before the resize, so a short message
        // cannot ask for a large buffer. With 79 bits left, at most 9 bytes are accepted.
        if (!in.ReadUInt32(size) || in.GetNumberOfUnreadBits() / 8 < size)
            return false;
        c.bytes.resize(size);
        return size == 0 || in.ReadBytes(c.bytes.data(), size);
    }
    default:
        return false;
    }
}
} // namespace

void WriteQueryRequest(BitStream& out, const uint8_t protocol[3], const std::string& table, const std::string& password)
{
    out.WriteUInt8(kIdDatabaseQueryRequest);
    out.WriteBytes(protocol, 3);
    out.WriteCompressedString(table);
    out.WriteCompressedString(password);
    out.WriteUInt16(0); // all columns
    out.WriteUInt16(0); // no filters
    out.WriteUInt16(0); // no row ids
}

void WriteUpdateRow(BitStream& out, const uint8_t protocol[3], const DatabaseUpdate& u)
{
    out.WriteUInt8(kIdDatabaseUpdateRow);
    out.WriteBytes(protocol, 3);
    out.WriteCompressedString(u.table);
    out.WriteCompressedString(u.password);
    out.WriteUInt8(u.mode);
    out.WriteBit(u.hasRowId);
    if (u.hasRowId)
        out.WriteUInt32(u.rowId);
    out.WriteUInt8(static_cast<uint8_t>(u.cells.size()));
    for (const DatabaseCell& c : u.cells)
    {
        out.WriteCompressedString(c.column);
        out.WriteUInt8(c.type);
        WriteValue(out, c);
    }
}

void WriteRemoveRow(BitStream& out, const std::string& table, const std::string& password, uint32_t rowId)
{
    // Unlike the other two requests, this one has no protocol bytes between the id and the table
    // name.
    out.WriteUInt8(kIdDatabaseRemoveRow);
    out.WriteCompressedString(table);
    out.WriteCompressedString(password);
    out.WriteUInt32(rowId);
}

bool ReadQueryRequest(BitStream& in, std::string& table, std::string& password)
{
    uint16_t columns = 0, filters = 0, rows = 0;
    return ReadText(in, table) && ReadText(in, password) && in.ReadUInt16(columns) && in.ReadUInt16(filters) &&
           in.ReadUInt16(rows);
}

bool ReadUpdateRow(BitStream& in, DatabaseUpdate& u)
{
    // Clears what an earlier use left behind, above all the cells, which are appended below.
    u = DatabaseUpdate();
    uint8_t count = 0;
    if (!ReadText(in, u.table) || !ReadText(in, u.password) || !in.ReadUInt8(u.mode) || !in.ReadBit(u.hasRowId))
        return false;
    if (u.hasRowId && !in.ReadUInt32(u.rowId))
        return false;
    if (!in.ReadUInt8(count))
        return false;
    for (uint8_t i = 0; i < count; ++i)
    {
        DatabaseCell c;
        // The type is read before ReadValue because that call picks its decoding from it.
        if (!ReadText(in, c.column) || c.column.size() > 64 || !in.ReadUInt8(c.type) || !ReadValue(in, c))
            return false;
        u.cells.push_back(std::move(c));
    }
    return true;
}

void WriteTable(BitStream& out, const DatabaseTable& t)
{
    out.WriteUInt16(static_cast<uint16_t>(t.columns.size()));
    for (size_t i = 0; i < t.columns.size(); ++i)
    {
        out.WriteCompressedString(t.columns[i]);
        out.WriteUInt8(i < t.types.size() ? t.types[i] : static_cast<uint8_t>(kCellNumeric));
    }
    out.WriteUInt32(static_cast<uint32_t>(t.rows.size()));
    for (const DatabaseRow& r : t.rows)
    {
        out.WriteUInt32(r.rowId);
        for (size_t i = 0; i < t.columns.size(); ++i)
        {
            // A row shorter than the column list is padded with empty cells, so each row carries
            // exactly one value per column.
            DatabaseCell c = i < r.cells.size() ? r.cells[i] : DatabaseCell();
            // The column's type overrides the cell's own, since ReadTable decodes each value by
            // its column.
            c.type = i < t.types.size() ? t.types[i] : static_cast<uint8_t>(kCellNumeric);
            WriteValue(out, c);
        }
    }
}

bool ReadTable(BitStream& in, DatabaseTable& t)
{
    t = DatabaseTable();
    uint16_t columns = 0;
    if (!in.ReadUInt16(columns))
        return false;
    // Every column takes at least 25 bits (an empty name and its type).
    if (in.GetNumberOfUnreadBits() / 25 < columns)
        return false;
    for (uint16_t i = 0; i < columns; ++i)
    {
        std::string name;
        uint8_t type = 0;
        if (!ReadText(in, name) || !in.ReadUInt8(type) || type > kCellBinary)
            return false;
        t.columns.push_back(std::move(name));
        t.types.push_back(type);
    }
    uint32_t rows = 0;
    if (!in.ReadUInt32(rows))
        return false;
    // Every row takes at least its id and one bit per column.
    const size_t rowBits = 32 + static_cast<size_t>(columns);
    // With 3 columns a row takes at least 32 + 3 = 35 bits, so 700 unread bits admit at most 20
    // rows. Dividing avoids overflow in rows * rowBits.
    if (in.GetNumberOfUnreadBits() / rowBits < rows)
        return false;
    for (uint32_t r = 0; r < rows; ++r)
    {
        DatabaseRow row;
        if (!in.ReadUInt32(row.rowId))
            return false;
        row.cells.resize(columns);
        for (uint16_t i = 0; i < columns; ++i)
        {
            // Name and type are not repeated per row on the wire, so they are copied from the
            // header; ReadValue needs the type set first.
            row.cells[i].column = t.columns[i];
            row.cells[i].type = t.types[i];
            if (!ReadValue(in, row.cells[i]))
                return false;
        }
        t.rows.push_back(std::move(row));
    }
    return true;
}
} // namespace netkit
