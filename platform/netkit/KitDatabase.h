#pragma once
// The kit's lightweight-database messages (FORMATS.md): a client asks a
// database server to update or remove a row of a named table, or to query a
// table, and gets the table back. The caller's protocol bytes follow the id of
// the update and query requests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/netkit/BitStream.h"

namespace netkit
{
enum DatabaseId : uint8_t
{
    kIdDatabaseQueryRequest = 75,
    kIdDatabaseUpdateRow = 76,
    kIdDatabaseRemoveRow = 77,
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,
};

enum CellType : uint8_t
{
    kCellNumeric = 0,
    kCellString = 1,
    kCellBinary = 2,
};

struct DatabaseCell
{
    std::string column; // at most 64 bytes
    uint8_t type = kCellNumeric;
    bool isEmpty = true;
    double number = 0.0;
    std::string text;           // string cells
    std::vector<uint8_t> bytes; // binary cells

    void Clear()
    {
        isEmpty = true;
        number = 0.0;
        text.clear();
        bytes.clear();
    }
};

struct DatabaseRow
{
    uint32_t rowId = 0;
    std::vector<DatabaseCell> cells;
};

struct DatabaseTable
{
    std::vector<std::string> columns;
    std::vector<uint8_t> types;
    std::vector<DatabaseRow> rows;
};

struct DatabaseUpdate
{
    std::string table;
    std::string password;
    uint8_t mode = 1; // 1: update the row, or add it
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCell> cells;
};

// Requests, each a whole message with its id first.
void WriteQueryRequest(BitStream& out, const uint8_t protocol[3], const std::string& table,
                       const std::string& password);
void WriteUpdateRow(BitStream& out, const uint8_t protocol[3], const DatabaseUpdate& update);
void WriteRemoveRow(BitStream& out, const std::string& table, const std::string& password, uint32_t rowId);

// Readers for the server's side; the read position is after the id and, for
// the update and query, after the protocol bytes.
bool ReadQueryRequest(BitStream& in, std::string& table, std::string& password);
bool ReadUpdateRow(BitStream& in, DatabaseUpdate& update);

// The reply table, after its id. Counts are checked against the bytes left
// before anything is sized by them.
void WriteTable(BitStream& out, const DatabaseTable& table);
bool ReadTable(BitStream& in, DatabaseTable& table);
} // namespace netkit
