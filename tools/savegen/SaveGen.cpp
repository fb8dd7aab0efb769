#include "tools/savegen/SaveGen.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "game/core/data/SaveSlot.h"
#include "tools/datagen/JsonText.h"
#include "zaltro/exception.h"

namespace savegen
{
namespace
{
bool Fail(std::string& error, const JsonNode& at, const std::string& why)
{
    error = SourceAt(at) + why;
    return false;
}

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

// The record's tables of text rows, by their stored names.
Ref<SaveTableRecord::Rows>* RowTable(SaveTableRecord* r, const std::string& name)
{
    const std::pair<const char*, Ref<SaveTableRecord::Rows>*> tables[] = {
        {"state40", &r->state40},     {"state15", &r->state15}, {"state20", &r->state20},
        {"state300a", &r->state300a}, {"state50", &r->state50}, {"state290", &r->state290},
        {"state11", &r->state11},     {"state60", &r->state60}, {"state300b", &r->state300b},
        {"state600", &r->state600},   {"state4", &r->state4}};
    for (const auto& [known, table] : tables)
        if (name == known)
            return table;
    return nullptr;
}

// "rows": {"state60": {"3": ["Ada", "120", ...]}}: each given row replaces
// the record's row of that index; every cell is a text.
bool CheckRows(const JsonNode& rows, std::string& error)
{
    if (rows.kind != JsonNode::Kind::Object)
        return Fail(error, rows, "\"rows\" maps a table's name to its rows");
    Ref<SaveTableRecord> probe = zaltro::New<SaveTableRecord>();
    for (const JsonMember& table : rows.members)
    {
        Ref<SaveTableRecord::Rows>* t = RowTable(probe.get(), table.first);
        if (t == nullptr)
            return Fail(error, table.second, "the record has no table \"" + table.first + "\"");
        if (table.second.kind != JsonNode::Kind::Object)
            return Fail(error, table.second, "a table maps row numbers to rows");
        for (const JsonMember& row : table.second.members)
        {
            char* end = nullptr;
            const long index = std::strtol(row.first.c_str(), &end, 10);
            if (row.first.empty() || *end != '\0' || index < 0 || index >= (*t)->get_Length())
                return Fail(error, row.second,
                            "row \"" + row.first + "\" is not a row of " + table.first + " (0 to " +
                                std::to_string((*t)->get_Length() - 1) + ")");
            if (row.second.kind != JsonNode::Kind::Array)
                return Fail(error, row.second, "a row is a list of texts");
            for (const JsonNode& cell : row.second.items)
                if (cell.kind != JsonNode::Kind::String)
                    return Fail(error, cell, "a row's cells are texts");
        }
    }
    return true;
}

void ApplyRows(SaveTableRecord* r, const JsonNode& rows)
{
    for (const JsonMember& table : rows.members)
    {
        Ref<SaveTableRecord::Rows> t = *RowTable(r, table.first);
        for (const JsonMember& row : table.second.members)
        {
            Ref<SaveTableRecord::TextList> texts = zaltro::New<SaveTableRecord::TextList>();
            for (const JsonNode& cell : row.second.items)
                texts->Add(System::String::FromUtf8(cell.text));
            (*t)[int32_t(std::strtol(row.first.c_str(), nullptr, 10))] = texts;
        }
    }
}

bool IsIntField(const std::string& name)
{
    for (const char* known : {"money", "storyStep", "valueA", "valueB", "valueC", "valueD", "valueE"})
        if (name == known)
            return true;
    return false;
}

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
    for (const JsonMember& m : desc.members)
    {
        if (m.first == "slot")
            continue;
        if (m.first == "slotLabel")
        {
            if (m.second.kind != JsonNode::Kind::String)
                return Fail(error, m.second, "\"slotLabel\" takes a string");
            continue;
        }
        if (m.first == "rows")
        {
            if (!CheckRows(m.second, error))
                return false;
            continue;
        }
        if (!IsIntField(m.first))
            return Fail(error, m.second, "a slot has no field \"" + m.first + "\"");
        if (m.second.kind != JsonNode::Kind::Number || !m.second.integral || m.second.integer < INT32_MIN ||
            m.second.integer > INT32_MAX)
            return Fail(error, m.second, "\"" + m.first + "\" takes a whole number that fits 32 bits");
    }
    try
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(int32_t(index->integer));
        slot->record = zaltro::New<SaveTableRecord>();
        for (const JsonMember& m : desc.members)
        {
            if (m.first == "slotLabel")
                slot->record->slotLabel = System::String::FromUtf8(m.second.text);
            else if (m.first == "rows")
                ApplyRows(slot->record.get(), m.second);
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
    for (const JsonMember& m : root.members)
        if (m.first != "slots")
            return Fail(error, m.second, "the description has no entry \"" + m.first + "\"");
    const JsonNode* slots = root.Find("slots");
    if (!slots || slots->kind != JsonNode::Kind::Array)
        return Fail(error, root, "\"slots\" is a list of slots");
    std::set<int64_t> seen;
    for (const JsonNode& s : slots->items)
        if (!WriteOne(s, seen, error))
            return false;
    return true;
}
} // namespace savegen
