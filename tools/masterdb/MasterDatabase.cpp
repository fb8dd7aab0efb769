/*
 * Turns CSV text into tables and tables into an SQLite file. The parser guarantees that every row
 * is as wide as its header, and the writer relies on this when it indexes cells by column. Files
 * are sorted before they are read and tables before they are written, so directory order has no
 * effect on the result. The database is built under a temporary name and renamed to its final path
 * only once it is committed and closed.
 */
#include "tools/masterdb/MasterDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace masterdb
{
namespace
{
// Makes an SQL identifier of any name by doubling the quotes inside it: a"b becomes "a""b".
std::string Quote(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Accepts an optional minus and one to nine digits, which keeps the later std::stoll far from
// overflow. A lone "-" fails, a ten-digit number is bound as text, and "007" passes and is stored
// as 7.
bool IsDecimal(const std::string& s)
{
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size() || s.size() - i > 9)
        return false;
    return std::all_of(s.begin() + long(i), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

bool ParseCsv(const std::string& text, Table& table, std::string& error)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields;
    std::string field;
    // `any` tells a blank line, which is skipped, from a line whose content is empty: a line
    // holding just "" is a row with one empty field.
    bool quoted = false, any = false;
    // `line` also counts the newlines inside quoted fields, while `startLine` stays where the
    // current row began, so messages point at the row's first line.
    int line = 1, startLine = 1;
    std::vector<int> lineNumbers;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (quoted)
        {
            // The doubled quote has to be tested before the closing quote, or "" would end the
            // field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            {
                field += '"';
                ++i;
            }
            else if (c == '"')
                quoted = false;
            else
            {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only when nothing has been collected yet; in ab"c it is an
        // ordinary character.
        if (c == '"' && field.empty())
        {
            quoted = true;
            any = true;
        }
        else if (c == ',')
        {
            fields.push_back(field);
            field.clear();
            any = true;
        }
        else if (c == '\r')
            continue;
        else if (c == '\n')
        {
            if (any || !field.empty())
            {
                fields.push_back(field);
                lines.push_back(fields);
                lineNumbers.push_back(startLine);
            }
            fields.clear();
            field.clear();
            any = false;
            startLine = ++line;
        }
        else
        {
            field += c;
            any = true;
        }
    }
    if (quoted)
    {
        error = "line " + std::to_string(startLine) + ": unterminated quote";
        return false;
    }
    // The last row may end without a newline.
    if (any || !field.empty())
    {
        fields.push_back(field);
        lines.push_back(fields);
        lineNumbers.push_back(startLine);
    }
    if (lines.empty())
    {
        error = "line 1: no header";
        return false;
    }
    // `table.name` is left alone, which lets the folder reader set it before parsing.
    table.columns = lines[0];
    table.rows.clear();
    for (size_t r = 1; r < lines.size(); ++r)
    {
        if (lines[r].size() != table.columns.size())
        {
            error = "line " + std::to_string(lineNumbers[r]) + ": " + std::to_string(lines[r].size()) +
                    " fields where the header has " + std::to_string(table.columns.size());
            return false;
        }
        table.rows.push_back(lines[r]);
    }
    return true;
}

bool ReadCsvFolder(const std::string& folder, std::vector<Table>& tables, std::string& error)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // If the folder cannot be opened, `ec` is set and the loop runs zero times; the reason is
    // reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".csv")
            files.push_back(entry.path());
    if (ec)
    {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Table table;
        table.name = file.stem().string();
        // "unreadable" is used when no parse message was written, which relies on `error` being
        // empty on entry.
        if (!in || !ParseCsv(text.str(), table, error))
        {
            error = file.string() + ": " + (error.empty() ? "unreadable" : error);
            return false;
        }
        tables.push_back(std::move(table));
    }
    return true;
}

bool WriteDatabase(const std::string& path, std::vector<Table> tables, std::string& error)
{
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.name < b.name; });
    std::string temporary = path + ".tmp";
    // SQLite would open a leftover file and keep its tables, and CREATE TABLE would then fail on
    // the same names.
    std::remove(temporary.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(temporary.c_str(), &db) != SQLITE_OK)
    {
        error = temporary + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        // A failed open can still hand back a handle that must be closed; closing null does
        // nothing.
        sqlite3_close(db);
        return false;
    }
    auto exec = [&](const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        error = message ? message : "SQL error";
        sqlite3_free(message);
        return false;
    };
    // The page size must be set before the first table is created. With the journal off there is
    // no rollback, so a failed build is discarded by deleting the temporary file.
    bool ok = exec("PRAGMA journal_mode = OFF; PRAGMA page_size = 4096; BEGIN;");
    for (const Table& table : tables)
    {
        if (!ok)
            break;
        std::string create = "CREATE TABLE " + Quote(table.name) + " (";
        std::string insert = "INSERT INTO " + Quote(table.name) + " VALUES (";
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            // Only the first column gets a type, as in ("id" INTEGER, "name"); the others have
            // none, so SQLite keeps their values as they are bound.
            create += (c ? ", " : "") + Quote(table.columns[c]) + (c == 0 ? " INTEGER" : "");
            insert += c ? ", ?" : "?";
        }
        ok = exec(create + ")");
        sqlite3_stmt* st = nullptr;
        // Preparing the insert needs the table to exist already, so it follows the create.
        if (ok && sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr) != SQLITE_OK)
        {
            error = sqlite3_errmsg(db);
            ok = false;
        }
        for (size_t r = 0; ok && r < table.rows.size(); ++r)
        {
            // A statement that has been stepped must be reset before it takes new bindings. Every
            // column is bound again, so nothing carries over from the previous row.
            sqlite3_reset(st);
            for (size_t c = 0; c < table.columns.size(); ++c)
            {
                const std::string& cell = table.rows[r][c];
                int at = int(c) + 1;
                if (cell.empty())
                    sqlite3_bind_null(st, at);
                else if (IsDecimal(cell))
                    sqlite3_bind_int64(st, at, std::stoll(cell));
                else
                    sqlite3_bind_text(st, at, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            }
            if (sqlite3_step(st) != SQLITE_DONE)
            {
                // Counts data rows from 1 without the header, unlike the line numbers in the
                // parser's messages.
                error = table.name + " row " + std::to_string(r + 1) + ": " + sqlite3_errmsg(db);
                ok = false;
            }
        }
        // Must come before the close, as sqlite3_close refuses while a statement is open. A null
        // statement is accepted.
        sqlite3_finalize(st);
    }
    ok = ok && exec("COMMIT;");
    sqlite3_close(db);
    if (!ok)
    {
        std::remove(temporary.c_str());
        return false;
    }
    // Until this point an existing file at `path` is untouched, so a failed build leaves the old
    // database in place.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = path + ": cannot replace";
        return false;
    }
    return true;
}
} // namespace masterdb
