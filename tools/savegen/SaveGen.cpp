/*
 * Parses a JSON description and writes one save slot for each entry in its list of slots.
 * WriteSlots walks the list and hands each entry to WriteOne, which goes over the members twice:
 * first to check them against a throwaway record, then to set them on the record that is saved and
 * read back. The table and achievement helpers serve both passes, and a null target record means
 * check only. A failure travels up as false, with its text in the shared error string. Slots are
 * written in list order, so those before a bad one stay on disk.
 */
#include "tools/savegen/SaveGen.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "game/core/data/SaveSlot.h"
#include "tools/datagen/JsonText.h"
#include "zaltro/exception.h"

namespace savegen
{
namespace
{
// Puts the node's place in the description ahead of the reason, and returns false so that a check
// can report and leave in one statement.
bool Fail(std::string& error, const JsonNode& at, const std::string& why)
{
    error = SourceAt(at) + why;
    return false;
}

// Gives the address of the record's own field, so the caller writes straight into the record, or
// null for another name. The names must match those in IsIntField: one accepted there but absent
// here would pass the check and then be dropped silently.
int32_t* IntField(SaveTableRecord* r, const std::string& name)
{
    if (name == "money")
        return &r->money;
    if (name == "storyStep")
        return &r->storyStep;
    if (name == "valueA")
        return &r->valueA;
    if (name == "valueB")
        return &r->valueB;
    if (name == "valueC")
        return &r->valueC;
    if (name == "valueD")
        return &r->valueD;
    if (name == "valueE")
        return &r->valueE;
    return nullptr;
}

using TextList = SaveTableRecord::TextList;

// The record's tables of text rows and of numbers, by their stored names.
Ref<SaveTableRecord::Rows> RowTable(SaveTableRecord* r, const std::string& name)
{
    // The list is built from the record's current references on each call, so the table returned
    // is the record's own and a write through it changes the record.
    const std::pair<const char*, Ref<SaveTableRecord::Rows>> tables[] = {
        {"state40", r->state40},     {"state15", r->state15},   {"state20", r->state20}, {"state300a", r->state300a},
        {"state50", r->state50},     {"state290", r->state290}, {"state11", r->state11}, {"state60", r->state60},
        {"state300b", r->state300b}, {"state600", r->state600}, {"state4", r->state4}};
    for (const auto& [known, table] : tables)
        if (name == known)
            return table;
    return nullptr;
}

Ref<SaveTableRecord::Ints> IntTable(SaveTableRecord* r, const std::string& name)
{
    const std::pair<const char*, Ref<SaveTableRecord::Ints>> tables[] = {{"counts1002", r->counts1002},
                                                                         {"counts350", r->counts350},
                                                                         {"intsA", r->intsA},
                                                                         {"intsB", r->intsB},
                                                                         {"intsC", r->intsC}};
    for (const auto& [known, table] : tables)
        if (name == known)
            return table;
    // Null lets Tables tell an unknown name from a table that exists but has length 0.
    return nullptr;
}

// A row's cell: a string, or a whole number written as its decimal text.
bool IsCell(const JsonNode& n)
{
    // A number that is not integral is refused because MakeRow takes its text from the integer
    // member alone.
    return n.kind == JsonNode::Kind::String || (n.kind == JsonNode::Kind::Number && n.integral);
}

// Makes a new list on each call, with the cells in order: [12, "Blade"] becomes the texts "12" and
// "Blade". The cells must have passed CheckRow, since anything that is not a string is stored as
// the text of its integer.
Ref<TextList> MakeRow(const JsonNode& cells)
{
    Ref<TextList> row = zaltro::New<TextList>();
    for (const JsonNode& c : cells.items)
        row->Add(System::String::FromUtf8(c.kind == JsonNode::Kind::String ? c.text : std::to_string(c.integer)));
    return row;
}

bool CheckRow(const JsonNode& row, std::string& error)
{
    if (row.kind != JsonNode::Kind::Array)
        return Fail(error, row, "a row is a list of cells");
    for (const JsonNode& c : row.items)
        if (!IsCell(c))
            return Fail(error, c, "a cell is a string or a whole number");
    return true;
}

// An index key of a table given as an object ("12": value), within `length`.
bool IndexKey(const JsonMember& m, int32_t length, int32_t& index, std::string& error)
{
    char* end = nullptr;
    // An empty key skips strtol and leaves end null, so the next condition has to test for empty
    // before it reads *end. With length 4, "3" gives 3, while "4" and "-1" are out of range and
    // "3x" stops at the x. A number too big for long is clamped by strtol and fails the length
    // test.
    const long v = m.first.empty() ? -1 : std::strtol(m.first.c_str(), &end, 10);
    if (m.first.empty() || *end != '\0' || v < 0 || v >= length)
        return Fail(error, m.second, "\"" + m.first + "\" is not an index from 0 to " + std::to_string(length - 1));
    index = int32_t(v);
    return true;
}

// "rows": {"state4": {"0": [cells]}}, "ints": {"counts1002": {"17": 5}},
// "entries": [[cells], ...]: checked whole, and applied when `r` is given.
bool Tables(const JsonMember& m, SaveTableRecord* probe, SaveTableRecord* r, std::string& error)
{
    if (m.first == "entries")
    {
        if (m.second.kind != JsonNode::Kind::Array)
            return Fail(error, m.second, "\"entries\" is a list of rows");
        for (const JsonNode& row : m.second.items)
        {
            if (!CheckRow(row, error))
                return false;
            // Rows are appended in the order given, after whatever the list already holds; no
            // index is involved here.
            if (r)
                r->stateList->Add(MakeRow(row));
        }
        return true;
    }
    // The caller lets in only the names of IsTableField, so a name that is not "rows" at this
    // point is "ints".
    const bool rows = m.first == "rows";
    if (m.second.kind != JsonNode::Kind::Object)
        return Fail(error, m.second, "\"" + m.first + "\" maps table names to their changed entries");
    for (const JsonMember& table : m.second.members)
    {
        // The probe record supplies only the table lengths. In the check pass it is the throwaway
        // record and r is null; in the second pass both are the record being filled. A length of
        // -1 marks a name with no table.
        const int32_t length =
            rows ? (RowTable(probe, table.first).get() ? RowTable(probe, table.first)->get_Length() : -1)
                 : (IntTable(probe, table.first).get() ? IntTable(probe, table.first)->get_Length() : -1);
        if (length < 0)
            return Fail(error, table.second,
                        "the record has no " + std::string(rows ? "row" : "number") + " table \"" + table.first + "\"");
        if (table.second.kind != JsonNode::Kind::Object)
            return Fail(error, table.second, "\"" + table.first + "\" maps indexes to values");
        for (const JsonMember& entry : table.second.members)
        {
            int32_t index = 0;
            if (!IndexKey(entry, length, index, error))
                return false;
            if (rows)
            {
                if (!CheckRow(entry.second, error))
                    return false;
                // The whole row is replaced, not single cells, so the description has to give all
                // of its cells. IndexKey has already held the index within the probe's table, so
                // r's table must have the same length.
                if (r)
                    RowTable(r, table.first)->Data()[index] = MakeRow(entry.second);
            }
            else
            {
                // The range is tested before the cast below, which would otherwise change the
                // value: 2147483648 is refused rather than stored as a negative number.
                if (entry.second.kind != JsonNode::Kind::Number || !entry.second.integral ||
                    entry.second.integer < INT32_MIN || entry.second.integer > INT32_MAX)
                    return Fail(error, entry.second, "a number table takes whole numbers that fit 32 bits");
                if (r)
                    (*IntTable(r, table.first))[index] = int32_t(entry.second.integer);
            }
        }
    }
    return true;
}

bool IsTableField(const std::string& name)
{
    return name == "rows" || name == "ints" || name == "entries";
}

// "achievementFlags": [ids]: the record's achievement flags (one per
// achievement) with those ids set; checked whole, and applied when `r` is
// given.
bool AchievementFlags(const JsonNode& ids, SaveTableRecord* r, std::string& error)
{
    constexpr int32_t kAchievements = 131;
    if (ids.kind != JsonNode::Kind::Array)
        return Fail(error, ids, "\"achievementFlags\" is a list of achievement ids");
    // An id listed twice passes, as it just sets the same flag again.
    for (const JsonNode& id : ids.items)
        if (id.kind != JsonNode::Kind::Number || !id.integral || id.integer < 0 || id.integer >= kAchievements)
            return Fail(error, id,
                        "an achievement id is a whole number from 0 to " + std::to_string(kAchievements - 1));
    if (r)
    {
        // A new array takes the place of the record's own, even for an empty list, so only the
        // listed ids end up set.
        r->achievementFlags = zaltro::Array<bool>::New(kAchievements);
        for (const JsonNode& id : ids.items)
            (*r->achievementFlags)[int32_t(id.integer)] = true;
    }
    return true;
}

bool IsIntField(const std::string& name)
{
    for (const char* known : {"money", "storyStep", "valueA", "valueB", "valueC", "valueD", "valueE"})
        if (name == known)
            return true;
    return false;
}

// Checks one slot, writes it and reads it back. The seen set carries the slot numbers of earlier
// entries from call to call, so a second entry for the same slot is refused before it can
// overwrite the first.
bool WriteOne(const JsonNode& desc, std::set<int64_t>& seen, std::string& error)
{
    if (desc.kind != JsonNode::Kind::Object)
        return Fail(error, desc, "a slot is an object, not " + std::string(desc.KindName()));
    const JsonNode* index = desc.Find("slot");
    if (!index || index->kind != JsonNode::Kind::Number || !index->integral)
        return Fail(error, desc, "a slot needs \"slot\", a whole number");
    if (index->integer < 0 || index->integer > 2)
        return Fail(error, *index, "\"slot\" is 0, 1 or 2, not " + std::to_string(index->integer));
    if (!seen.insert(index->integer).second)
        return Fail(error, *index, "slot " + std::to_string(index->integer) + " is described twice");
    // Checked whole before anything is written: a bad field leaves no file.
    Ref<SaveTableRecord> shape = zaltro::New<SaveTableRecord>();
    for (const JsonMember& m : desc.members)
    {
        if (m.first == "slot")
            continue;
        if (IsTableField(m.first))
        {
            if (!Tables(m, shape.get(), nullptr, error))
                return false;
            continue;
        }
        if (m.first == "achievementFlags")
        {
            if (!AchievementFlags(m.second, nullptr, error))
                return false;
            continue;
        }
        if (m.first == "slotLabel")
        {
            if (m.second.kind != JsonNode::Kind::String)
                return Fail(error, m.second, "\"slotLabel\" takes a string");
            continue;
        }
        // The other known names have been dealt with above, so a name that reaches this test is a
        // plain number field or unknown.
        if (!IsIntField(m.first))
            return Fail(error, m.second, "a slot has no field \"" + m.first + "\"");
        if (m.second.kind != JsonNode::Kind::Number || !m.second.integral || m.second.integer < INT32_MIN ||
            m.second.integer > INT32_MAX)
            return Fail(error, m.second, "\"" + m.first + "\" takes a whole number that fits 32 bits");
    }
    // A ManagedException from building, saving or reading back becomes an ordinary error at this
    // slot's line; other exception types pass through.
    try
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(int32_t(index->integer));
        // The constructor used here is also the one that reads the slot back below, so the slot
        // may come with a record from disk. A new record keeps old values out of the fields the
        // description leaves unset.
        slot->record = zaltro::New<SaveTableRecord>();
        // These members have all passed the first pass, so the results of Tables and
        // AchievementFlags are not looked at. The "slot" member falls through every branch,
        // because IntField gives null for it.
        for (const JsonMember& m : desc.members)
        {
            if (m.first == "slotLabel")
                slot->record->slotLabel = System::String::FromUtf8(m.second.text);
            else if (IsTableField(m.first))
                Tables(m, slot->record.get(), slot->record.get(), error);
            else if (m.first == "achievementFlags")
                AchievementFlags(m.second, slot->record.get(), error);
            else if (int32_t* field = IntField(slot->record.get(), m.first))
                *field = int32_t(m.second.integer);
        }
        slot->Save();
        // Read back: a slot that cannot be read is not written.
        Ref<SaveSlot> reread = zaltro::New<SaveSlot>(int32_t(index->integer));
        if (reread->damagedFile.get() || !reread->record->IsComplete())
            return Fail(error, desc, "slot " + std::to_string(index->integer) + " could not be written");
    }
    catch (const zaltro::ManagedException&)
    {
        return Fail(error, desc, "slot " + std::to_string(index->integer) + " could not be written");
    }
    return true;
}
} // namespace

bool WriteSlots(const std::string& description, std::string& error)
{
    JsonNode root;
    if (!ParseJsonText(description, root, error))
        return false;
    if (root.kind != JsonNode::Kind::Object)
        return Fail(error, root, "the description is an object with \"slots\"");
    // Unknown names are reported before "slots" is looked for, so a misspelt "slot" is named in
    // the error instead of being reported as a missing list.
    for (const JsonMember& m : root.members)
        if (m.first != "slots")
            return Fail(error, m.second, "the description has no entry \"" + m.first + "\"");
    const JsonNode* slots = root.Find("slots");
    if (!slots || slots->kind != JsonNode::Kind::Array)
        return Fail(error, root, "\"slots\" is a list of slots");
    std::set<int64_t> seen;
    // An empty list succeeds and writes nothing.
    for (const JsonNode& s : slots->items)
        if (!WriteOne(s, seen, error))
            return false;
    return true;
}
} // namespace savegen
